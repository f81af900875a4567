/*
 * Turns the centre lines of a frame's live flames into capsules for the ray casters. buildSegments
 * walks each record's points pairwise, drops pieces that would add nothing to the image, and
 * stores the rest with their oriented box, while growing the bounds that it returns.
 */
#include "render/FlameSegment.h"

#include <cmath>

#include "fire/FireFrameParams.h"

// Uses the numbering of `corner`: 1 and 6, for example, differ by boxUp alone. Change the two
// together.
const int SEGMENT_BOX_EDGES[12][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 6}, {2, 4},
                                      {2, 5}, {3, 6}, {3, 5}, {4, 7}, {6, 7}, {5, 7}};

Point3 FlameSegment::corner(int k) const {
  switch (k) {
    case 0: return boxOrigin;
    case 1: return boxOrigin + boxAxis;
    case 2: return boxOrigin + boxSide;
    case 3: return boxOrigin + boxUp;
    case 4: return boxOrigin + boxAxis + boxSide;
    case 5: return boxOrigin + boxSide + boxUp;
    case 6: return boxOrigin + boxAxis + boxUp;
    default: return boxOrigin + boxAxis + boxSide + boxUp;
  }
}

namespace {
void orientBox(FlameSegment& s) {
  const Point3 a = s.d / s.length;
  // The cross product vanishes for a segment along z, so the x axis stands in. With radius 1 and
  // length 4 the box measures 6 by 2 by 2.
  Point3 side = a ^ Point3(0, 0, 1);
  side = side == Point3() ? Point3(1, 0, 0) : side.Normalize();
  const Point3 up = (a ^ side).Normalize();
  s.boxOrigin = s.p0 - (a + side + up) * s.radius;
  s.boxAxis = a * (2 * s.radius + s.length);
  s.boxSide = side * (2 * s.radius);
  s.boxUp = up * (2 * s.radius);
}
}  // namespace

Box3 buildSegments(const FlameInstance* instances, int instanceCount, int pointTotal,
                   const FireFrameParams& p, std::vector<FlameSegment>& out) {
  out.clear();
  out.reserve(size_t(pointTotal > 0 ? pointTotal : 0));
  Box3 bounds;
  for (int i = 0; i < instanceCount; ++i) {
    const FlameRecord& r = *instances[i].record;
    const LiveInterval* li = instances[i].interval;
    if (r.dead || !li) continue;
    const int n = r.pointCount;
    // A record with one point yields no segment, so n - 1 is never 0 below. With 5 points, j = 1
    // covers 0.25 to 0.5.
    for (int j = 0; j + 1 < n; ++j) {
      FlameSegment s{};
      s.p0 = r.points[j];
      s.p1 = r.points[j + 1];
      s.noisePos = r.noisePos;
      s.d = s.p1 - s.p0;
      s.frame = r.frame;
      s.lengthSq = s.d % s.d;
      s.instance = i;
      s.u0 = float(j) / float(n - 1);
      s.u1 = float(j + 1) / float(n - 1);
      s.tStart = li->tStart;
      s.tEnd = li->tEnd;
      s.map0 = r.mapValue[j];
      s.mapDelta = r.mapValue[j + 1] - r.mapValue[j];
      if (p.flameTimeAt(s.u0) < s.tStart || p.flameTimeAt(s.u1) > s.tEnd + p.historySpan) continue;
      if (s.u0 > p.fadeEnd) continue;
      if (s.map0 == 0 && s.map0 + s.mapDelta == 0) continue;
      // Keeps orientBox from dividing by a length near 0.
      if (s.lengthSq < 1e-12f) continue;
      s.xMin = s.xMax = 0;
      s.yMin = s.yMax = -1e12f;
      auto w = [&](float u) { return (1 - u) * r.startWidth + u * r.endWidth; };
      // The wider end counts, so the capsule covers the whole piece: widths 3 and 2 give radius 3.
      s.radius = std::max(w(s.u0), w(s.u1));
      s.radiusSq = s.radius * s.radius;
      s.normal0 = r.surfaceNormal[j];
      s.normalDelta = r.surfaceNormal[j + 1] - r.surfaceNormal[j];
      s.surf0 = r.surfacePoint[j];
      s.surfDelta = r.surfacePoint[j + 1] - r.surfacePoint[j];
      s.length = std::sqrt(s.lengthSq);
      // The segment points into the build's record, which must therefore outlive `out`.
      s.record = &r;
      orientBox(s);
      const Point3 half(s.radius, s.radius, s.radius);
      bounds += s.p0 - half;
      bounds += s.p0 + half;
      bounds += s.p1 - half;
      bounds += s.p1 + half;
      out.push_back(s);
    }
  }
  return bounds;
}
