// The running integral of a fire parameter over whole frames equals the
// fire's own integral bit for bit, wherever the run starts.
#include <gtest/gtest.h>

#include "FireFixture.h"
#include "frame/RunningIntegral.h"
#include "host/memory_budget.h"

TEST_F(FireFixture, ARunningIntegralGivesTheFiresOwnIntegralAtEveryFrame) {
  Fire* fire = addFire();
  const int f = GetTicksPerFrame();
  SetAnimateOn(true);
  fire->SetPBValue(PB_DISTORTION_SPEED, -40 * f, 3.7f);
  fire->SetPBValue(PB_DISTORTION_SPEED, -5 * f, -11.3f);
  fire->SetPBValue(PB_DISTORTION_SPEED, 17 * f, 0.31f);
  SetAnimateOn(false);
  for (const int start : {-60, -7, 0, 3}) {
    RunningIntegral run(*fire, PB_DISTORTION_SPEED);
    // Steps of one and two frames alternate, so the run must also account for frames it was not
    // asked about: from -60 it visits -59, -57, -56 and -54, skipping -58 and -55.
    for (int frame = start; frame <= 30; frame += (frame % 3 == 0 ? 1 : 2)) {
      const TimeValue T = frame * f;
      float value = 0;
      ASSERT_TRUE(run.at(T, value, "test"));
      EXPECT_EQ(value, fire->IntegrateFloat(T, 0, 0, PB_DISTORTION_SPEED)) << "from " << start << " at " << frame;
    }
  }
}

TEST_F(FireFixture, ARunningIntegralFarBeforeTimeZeroAsksTheMemoryBudget) {
  Fire* fire = addFire();
  RunningIntegral run(*fire, PB_DISTORTION_SPEED);
  // Drops a refusal left by earlier work, so that the one read below comes from this run.
  GetMemoryBudget()->TakeRefusal();
  GetMemoryBudget()->SetLimit(1000);
  float value = 0;
  EXPECT_FALSE(run.at(-1000 * GetTicksPerFrame(), value, "the phases"));
  // Restored before the ASSERT below, which can leave the test early, so the small limit does not
  // reach later tests.
  GetMemoryBudget()->SetLimit(0);
  const auto refusal = GetMemoryBudget()->TakeRefusal();
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->find("the phases: 1000 frames before time 0"), std::string::npos) << *refusal;
}
