#include "color/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/noise.h"

namespace {

struct Point4 {
  float v[4];
};

std::string Describe(const Point4& p) {
  return "(" + std::to_string(p.v[0]) + ", " + std::to_string(p.v[1]) + ", " +
         std::to_string(p.v[2]) + ", " + std::to_string(p.v[3]) + ")";
}

// cNoise is 20 KB; keep it off the test thread's stack.
std::unique_ptr<cNoise> FreshNoise() { return std::make_unique<cNoise>(); }

// The unit-cell corner values blended along x, then y, z, t: a different order
// of operations from the product-of-weights form, same multilinear function.
float UnitCellBlend(const cNoise& noise, const Point4& p) {
  float base[4], frac[4];
  for (int d = 0; d < 4; ++d) {
    base[d] = std::floor(p.v[d]);
    frac[d] = p.v[d] - base[d];
  }
  double value[16];
  for (int c = 0; c < 16; ++c) {
    float q[4];
    for (int d = 0; d < 4; ++d) q[d] = base[d] + ((c >> d) & 1);
    value[c] = noise.hashValue(q);
  }
  for (int d = 0, count = 16; d < 4; ++d) {
    count /= 2;
    for (int c = 0; c < count; ++c)
      value[c] = value[2 * c] + frac[d] * (value[2 * c + 1] - value[2 * c]);
  }
  return float(value[0]);
}

// Cells around the origin (where an unwritten cache entry would be all zeros),
// negative cells, points on faces and lattice points, and large coordinates.
const std::vector<Point4> kPoints = {
    {{0.25f, 0.5f, 0.75f, 0.125f}}, {{0.0f, 0.0f, 0.0f, 0.0f}},    {{-0.3f, 0.7f, -2.6f, 0.9f}},
    {{3.0f, 1.5f, -4.25f, 7.8f}},   {{12.0f, -5.0f, 8.0f, 2.0f}},  {{103.7f, -56.1f, 7.3f, 401.9f}},
    {{-0.0f, 0.5f, -0.0f, -0.0f}},  {{0.999f, 0.001f, 0.5f, 0.5f}},
};

TEST(NoiseTables, RandomTableFollowsTheFifteenBitRecurrenceAndSinBits) {
  auto noise = FreshNoise();
  uint32_t s = 1;
  for (int k = 0; k < 256; ++k) {
    s = ((214013u * s + 2531011u) >> 16) & 0x7FFFu;
    if (k == 0) {
      ASSERT_EQ(s, 41u);
    }
    // Bytes 1 to 4 of the little-endian double, read as one word.
    double sine = std::sin(double(s));
    unsigned char bytes[8];
    std::memcpy(bytes, &sine, 8);
    uint32_t word = uint32_t(bytes[1]) | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]) << 16 |
                    uint32_t(bytes[4]) << 24;
    ASSERT_EQ(noise->random[k], word) << "entry " << k << ", 15-bit value " << s;
  }
  // sin(41) = -0.1586...: sign and exponent sit in the top bytes, so the word
  // starts with the high mantissa bits 0xBF63....
  EXPECT_EQ(noise->random[0], 0xBF6375D1u);
}

TEST(NoiseTables, EdgeCornersListTheLowerEndsOfEachDimensionInOrder) {
  auto noise = FreshNoise();
  EXPECT_EQ(noise->cornerCount, 16);
  for (int d = 0; d < 4; ++d) {
    std::vector<int> expected;
    for (int c = 0; c < 16; ++c)
      if (!(c & (1 << d))) expected.push_back(c);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(noise->edgeCorner[i][d], expected[i]) << i << "," << d;
  }
}

TEST(NoiseHash, ValuesLieInMinusOneToOneAndSpreadOverIt) {
  auto noise = FreshNoise();
  float lo = 1, hi = -1;
  for (int i = -20; i <= 20; ++i) {
    for (int j = -20; j <= 20; ++j) {
      for (float frac : {0.0f, 0.5f, 0.375f}) {
        const float q[4] = {float(i) + frac, float(j), float(i * j % 7), float(j - i) - frac};
        float h = noise->hashValue(q);
        ASSERT_GE(h, -1.0f);
        ASSERT_LT(h, 1.0f);
        lo = std::min(lo, h);
        hi = std::max(hi, h);
      }
    }
  }
  EXPECT_LT(lo, -0.5f);
  EXPECT_GT(hi, 0.5f);
}

// The lattice hash written out from its definition: K and every q[d] + K in
// double, each sum rounded to float once.
float ReferenceHash(const cNoise& noise, const float q[4]) {
  const double k = 1321.0 * double(q[2]) + 8643.0 * double(q[3]);
  uint32_t sum = 0;
  for (int d = 0; d < 4; ++d) {
    const float t = float(double(q[d]) + k);
    uint32_t u;
    std::memcpy(&u, &t, 4);
    const uint32_t index = (((214013u * u + 2531011u) >> 24) & 0x7Fu) ^ (u & 0xFFu);
    sum += noise.random[index];
  }
  return float(int32_t(sum) >> 2) / 536870912.0f;
}

// The Plasmatic fractal as its definition reads, corner by corner, on the
// reference hash and without the cache.
float ReferencePlasma(const cNoise& noise, const Point4& p, float levels, float amplitude) {
  if (levels > 100) return 0;
  float C[16][4], V[16];
  for (int c = 0; c < 16; ++c) {
    for (int d = 0; d < 4; ++d) C[c][d] = std::floor(p.v[d]) + float((c >> d) & 1);
    V[c] = ReferenceHash(noise, C[c]);
  }
  for (float L = levels; L > 0; L -= 1) {
    const float a = L >= 1 ? amplitude : L * amplitude;
    for (int d = 0; d < 4; ++d) {
      const float mid = (C[1 << d][d] + C[0][d]) * 0.5f;
      for (int i = 0; i < 8; ++i) {
        const int e = noise.edgeCorner[i][d], f = e + (1 << d);
        const int moved = p.v[d] > mid ? e : f;
        C[moved][d] = mid;
        V[moved] = (V[e] + V[f] + a * ReferenceHash(noise, C[moved])) * 0.5f;
      }
    }
  }
  double sum = 0;
  for (int c = 0; c < 16; ++c) {
    double term = V[c];
    for (int d = 0; d < 4; ++d) {
      const float lo = C[c & ~(1 << d)][d], hi = C[c | (1 << d)][d];
      term *= (c >> d) & 1 ? (p.v[d] - lo) / (hi - lo) : (hi - p.v[d]) / (hi - lo);
    }
    sum += term;
  }
  return float(sum);
}

TEST(NoiseHash, RoundsEachCoordinateSumOnceFromDouble) {
  auto noise = FreshNoise();
  const float first[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  EXPECT_NEAR(noise->hashValue(first), 0.8325f, 5e-5f);
  // Off-lattice points, where K in float loses bits that the double sum keeps;
  // lattice corners of the level halvings; large and negative coordinates.
  const Point4 corners[] = {{{0.1f, 0.2f, 0.3f, 0.4f}},   {{0.5f, 0.25f, 0.125f, 0.0625f}},
                            {{-3.7f, 12.3f, 5.55f, -0.9f}}, {{1.5f, -2.75f, 8.125f, 3.0625f}},
                            {{103.7f, -56.1f, 7.3f, 401.9f}}, {{0, 0, 0, 0}},
                            {{3, -1, 2, 7}}};
  for (const Point4& q : corners)
    EXPECT_EQ(noise->hashValue(q.v), ReferenceHash(*noise, q.v)) << Describe(q);
}

TEST(NoisePlasma, FollowsTheDefinitionAtDeepLevels) {
  // Four and more levels hash corners with fractional coordinates, where the
  // rounding of the hash's sums shows.
  for (float levels : {0.0f, 2.0f, 4.0f, 6.5f, 12.0f}) {
    for (const Point4& p : kPoints) {
      SCOPED_TRACE("levels " + std::to_string(levels) + " at " + Describe(p));
      auto noise = FreshNoise();
      EXPECT_NEAR(noise->plasma(p.v, levels, 0.8f), ReferencePlasma(*noise, p, levels, 0.8f),
                  1e-5f);
    }
  }
}

TEST(NoisePlasma, NoLevelsGivesTheUnitCellInterpolation) {
  for (float levels : {0.0f, -1.0f, -0.5f}) {
    for (const Point4& p : kPoints) {
      SCOPED_TRACE("levels " + std::to_string(levels) + " at " + Describe(p));
      auto noise = FreshNoise();
      float expected = UnitCellBlend(*noise, p);
      EXPECT_NEAR(noise->plasma(p.v, levels, 1.0f), expected, 1e-5f);
    }
  }
}

TEST(NoisePlasma, LatticePointGivesItsOwnHashAtAnyDepth) {
  // p stays the lower corner of every halved cell, so only its own hash counts,
  // even once deep levels exhaust float precision and the cell stops shrinking.
  const Point4 lattice[] = {{{0, 0, 0, 0}}, {{3, -1, 2, 7}}, {{-8, 5, 0, -2}}, {{12, -5, 8, 2}},
                            {{20000000, 1, 1, 1}}};
  for (float levels : {0.0f, 3.0f, 40.0f, 100.0f}) {
    for (const Point4& p : lattice) {
      auto noise = FreshNoise();
      EXPECT_EQ(noise->plasma(p.v, levels, 1.0f), noise->hashValue(p.v))
          << "levels " << levels << " at " << Describe(p);
    }
  }
}

TEST(NoisePlasma, NoLevelsIsContinuousAcrossCellFaces) {
  const float kStep = 1e-4f;
  auto noise = FreshNoise();
  for (const Point4& base : kPoints) {
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE(Describe(base) + " across dimension " + std::to_string(d));
      Point4 face = base, below = base, above = base;
      face.v[d] = std::floor(base.v[d]) + 1.0f;
      below.v[d] = face.v[d] - kStep;
      above.v[d] = face.v[d] + kStep;
      float atFace = noise->plasma(face.v, 0.0f, 1.0f);
      // Corner values differ by at most 2, so the slope is at most 2.
      EXPECT_NEAR(noise->plasma(below.v, 0.0f, 1.0f), atFace, 2.5f * kStep);
      EXPECT_NEAR(noise->plasma(above.v, 0.0f, 1.0f), atFace, 2.5f * kStep);
    }
  }
}

TEST(NoisePlasma, ZeroAmplitudeKeepsTheUnitCellInterpolation) {
  for (float levels : {1.0f, 2.5f, 7.0f, 40.0f}) {
    for (const Point4& p : kPoints) {
      SCOPED_TRACE("levels " + std::to_string(levels) + " at " + Describe(p));
      auto noise = FreshNoise();
      float flat = noise->plasma(p.v, 0.0f, 1.0f);
      EXPECT_NEAR(noise->plasma(p.v, levels, 0.0f), flat, 1e-5f);
    }
  }
}

TEST(NoisePlasma, FractionalLevelScalesTheLastDisplacement) {
  // The result is affine in the last level's amplitude factor, which is 0 for
  // two levels and 1 for three, so 2.5 levels lie halfway between them.
  for (float amplitude : {1.0f, 0.8f, -2.0f}) {
    for (const Point4& p : kPoints) {
      SCOPED_TRACE("amplitude " + std::to_string(amplitude) + " at " + Describe(p));
      auto noise = FreshNoise();
      float two = noise->plasma(p.v, 2.0f, amplitude);
      float three = noise->plasma(p.v, 3.0f, amplitude);
      EXPECT_NEAR(noise->plasma(p.v, 2.5f, amplitude), 0.5f * (two + three), 1e-5f);
    }
  }
}

TEST(NoisePlasma, LevelCountsAboveOneHundredGiveZero) {
  auto noise = FreshNoise();
  for (const Point4& p : kPoints) {
    SCOPED_TRACE(Describe(p));
    float full = noise->plasma(p.v, 100.0f, 1.0f);
    EXPECT_TRUE(std::isfinite(full));
    EXPECT_NE(full, 0.0f);
    EXPECT_EQ(noise->plasma(p.v, 100.5f, 1.0f), 0.0f);
    EXPECT_EQ(noise->plasma(p.v, 1e6f, 1.0f), 0.0f);
  }
}

TEST(NoisePlasma, CacheNeverChangesTheResult) {
  // One object warmed up by a ray march through the same and neighbouring
  // cells, one fresh per point; deep level counts run past the cache's end.
  auto warm = FreshNoise();
  for (int step = 0; step < 400; ++step) {
    const float q[4] = {-1.0f + 0.013f * step, 0.4f + 0.002f * step, 0.3f, 0.1f * step};
    warm->plasma(q, float(step % 9) + 0.5f, 0.9f);
  }
  for (float levels : {0.0f, 3.0f, 4.5f, 31.0f, 100.0f}) {
    for (const Point4& p : kPoints) {
      SCOPED_TRACE("levels " + std::to_string(levels) + " at " + Describe(p));
      auto cold = FreshNoise();
      float first = cold->plasma(p.v, levels, 0.9f);
      EXPECT_EQ(cold->plasma(p.v, levels, 0.9f), first);
      EXPECT_EQ(warm->plasma(p.v, levels, 0.9f), first);
    }
  }
}

TEST(NoiseFractal, PlasmaticTypeIsPlasmaWithSmoothAsAmplitude) {
  auto noise = FreshNoise();
  for (const Point4& p : kPoints) {
    Point3 xyz(p.v[0], p.v[1], p.v[2]);
    float plasma = noise->plasma(p.v, 3.5f, 0.7f);
    EXPECT_EQ(noise->fractal(FRACTAL_PLASMATIC, xyz, p.v[3], 3.5f, 2.0f, 0.7f), plasma);
    EXPECT_EQ(noise->fractal(FRACTAL_PLASMATIC, xyz, p.v[3], 3.5f, -40.0f, 0.7f), plasma);
  }
}

TEST(NoiseFractal, TurbulenceRunsAPartialLastOctave) {
  struct Case {
    Point3 p;
    float t, gap, smooth;
  };
  const Case cases[] = {
      {Point3(0.3f, 1.7f, -2.2f), 0.4f, 2.0f, 0.8f},
      {Point3(10.1f, -3.3f, 5.9f), 7.25f, 3.0f, 0.5f},
      {Point3(-0.6f, 0.2f, 0.9f), -1.3f, 0.5f, -1.5f},
  };
  auto noise = FreshNoise();
  for (const Case& c : cases) {
    SCOPED_TRACE("gap " + std::to_string(c.gap) + " smooth " + std::to_string(c.smooth));
    const float g = c.gap, m = c.smooth;
    float animated = noise4(c.p, c.t) + m * noise4(c.p * g, c.t * 1.2f) +
                     0.5f * m * m * noise4(c.p * (g * g), c.t * (1.2f * 1.2f));
    float fixed = noise4(c.p, c.t) + m * noise4(c.p * g, c.t) +
                  0.5f * m * m * noise4(c.p * (g * g), c.t);
    EXPECT_NEAR(noise->fractal(FRACTAL_TURBULENCE, c.p, c.t, 2.5f, g, m), animated, 1e-5f);
    EXPECT_NEAR(fractalSum(c.p, c.t, 2.5f, g, m), fixed, 1e-5f);
    EXPECT_EQ(fractalSum(c.p, c.t, 0.0f, g, m), 0.0f);
  }
}

TEST(Noise4, ZeroAtLatticePoints) {
  // Floats beyond 2^24 are all integers, and beyond 2^31 do not fit an int.
  const float lattice[][4] = {{0, 0, 0, 0},          {1, 2, 3, 4},
                              {-1, -7, 3, 0},        {255, 256, 257, -256},
                              {1000, -3000, 12, 99999}, {4e9f, -3e10f, 1e20f, 16777217.0f}};
  for (const auto& q : lattice) EXPECT_EQ(noise4(Point3(q[0], q[1], q[2]), q[3]), 0.0f);
}

TEST(Noise4, SmoothRangedAndPeriodic) {
  const float kStep = 1e-3f;
  float sumSquares = 0;
  int count = 0;
  for (int i = 0; i < 300; ++i) {
    // Dyadic fractions keep the point exact when shifted by a period.
    Point3 p(-7.0f + 0.046875f * i, 3.0f - 0.03125f * i, 0.015625f * i);
    float t = 0.5f + 0.0859375f * i;
    float n = noise4(p, t);
    ASSERT_LE(std::fabs(n), 1.1f) << i;
    sumSquares += n * n;
    ++count;
    for (int d = 0; d < 4; ++d) {
      Point3 q = p;
      float u = t;
      (d < 3 ? q[d] : u) += kStep;
      // Gradients have length sqrt(3), so the slope stays well below 8.
      EXPECT_NEAR(noise4(q, u), n, 8 * kStep) << i << " along " << d;
      (d < 3 ? q[d] : u) += 256.0f - kStep;
      EXPECT_EQ(noise4(q, u), n) << i << " one period along " << d;
    }
  }
  EXPECT_GT(std::sqrt(sumSquares / count), 0.1f);  // not flat
}

TEST(Noise4, ValueAndSlopeAreContinuousAcrossCellFaces) {
  const float kStep = 1.0f / 512;  // exact steps around the face
  const Point3 bases[] = {Point3(0.3f, 0.6f, 0.2f), Point3(-4.7f, 2.1f, 9.4f),
                          Point3(130.2f, -77.9f, 0.55f)};
  for (const Point3& base : bases) {
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE("face along " + std::to_string(d));
      auto at = [&](float offset) {
        Point3 p = base;
        float t = 0.35f;
        float& axis = d < 3 ? p[d] : t;
        axis = std::floor(axis) + 1.0f + offset;
        return noise4(p, t);
      };
      float below = at(-kStep), face = at(0), above = at(kStep);
      EXPECT_NEAR(below, face, 8 * kStep);
      EXPECT_NEAR(above, face, 8 * kStep);
      // One-sided slopes meet: the fade keeps the first derivative continuous.
      EXPECT_NEAR((face - below) / kStep, (above - face) / kStep, 0.1f);
    }
  }
}

TEST(Noise4, NonFiniteInputGivesZero) {
  EXPECT_EQ(noise4(Point3(INFINITY, 0.5f, 0.5f), 0.5f), 0.0f);
  EXPECT_EQ(noise4(Point3(0.5f, 0.5f, 0.5f), NAN), 0.0f);
}

}  // namespace
