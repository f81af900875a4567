#pragma once
/// \file The reference caster: every segment is a candidate for every ray.
/// Slow, and simple enough to check the two real casters against.

#include "render/ThreadHits.h"
#include "render/RayCasters.h"

class BruteForceCaster : public RayCaster {
 public:
  BruteForceCaster() = default;
  BruteForceCaster(const BruteForceCaster&) = delete;
  BruteForceCaster& operator=(const BruteForceCaster&) = delete;

  void init(const FireFrameParams& settings, const FlameSegment* segments, int count,
            const Box3& bounds, int instanceCount) override;
  /// Always a list (possibly empty), over the whole ray p0-p1.
  SegmentHits* getHits(ShadeContext& sc, const Point3& p0, const Point3& p1) override;
  /// The same over the world-space ray origin + t * dir, t in [0, 1].
  SegmentHits* query(const Point3& origin, const Point3& dir);
  void releaseData() override;
  bool canHandle(ShadeContext&, const Point3&, const Point3&) override { return true; }
  void cameraChanged(RenderGlobalContext*) override {}

 private:
  const FlameSegment* segments_ = nullptr;
  int count_ = 0;
  int instanceCount_ = 0;
};
