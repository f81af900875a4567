#pragma once
/// \file The ray caster for camera rays: every segment's box is projected
/// into the image, and each image row keeps the segments whose projection
/// covers it. It relies on the renderer shading a row's pixels from left to
/// right, one thread per row: a row's state is its thread's alone, and a ray
/// takes no lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "fire/FireChoices.h"
#include "host/render.h"
#include "render/RayCasters.h"

/// One image row: its candidate segments and those active at the current
/// pixel. Only the thread shading the row touches it.
struct ScanlineRow {
  /// A segment whose projection covers the row, and its span on the row.
  struct Candidate {
    const FlameSegment* segment;
    float xStart, xEnd;
  };
  /// A segment whose span covers the current pixel.
  struct Active {
    const FlameSegment* segment;
    float xEnd;
  };
  void free();

  bool built = false;
  std::vector<Candidate> candidates;  ///< sorted by xStart
  std::vector<Active> active;
  int cursor = 0;  ///< next candidate to become active
  int lastX = 0;   ///< the pixel x served last
};

class ScanlineCaster : public RayCaster {
 public:
  ScanlineCaster() = default;
  ~ScanlineCaster() override = default;
  ScanlineCaster(const ScanlineCaster&) = delete;
  ScanlineCaster& operator=(const ScanlineCaster&) = delete;

  /// init, releaseData and cameraChanged drop the rows: they wait until no
  /// ray is being served (held hit lists belong to their threads and stay).
  void init(const FireFrameParams& settings, const FlameSegment* segments, int count,
            const Box3& bounds, int instanceCount) override;
  /// The hits of the ray's pixel, in a hit list of the calling thread; null
  /// without a projection for the pixel.
  SegmentHits* getHits(ShadeContext& sc, const Point3& p0, const Point3& p1) override;
  void releaseData() override;
  /// Camera rays of the image (the camera within √0.2 of the ray's line).
  bool canHandle(ShadeContext& sc, const Point3& p0, const Point3& p1) override;
  /// Projects every segment for the render context and starts new rows.
  void cameraChanged(RenderGlobalContext* rc) override;

  /// Rows holding their lists; for tests. Not while rays are served.
  int builtRowCount();

 private:
  /// Rows per band of the row index.
  static constexpr int BAND_ROWS = 8;
  /// Counters of rays being served, by row: a ray counts itself in its row's
  /// stripe, so that threads on different rows touch different cache lines.
  static constexpr int STRIPES = 64;
  struct alignas(64) Stripe {
    std::atomic<int> rays{0};
  };
  /// Counts a ray in its stripe for its time in getHits; waits while the
  /// rows are being replaced.
  class Serving;
  /// Keeps rays out and waits for those being served (the caller holds lock_).
  void quiesce();

  void buildRow(int y);
  /// Fills the segment's screen fields; false when it shows on no pixel.
  bool project(FlameSegment& s, const RenderGlobalContext& rc) const;
  void discardRows();

  FlameSegment* segments_ = nullptr;
  int count_ = 0;
  int instanceCount_ = 0;
  int detection_ = DETECTION_SMART;  ///< "Raytracing detection", a RaytracingDetection

  std::mutex lock_;  ///< taken by init, releaseData and cameraChanged, never by a ray
  std::atomic<bool> closed_{false};
  Stripe stripes_[STRIPES];
  std::vector<FlameSegment*> byYMin_;  ///< the segments on the image, by yMin
  /// The row index: band b lists, in byYMin_ order, the segments that can
  /// cover a row of rows [b * BAND_ROWS, (b + 1) * BAND_ROWS).
  std::vector<int> bandStart_;
  std::vector<const FlameSegment*> bandEntries_;
  std::unique_ptr<ScanlineRow[]> rows_;
  int rowCount_ = 0;
  int width_ = 0;
  RenderGlobalContext view_;  ///< the projection of the rows
};
