/*
 * Checks the flame random generator in two ways: bit-exact draws plus the state they leave for a
 * few seeds, and a range check over a long run from a single seed.
 */
#include <gtest/gtest.h>

#include "flames/FlameRandom.h"

// Draws computed independently of this code (a reference written from the
// generator's definition in another language) for a few seeds.
TEST(FlameRandom, KnownDraws) {
  struct Case {
    int32_t seed;
    float draws[6];
    uint64_t stateAfter;
  };
  const Case cases[] = {
      {0, {0.0f, 0.10455665f, 0.757084191f, 0.750000656f, 0.088210091f, 0.72044152f},
       0xae106560549e2206ull},
      {1, {0.0f, 0.139737919f, 0.995864928f, 0.259584397f, 0.2814852f, 0.291907907f},
       0x3c2235a508c8b615ull},
      {-1, {0.0f, 0.098118566f, 0.530515969f, 0.174805239f, 0.484435648f, 0.788089335f},
       0xc172a9cea1adb095ull},
      {12345, {2.05642368e-06f, 0.609856248f, 0.734303117f, 0.542217672f, 0.967660964f,
               0.200827375f},
       0x26ba8467d3484a46ull},
  };
  for (const Case& c : cases) {
    FlameRandom r = FlameRandom::fromSeed(c.seed);
    // Exact equality on purpose: a draw that differs only in its last bit fails. stateAfter holds
    // only once all six draws are taken.
    for (float expected : c.draws) EXPECT_EQ(r.draw(), expected) << "seed " << c.seed;
    EXPECT_EQ(r.state(), c.stateAfter) << "seed " << c.seed;
  }
}

TEST(FlameRandom, StaysInTheUnitInterval) {
  FlameRandom r = FlameRandom::fromSeed(7);
  for (int i = 0; i < 100000; ++i) {
    float v = r.draw();
    ASSERT_GE(v, 0.0f);
    // The upper bound is inclusive, so a draw of exactly 1 passes.
    ASSERT_LE(v, 1.0f);
  }
}
