#pragma once
/// \file The fractal noise of the fire, its texture map and its generators:
/// the Plasmatic midpoint-displacement fractal, the animated octave sum of the
/// host noise, and the fixed-time octave sum.

#include <cstdint>

#include "host/math.h"

/// Values of "Color fractal type".
enum FractalType : int {
  FRACTAL_TURBULENCE = 0,  ///< octave sum of the host noise
  FRACTAL_PLASMATIC = 1,   ///< four-dimensional midpoint displacement
};

/// State of the Plasmatic fractal: the corner tables, the random table behind
/// the lattice hash, and a cache of the corners hashed by the last evaluation.
///
/// Not thread-safe by design: `plasma` writes the cache without a lock, so
/// every thread that evaluates the fractal uses a cNoise of its own. Objects
/// differ only in what their caches hold, so they all give the same results.
class cNoise {
 public:
  /// Number of cache entries; an evaluation of L levels uses 16 + 32 * ceil(L).
  static constexpr int CACHE_SIZE = 1000;

  /// One remembered corner: its coordinates and their hash.
  struct CacheEntry {
    float value;
    float coord[4];
  };

  /// Builds the corner and random tables.
  cNoise();

  /// The Plasmatic fractal at the four-dimensional point p. A fractional level
  /// count runs a last level with its displacement scaled by the fraction;
  /// more than 100 levels give 0.
  float plasma(const float p[4], float levels, float amplitude);

  /// The fractal of the given type at (p, t): for FRACTAL_TURBULENCE the
  /// octave sum whose time coordinate speeds up by 1.2 per octave, for any other
  /// type `plasma` of (p.x, p.y, p.z, t) with amplitude = smooth (gap unused).
  float fractal(int type, Point3 p, float t, float levels, float gap, float smooth);

  /// The lattice hash of the corner q, in [-1, 1); a pure function of the bit
  /// patterns of q and the random table.
  float hashValue(const float q[4]) const;

  /// Corners of a four-dimensional cell: 16.
  int32_t cornerCount;
  /// [i][d]: the i-th corner index whose bit d is 0. Bit d set in a corner
  /// index means the upper end of the cell along dimension d.
  int32_t edgeCorner[8][4];
  /// Pseudo-random words read by the lattice hash.
  uint32_t random[256];
  /// Per evaluation slot, the corner last hashed in that slot.
  CacheEntry cache[CACHE_SIZE];

 private:
  /// hashValue of q, through cache entry `slot` when there is one.
  float cachedHash(const float q[4], int slot);
};

/// A cNoise of the calling thread's own, for evaluations that run on several
/// render threads at once (the Plasmatic cache never changes a result, only
/// saves work).
cNoise& threadNoise();

/// The octave sum of the host noise at (p, t) with the same time coordinate in
/// every octave. Keeps no state; safe on any thread.
float fractalSum(Point3 p, float t, float levels, float gap, float smooth);
