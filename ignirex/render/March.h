#pragma once
/// \file The march through the flames along one ray: fixed steps with smooth
/// sub-steps, the colour fractal, two colour fields, emission and absorption.

#include <vector>

#include "host/math.h"

struct FireFrameParams;
class SegmentHits;
class cNoise;

/// What a march hands back.
struct MarchResult {
  Color color{0.0f, 0.0f, 0.0f};   ///< light the fire adds
  Color trans{1.0f, 1.0f, 1.0f};   ///< part of the light behind that passes
  bool depthFound = false;
  Point3 depthPoint;  ///< world space: where the fire first became visible
  float heat = 0;
  float colorPos = 0;
};

/// The arguments of a march's fractal evaluations and palette lookups, in
/// order: benchmarks replay them to time each part alone.
struct MarchTrace {
  struct Fractal {
    Point3 p;
    float t;
  };
  /// Where the colour fractal was evaluated (its other arguments are the
  /// frame's parameters).
  std::vector<Fractal> fractals;
  /// (x, y) of each sub-step's pair of colour-field lookups.
  std::vector<Point2> lookups;
};

/// Marches the ray of `hits` (world space, origin + t·dir) through its
/// segments. `detectDepth` looks for the first visible point. A trace, when
/// given, receives the fractal and palette arguments.
void marchFire(const FireFrameParams& p, SegmentHits& hits, cNoise& noise, bool detectDepth,
               MarchResult& out, MarchTrace* trace = nullptr);

/// The colour fractal's time coordinate for relative position x.
float colorTimeAt(const FireFrameParams& p, float x);
