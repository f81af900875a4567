#pragma once
/// \file The ray caster for camera rays: every segment's box is projected
/// into the image, and each image row keeps the segments whose projection
/// covers it, taking over the list of the row above. It relies on the
/// renderer shading a row's pixels from left to right, one thread per row.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "host/render.h"
#include "render/RayCasters.h"

class ScanlineCaster;

/// Row states.
constexpr int ROW_IN_USE = 0;
constexpr int ROW_RELEASED = 1;
constexpr int ROW_FINISHED = 2;

/// One image row: its candidate segments, those active at the current
/// pixel, and the hit list handed out for its pixels.
class ScanlineRow : public SegmentHits {
 public:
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

  void release() override;

  bool built = false;
  std::vector<Candidate> candidates;  ///< sorted by xStart
  std::vector<Active> active;
  int next = 0;      ///< next index into the caster's segments sorted by yMin
  int cursor = 0;    ///< next candidate to become active
  int largestX = 0;  ///< the largest pixel x served so far
  bool inherited = false;  ///< a later row has copied the candidates
  int state = ROW_IN_USE;

 private:
  friend class ScanlineCaster;
  void freeArrays();
  ScanlineCaster* caster_ = nullptr;
};

class ScanlineCaster : public RayCaster {
 public:
  ScanlineCaster() = default;
  ~ScanlineCaster() override = default;
  ScanlineCaster(const ScanlineCaster&) = delete;
  ScanlineCaster& operator=(const ScanlineCaster&) = delete;

  /// init, releaseData and cameraChanged drop the rows: they wait until no
  /// ray holds one, so a thread must release its row before calling them.
  void init(Fire* fire, const FlameSegment* segments, int count, const Box3& bounds,
            int instanceCount) override;
  /// The row of the ray's pixel; null without a projection for it.
  SegmentHits* getHits(ShadeContext& sc, const Point3& p0, const Point3& p1) override;
  void releaseData() override;
  /// Camera rays of the image (the camera within √0.2 of the ray's line).
  bool canHandle(ShadeContext& sc, const Point3& p0, const Point3& p1) override;
  /// Projects every segment for the render context and starts new rows.
  void cameraChanged(RenderGlobalContext* rc) override;

  /// Rows alive (built and not freed); for tests.
  int builtRowCount();

 private:
  friend class ScanlineRow;
  void buildRow(int y);
  /// Fills the segment's screen fields; false when it shows on no pixel.
  bool project(FlameSegment& s, const RenderGlobalContext& rc) const;
  /// Drops the rows once no ray holds one.
  void discardRows(std::unique_lock<std::mutex>& held);

  FlameSegment* segments_ = nullptr;
  int count_ = 0;
  int instanceCount_ = 0;
  Fire* fire_ = nullptr;
  int detection_ = 0;  ///< "Raytracing detection": 0 "Smart", 1 "None (always raytrace)"

  std::mutex lock_;
  std::condition_variable idle_;
  int raysInFlight_ = 0;
  std::vector<FlameSegment*> byYMin_;  ///< the segments on the image, by yMin
  std::unique_ptr<ScanlineRow[]> rows_;
  int rowCount_ = 0;
  int width_ = 0;
  RenderGlobalContext view_;  ///< the projection of the rows
};
