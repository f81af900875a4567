// Values far beyond the panel's ranges, as scene files and keys can hold them:
// every loop of the snapshot, the fractals and the march they drive ends, and
// within the ranges the results stay what they were.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "FireFixture.h"
#include "color/Noise.h"
#include "host/noise.h"

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct ExtremeValues : FireFixture {
  const FireFrameParams& snapshot(Fire* fire) {
    fire->LoadFrameParams(0, 1);
    return fire->frameParams();
  }
};

// The octave sum as its definition reads, with no early end.
float ReferenceOctaves(Point3 p, float t, int octaves, float gap, float smooth, float timeGrowth) {
  float size = 1, amp = 1, timeScale = 1, sum = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * noise4(p * size, t * timeScale);
    size *= gap;
    amp *= smooth;
    timeScale *= timeGrowth;
  }
  return sum;
}
}  // namespace

// The levels reduction takes whole levels off while gap^levels > 1e6, and
// negative becomes 0; counts that a float step of 1 cannot change end too.
TEST_F(ExtremeValues, LevelReductionEndsForEveryCount) {
  struct Case {
    float levels, gap, expected;
  };
  const Case cases[] = {
      {10, 10, 6},       {3, 2, 3},          {25.5f, 2, 19.5f},  {19.5f, 2, 19.5f},
      {1e8f, 2, 19},     {1e9f, 10, 6},      {kInf, 2, 19},      {3.4e38f, 1.5f, 34},
      {-30, 0.5f, 0},    {-1e9f, 0, 0},      {kNaN, 2, 0},       {5, kNaN, 5},
      {1e8f, -10, 16777215}, {8, -10, 7}, {2.5f, kInf, 0},
  };
  Fire* fire = addFire();
  for (const Case& c : cases) {
    SCOPED_TRACE("levels " + std::to_string(c.levels) + " gap " + std::to_string(c.gap));
    fire->SetPBValue(PB_DISTORTION_LEVEL_GAP, 0, c.gap);
    fire->SetPBValue(PB_DISTORTION_LEVELS, 0, c.levels);
    fire->SetPBValue(PB_COLOR_LEVEL_GAP, 0, c.gap);
    fire->SetPBValue(PB_COLOR_LEVELS, 0, c.levels);
    const FireFrameParams& p = snapshot(fire);
    EXPECT_EQ(p.distortionLevels, c.expected);
    EXPECT_EQ(p.colorLevels, c.expected);
  }
}

TEST_F(ExtremeValues, SmoothStepsStayWithinThePanelsRange) {
  struct Case {
    int value, expected;
  };
  const Case cases[] = {{5, 5}, {1, 1}, {1000, 1000}, {0, 1}, {-7, 1}, {16777217, 1000}, {2000000000, 1000}};
  Fire* fire = addFire();
  for (const Case& c : cases) {
    fire->SetPBValue(PB_SMOOTH_STEPS, 0, c.value);
    const FireFrameParams& p = snapshot(fire);
    EXPECT_EQ(p.smoothSteps, c.expected) << c.value;
    EXPECT_EQ(p.invSmoothSteps, 1.0f / float(c.expected)) << c.value;
  }
}

// Octaves whose largest possible term is below the float spacing of the sum
// cannot change it; the sum stops there, so any count beyond gives the same
// bits as the plain loop. Amplitudes that do not fade stop at a fixed count,
// and overflowing ones where they overflow.
TEST(ExtremeOctaves, HugeLevelCountsEndWithTheSumOfTheOctavesThatCount) {
  struct Case {
    Point3 p;
    float t, gap, smooth;
    int octaves;  // where the plain loop has stopped changing (or the cap)
  };
  const Case cases[] = {
      {Point3(0.3f, 1.7f, -2.2f), 0.4f, 2.0f, 0.8f, 300},
      {Point3(10.1f, -3.3f, 5.9f), 7.25f, 1.0f, 0.8f, 300},
      {Point3(-0.6f, 0.2f, 0.9f), -1.3f, 0.5f, -0.9f, 400},
      {Point3(2.2f, 0.1f, -4.4f), 3.0f, 1.0f, 1.0f, 1000},
  };
  auto noise = std::make_unique<cNoise>();
  for (const Case& c : cases) {
    SCOPED_TRACE("gap " + std::to_string(c.gap) + " smooth " + std::to_string(c.smooth));
    const float animated = ReferenceOctaves(c.p, c.t, c.octaves, c.gap, c.smooth, 1.2f);
    const float fixed = ReferenceOctaves(c.p, c.t, c.octaves, c.gap, c.smooth, 1.0f);
    for (float levels : {float(c.octaves), 1e9f, 3.4e38f, kInf}) {
      EXPECT_EQ(noise->fractal(FRACTAL_TURBULENCE, c.p, c.t, levels, c.gap, c.smooth), animated)
          << levels;
      EXPECT_EQ(fractalSum(c.p, c.t, levels, c.gap, c.smooth), fixed) << levels;
    }
  }
  // Within the panel's range every octave runs, as before.
  const Point3 p(0.3f, 1.7f, -2.2f);
  for (int levels : {0, 1, 7, 100})
    EXPECT_EQ(fractalSum(p, 0.4f, float(levels), 1.5f, 0.95f), ReferenceOctaves(p, 0.4f, levels, 1.5f, 0.95f, 1));
  // An amplitude of 1e30 per octave overflows at the third octave: the sum
  // keeps the two octaves before it and stays finite.
  EXPECT_EQ(fractalSum(p, 0.4f, 3, 2, 1e30f), ReferenceOctaves(p, 0.4f, 2, 2, 1e30f, 1));
  EXPECT_TRUE(std::isfinite(noise->fractal(FRACTAL_TURBULENCE, p, 0.4f, 1e9f, 1, 1e30f)));
}
