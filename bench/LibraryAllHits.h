#pragma once
// The ray-tracing library's bounding volume hierarchy over flame capsules, for
// comparison with the fire's own casters in the benchmarks only.

#include <embree3/rtcore.h>

#include <algorithm>
#include <vector>

#include "render/FlameSegment.h"
#include "render/RayCapsule.h"

/// The capsules as the library's user geometry, each ray an all-hits query:
/// the callback applies the capsule test every caster applies and records
/// the hit without accepting it, so traversal goes on to the ray's end and
/// the hits are the casters' hits.
class LibraryAllHits {
 public:
  explicit LibraryAllHits(const std::vector<FlameSegment>& segments) : segments_(segments) {
    device_ = rtcNewDevice(nullptr);
    scene_ = rtcNewScene(device_);
    RTCGeometry g = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_USER);
    rtcSetGeometryUserPrimitiveCount(g, unsigned(segments_.size()));
    rtcSetGeometryUserData(g, this);
    rtcSetGeometryBoundsFunction(g, bounds, this);
    rtcSetGeometryIntersectFunction(g, intersect);
    rtcSetGeometryOccludedFunction(g, occluded);
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene_, g);
    rtcReleaseGeometry(g);
    rtcSetSceneBuildQuality(scene_, RTC_BUILD_QUALITY_HIGH);
    rtcCommitScene(scene_);
  }
  ~LibraryAllHits() {
    rtcReleaseScene(scene_);
    rtcReleaseDevice(device_);
  }
  LibraryAllHits(const LibraryAllHits&) = delete;
  LibraryAllHits& operator=(const LibraryAllHits&) = delete;

  /// The indices of the segments that origin + t dir, t in [0, 1], passes through.
  void query(const Point3& origin, const Point3& dir, std::vector<unsigned>& hits) const {
    hits.clear();
    const CapsuleProbe probe(origin, dir);
    Query q;
    rtcInitIntersectContext(&q.context);
    q.probe = &probe;
    q.hits = &hits;
    RTCRay ray{};
    ray.org_x = origin.x, ray.org_y = origin.y, ray.org_z = origin.z;
    ray.dir_x = dir.x, ray.dir_y = dir.y, ray.dir_z = dir.z;
    ray.tnear = 0;
    ray.tfar = 1;
    ray.mask = ~0u;
    rtcOccluded1(scene_, &q.context, &ray);
  }

 private:
  struct Query {
    RTCIntersectContext context;  // first: the callbacks get its address back
    const CapsuleProbe* probe;
    std::vector<unsigned>* hits;
  };
  static void bounds(const RTCBoundsFunctionArguments* args) {
    const auto* self = static_cast<const LibraryAllHits*>(args->geometryUserPtr);
    const FlameSegment& s = self->segments_[args->primID];
    const Point3 p1 = s.p0 + s.d;
    args->bounds_o->lower_x = std::min(s.p0.x, p1.x) - s.radius;
    args->bounds_o->lower_y = std::min(s.p0.y, p1.y) - s.radius;
    args->bounds_o->lower_z = std::min(s.p0.z, p1.z) - s.radius;
    args->bounds_o->upper_x = std::max(s.p0.x, p1.x) + s.radius;
    args->bounds_o->upper_y = std::max(s.p0.y, p1.y) + s.radius;
    args->bounds_o->upper_z = std::max(s.p0.z, p1.z) + s.radius;
  }
  static void record(const LibraryAllHits* self, RTCIntersectContext* context, const int* valid, unsigned prim) {
    auto* q = reinterpret_cast<Query*>(context);
    if (valid[0] && q->probe->meets(self->segments_[prim])) q->hits->push_back(prim);
  }
  static void intersect(const RTCIntersectFunctionNArguments* args) {
    record(static_cast<const LibraryAllHits*>(args->geometryUserPtr), args->context, args->valid, args->primID);
  }
  static void occluded(const RTCOccludedFunctionNArguments* args) {
    record(static_cast<const LibraryAllHits*>(args->geometryUserPtr), args->context, args->valid, args->primID);
  }

  const std::vector<FlameSegment>& segments_;
  RTCDevice device_;
  RTCScene scene_;
};
