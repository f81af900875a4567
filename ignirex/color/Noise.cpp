#include "color/Noise.h"

#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#include "host/noise.h"

namespace {

// One step of the 15-bit generator behind the random table; it also spreads
// the bits of the hashed coordinates.
constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;

// No octave sum runs more whole octaves than this, whatever the level count;
// it matters only when the amplitude does not fade (|smooth| >= 1), because
// fading octaves stop on their own (`settled`).
constexpr int MAX_OCTAVES = 1000;

// |noise4| stays below 2.61 (three unit gradient components over offsets of at
// most 1, times 0.87); the bound leaves room for the rounding of amp * noise.
constexpr float NOISE_BOUND = 4.0f;

// Whether no octave of amplitude |amp| or less can change the float `sum`:
// every such term is below half the spacing of floats around the sum
// (2^-26 of it is a quarter of the smaller spacing, even at a power of two).
bool settled(float sum, float amp) {
  return amp == 0.0f || std::fabs(amp) * (NOISE_BOUND * 0x1p26f) < std::fabs(sum);
}

// Sum of whole octaves, then the fractional rest weighted by what is left of
// the level count. The time coordinate is multiplied by timeGrowth per octave.
// The sum ends early where later octaves cannot change it: once a fading
// amplitude is settled, once the amplitude overflows, or at MAX_OCTAVES.
float octaveSum(Point3 p, float t, float levels, float gap, float smooth, float timeGrowth) {
  const bool fading = std::fabs(smooth) <= 1.0f;
  float size = 1.0f, amp = 1.0f, timeScale = 1.0f, sum = 0.0f;
  float left = levels;
  for (int octave = 0; left >= 1.0f; ++octave) {
    if (octave == MAX_OCTAVES || (fading && settled(sum, amp))) return sum;
    sum += amp * noise4(p * size, t * timeScale);
    size *= gap;
    amp *= smooth;
    timeScale *= timeGrowth;
    left -= 1.0f;
    if (!std::isfinite(amp)) return sum;
  }
  if (left > 0.0f) sum += left * amp * noise4(p * size, t * timeScale);
  return sum;
}

// Weight of the lower or upper end of the edge [lo, hi] at x. Once the halving
// has run out of float precision the edge can shrink to zero width, always with
// x on it (x sat at the lower end, where the midpoint rounded to); the lower end
// then takes all the weight, as it does on a face of any wider edge, instead of
// the 0/0 that would spoil the whole result.
float cornerWeight(float x, float lo, float hi, bool upperEnd) {
  if (hi == lo) return upperEnd ? 0.0f : 1.0f;
  return upperEnd ? (x - lo) / (hi - lo) : (hi - x) / (hi - lo);
}

}  // namespace

cNoise::cNoise() : cornerCount(16) {
  for (int d = 0; d < 4; ++d) {
    const uint32_t high = ~0u << (d + 1), low = (1u << d) - 1u;
    for (uint32_t i = 0; i < 8; ++i) edgeCorner[i][d] = int32_t(((i << 1) & high) | (i & low));
  }

  uint32_t s = 1;
  for (uint32_t& word : random) {
    s = ((kMultiplier * s + kIncrement) >> 16) & 0x7FFFu;
    word = uint32_t(std::bit_cast<uint64_t>(std::sin(double(s))) >> 8);
  }

  // NaN coordinates never compare equal, so no entry matches before it is
  // written; an all-zero entry would otherwise hand out 0 for the origin.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (CacheEntry& entry : cache) entry = {0.0f, {nan, nan, nan, nan}};
}

float cNoise::hashValue(const float q[4]) const {
  // K and every sum with it stay in double; each sum is rounded to float once,
  // so a corner's bits decide its hash and nothing rounded on the way.
  const double k = 1321.0 * double(q[2]) + 8643.0 * double(q[3]);
  uint32_t sum = 0;  // the signed accumulator, wrapping modulo 2^32
  for (int d = 0; d < 4; ++d) {
    const uint32_t u = std::bit_cast<uint32_t>(float(double(q[d]) + k));
    const uint32_t index = (((kMultiplier * u + kIncrement) >> 24) & 0x7Fu) ^ (u & 0xFFu);
    sum += random[index];
  }
  return float(int32_t(sum) >> 2) / 536870912.0f;
}

float cNoise::cachedHash(const float q[4], int slot) {
  // Past the last entry the corner is hashed without being remembered: the
  // hash is a pure function of q, so the result is the same either way.
  if (slot >= CACHE_SIZE) return hashValue(q);
  CacheEntry& entry = cache[slot];
  if (entry.coord[0] == q[0] && entry.coord[1] == q[1] && entry.coord[2] == q[2] &&
      entry.coord[3] == q[3]) {
    return entry.value;
  }
  for (int d = 0; d < 4; ++d) entry.coord[d] = q[d];
  entry.value = hashValue(q);
  return entry.value;
}

float cNoise::plasma(const float p[4], float levels, float amplitude) {
  if (levels > 100.0f) return 0.0f;

  // Corner c of the current cell is C[c], its value V[c].
  float C[16][4], V[16];
  int slot = 0;
  for (int c = 0; c < 16; ++c) {
    for (int d = 0; d < 4; ++d) C[c][d] = std::floor(p[d]) + float((c >> d) & 1);
    V[c] = cachedHash(C[c], slot++);
  }

  // Halve the cell along each dimension toward p; every new corner value is
  // the mean of its edge's ends plus a displacement from its own hash.
  for (float left = levels; left > 0.0f; left -= 1.0f) {
    const float a = left >= 1.0f ? amplitude : left * amplitude;
    for (int d = 0; d < 4; ++d) {
      const int bit = 1 << d;
      const float mid = (C[bit][d] + C[0][d]) * 0.5f;
      const bool upperHalf = p[d] > mid;
      for (int i = 0; i < 8; ++i) {
        const int e = edgeCorner[i][d], f = e + bit;
        const int moved = upperHalf ? e : f;
        C[moved][d] = mid;
        V[moved] = (V[e] + V[f] + a * cachedHash(C[moved], slot++)) * 0.5f;
      }
    }
  }

  // Multilinear interpolation of the 16 corner values at p. Every halving
  // moves all corners of one side, so a corner's coordinate along d depends
  // only on its bit d, and the two weights per dimension serve all corners.
  float weight[4][2];
  for (int d = 0; d < 4; ++d) {
    const float lo = C[0][d], hi = C[1 << d][d];
    weight[d][0] = cornerWeight(p[d], lo, hi, false);
    weight[d][1] = cornerWeight(p[d], lo, hi, true);
  }
  float sum = 0.0f;
  for (int c = 0; c < 16; ++c) {
    float term = V[c];
    for (int d = 0; d < 4; ++d) term *= weight[d][(c >> d) & 1];
    sum += term;
  }
  return sum;
}

float cNoise::fractal(int type, Point3 p, float t, float levels, float gap, float smooth) {
  if (type == FRACTAL_TURBULENCE) return octaveSum(p, t, levels, gap, smooth, 1.2f);
  const float q[4] = {p.x, p.y, p.z, t};
  return plasma(q, levels, smooth);
}

float fractalSum(Point3 p, float t, float levels, float gap, float smooth) {
  return octaveSum(p, t, levels, gap, smooth, 1.0f);
}

cNoise& threadNoise() {
  thread_local std::unique_ptr<cNoise> noise(new cNoise);
  return *noise;
}
