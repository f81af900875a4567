#pragma once
/// \file Ray queries over the flame segments: which segments a ray passes
/// through, and over which stretch of it. Two casters answer them: the
/// scanline caster for camera rays, the subdivision tree for every ray.

#include <mutex>
#include <vector>

#include "host/math.h"
#include "render/FlameSegment.h"

struct FireFrameParams;
class RenderGlobalContext;
class ShadeContext;

/// No interval: the parameter of a hit whose cylinder misses the ray stretch.
constexpr float HIT_NONE = 1e15f;

/// The segments a ray meets, sorted by where it enters them.
class SegmentHits {
 public:
  struct Hit {
    const FlameSegment* segment;
    float tEnter, tExit;
    int scratch;
  };
  /// Per instance: a mark, a hit index, u and distance², used by the march.
  struct InstanceSlot {
    int mark;
    int hit;
    float u;
    float distSq;
  };
  virtual ~SegmentHits() = default;
  /// Hands the list back to the caster that produced it.
  virtual void release() = 0;

  int count = 0;
  std::vector<Hit> hits;
  std::vector<InstanceSlot> perInstance;
  float tFirst = 1, tLast = 0;
  Point3 origin, dir;  ///< the ray in world space: origin + t * dir, t in [0, 1]

  /// Intersects every entry with the ray, clamps to [0, 1], finds tFirst and
  /// tLast and sorts the entries by tEnter; marks the entries' instances -1.
  void collect();
};

/// The interval of the ray O + t D inside the infinite cylinder of the
/// segment's radius around its line (HIT_NONE twice when none).
void intersectCylinder(const Point3& O, const Point3& D, const FlameSegment& s, float& tEnter,
                       float& tExit);

/// Clips the line a + s d against a box (slab test); false when it misses.
bool clipLine(const Box3& box, const Point3& a, const Point3& d, float& sMin, float& sMax);

class RayCaster {
 public:
  virtual ~RayCaster() = default;
  /// Takes the frame's segments and reads its settings from the frame's
  /// snapshot; discards what was built from the last ones.
  virtual void init(const FireFrameParams& settings, const FlameSegment* segments, int count,
                    const Box3& bounds, int instanceCount) = 0;
  /// The hits along the camera-space segment p0-p1; null for none.
  virtual SegmentHits* getHits(ShadeContext& sc, const Point3& p0, const Point3& p1) = 0;
  /// Discards everything built from the segments.
  virtual void releaseData() = 0;
  virtual bool canHandle(ShadeContext& sc, const Point3& p0, const Point3& p1) = 0;
  virtual void cameraChanged(RenderGlobalContext* rc) = 0;
};
