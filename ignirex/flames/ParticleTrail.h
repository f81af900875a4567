#pragma once
/// \file The trail a particle leaves: its positions of the last frames, each
/// older one risen further along the flame direction. Kept by the particle
/// flame generator from one build to the next.

#include <cstdint>
#include <vector>

#include "host/math.h"
#include "host/time.h"

struct ParticleTrail {
  /// Valid points, 1 .. n.
  int32_t count = 1;
  /// The trail at the last simulated time: [0] is the particle, higher
  /// indices are older, risen points (n entries).
  std::vector<Point3> points;
  /// The trail one frame earlier, to interpolate to the build time.
  std::vector<Point3> previous;
  Point3 birthPos;
  /// The trail's fractal lookup point.
  Point3 noiseOffset;
  /// Simulation steps since the particle was last seen; 0 right after an update.
  int32_t stepsUnseen = 0;
  /// The particle's size at the last update.
  float size = 0;
  TimeValue birthTime = 0;
  TimeValue lastSeen = 0;
  /// Time of the last update; TIME_NegInfinity before the first.
  TimeValue updatedAt = TIME_NegInfinity;
  /// The particle's id; living trails are sorted by it.
  int32_t particleId = 0;
  /// Random length factor 1 + lengthVariation × (2r − 1).
  float lengthScale = 1;
};
