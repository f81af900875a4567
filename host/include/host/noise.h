#pragma once
/// \file The host's four-dimensional noise.
///
/// Classic gradient noise (Perlin's lattice gradient noise) in four dimensions:
/// every integer lattice point of (x, y, z, t) gets a pseudo-random gradient
/// from a fixed 256-entry permutation table, chosen among the 32 vectors with
/// one zero and three ±1 components; the value is the quintic-faded multilinear
/// blend of the 16 corner gradients dotted with the offsets to the point.
/// The result is 0 at every lattice point, smooth (twice continuously
/// differentiable), periodic with period 256 along each axis, and lies in
/// about [-1, 1]. It uses only float arithmetic and table look-ups, so it gives
/// the same bits on every platform.

#include "host/math.h"

/// Gradient noise at the point p and time coordinate t. Non-finite input gives 0.
float noise4(Point3 p, float t);
