#pragma once
/// \file Whether a ray stretch passes through a segment's capsule: the test
/// every caster applies to its candidates, so that the hits a ray gets do
/// not depend on which caster chose the candidates.

#include "host/math.h"
#include "render/FlameSegment.h"

/// One ray origin + t * dir, t in [0, 1], tested against many capsules.
class CapsuleProbe {
 public:
  CapsuleProbe(const Point3& origin, const Point3& dir);
  /// True when some point of the ray lies within the segment's radius of
  /// its piece p0-p1.
  bool meets(const FlameSegment& s) const;

 private:
  double ox, oy, oz, dx, dy, dz;
  double lengthSq, invLengthSq;
};

/// The same for a single test.
bool rayMeetsCapsule(const Point3& origin, const Point3& dir, const FlameSegment& s);
