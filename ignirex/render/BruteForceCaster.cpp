/*
 * Tests each ray against all segments of the frame with a CapsuleProbe and lists those it meets,
 * in storage that AcquireThreadHits supplies. `init` keeps only the pointer to the segments, so
 * their array must outlive the queries, and releaseData has nothing to free.
 */
#include "render/BruteForceCaster.h"

#include <algorithm>

#include "host/render.h"
#include "render/RayCapsule.h"

void BruteForceCaster::init(const FireFrameParams&, const FlameSegment* segments, int count, const Box3&,
                            int instanceCount) {
  segments_ = segments;
  count_ = segments ? std::max(count, 0) : 0;
  instanceCount_ = std::max(instanceCount, 0);
}

void BruteForceCaster::releaseData() {}

SegmentHits* BruteForceCaster::getHits(ShadeContext& sc, const Point3& p0, const Point3& p1) {
  // Both ends go to world space first, so t = 0 is p0 and t = 1 is p1.
  const Point3 origin = sc.PointTo(p0, REF_WORLD);
  return query(origin, sc.PointTo(p1, REF_WORLD) - origin);
}

SegmentHits* BruteForceCaster::query(const Point3& origin, const Point3& dir) {
  ThreadHits& h = AcquireThreadHits();
  h.origin = origin;
  h.dir = dir;
  h.startRay(count_, instanceCount_);
  h.candidates = count_;
  const CapsuleProbe probe(origin, dir);
  for (int i = 0; i < count_; ++i)
    if (probe.meets(segments_[i])) h.hits[size_t(h.count++)] = {&segments_[i], 0, 0, 0};
  h.collect();
  return &h;
}
