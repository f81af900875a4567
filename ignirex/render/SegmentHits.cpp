/*
 * Turns the segments gathered for one ray into sorted hit intervals for the march. SubdivTree
 * clips its ray with clipLine, fills in origin, dir, hits and count, and then calls collect, which
 * intersects each segment through intersectCylinder. Ray parameters run from 0 at the origin to 1
 * at the end of dir.
 */
#include <algorithm>
#include <cmath>

#include "render/RayCasters.h"

void intersectCylinder(const Point3& O, const Point3& D, const FlameSegment& s, float& tEnter,
                       float& tExit) {
  // Solves a·t² - 2·b·t + c = 0 across the axis, for a cylinder without end caps. With radius 1
  // around z and a ray from x = -3 to x = 3: a = 36, b = 18, c = 8, so t is 1/3 and 2/3.
  const Point3 w = s.p0 - O;
  const Point3 wPerp = w - s.d * ((s.d % w) / s.lengthSq);
  const Point3 DPerp = D - s.d * ((D % s.d) / s.lengthSq);
  const float a = DPerp % DPerp;
  const float b = DPerp % wPerp;
  const float c = wPerp % wPerp - s.radiusSq;
  const float disc = b * b - a * c;
  if (disc < 0) {
    tEnter = tExit = HIT_NONE;
  } else if (a == 0) {
    if (b == 0) tEnter = tExit = HIT_NONE;
    else tEnter = tExit = c / (2 * b);
  } else {
    const float root = std::sqrt(disc);
    tEnter = (b - root) / a;
    tExit = (b + root) / a;
  }
}

bool clipLine(const Box3& box, const Point3& a, const Point3& d, float& sMin, float& sMax) {
  sMin = -1e15f;
  sMax = 1e15f;
  if (box.IsEmpty()) return false;
  for (int k = 0; k < 3; ++k) {
    // The smallest nonzero float is far above 1e-200, so this catches zero alone: such a line lies
    // within the slab everywhere or nowhere.
    if (std::fabs(double(d[k])) <= 1e-200) {
      if (a[k] < box.pmin[k] || a[k] > box.pmax[k]) return false;
      continue;
    }
    float t0 = (box.pmin[k] - a[k]) / d[k];
    float t1 = (box.pmax[k] - a[k]) / d[k];
    if (t0 > t1) std::swap(t0, t1);
    sMin = std::max(sMin, t0);
    sMax = std::min(sMax, t1);
    if (sMin > sMax) return false;
  }
  return true;
}

void SegmentHits::collect() {
  // An inverted interval, which stays so when no segment is hit.
  tFirst = 1;
  tLast = 0;
  for (int i = 0; i < count; ++i) {
    Hit& h = hits[size_t(i)];
    perInstance[size_t(h.segment->instance)].mark = -1;
    float tEnter, tExit;
    intersectCylinder(origin, dir, *h.segment, tEnter, tExit);
    if (tExit < 0 || tEnter > 1) {
      h.tEnter = HIT_NONE;
      h.tExit = HIT_NONE;
      continue;
    }
    h.tEnter = std::max(tEnter, 0.0f);
    h.tExit = std::min(tExit, 1.0f);
    tFirst = std::min(tFirst, h.tEnter);
    tLast = std::max(tLast, h.tExit);
  }
  // Ties go by segment, so every caster hands the march the same order.
  std::sort(hits.begin(), hits.begin() + count, [](const Hit& a, const Hit& b) {
    return a.tEnter < b.tEnter || (a.tEnter == b.tEnter && a.segment < b.segment);
  });
}
