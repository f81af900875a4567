#pragma once
/// \file Flame segments: capsules around the pieces of a flame's centre line,
/// built once per frame from the flame build and read by the ray casters and
/// the shading.

#include <vector>

#include "host/math.h"
#include "shared/FireBuild.h"

struct FireFrameParams;

struct FlameSegment {
  Point3 p0, p1;       ///< points j and j + 1 of the flame
  Point3 noisePos;     ///< the record's fractal lookup point
  Point3 d;            ///< p1 - p0
  const Matrix3* frame;  ///< the record's world-to-local matrix (may be null)
  float lengthSq;
  int instance;        ///< index of the FlameInstance the segment belongs to
  float u0, u1;        ///< positions of p0 and p1 along the flame, 0 at the base
  float tStart, tEnd;  ///< the instance's live interval (seconds)
  float xMin, xMax, yMin, yMax;  ///< projected screen box (scanline caster)
  float radius, radiusSq;
  float map0, mapDelta;
  Point3 normal0, normalDelta;
  Point3 surf0, surfDelta;
  float length;
  Point3 boxOrigin, boxAxis, boxSide, boxUp;  ///< oriented box around the capsule
  float corners[8][2];  ///< screen positions of the box corners
  const FlameRecord* record;  ///< the flame (widths, point data)

  /// Corner k of the oriented box (0 origin, 1 +axis, 2 +side, 3 +up, 4
  /// +axis+side, 5 +side+up, 6 +axis+up, 7 all three).
  Point3 corner(int k) const;
};

/// The twelve edges of the oriented box, as corner pairs.
extern const int SEGMENT_BOX_EDGES[12][2];

/// Cuts a build's instances into segments (only those that can be visible)
/// and returns the bounding box of the accepted capsules.
Box3 buildSegments(const FlameInstance* instances, int instanceCount, int pointTotal,
                   const FireFrameParams& p, std::vector<FlameSegment>& out);
