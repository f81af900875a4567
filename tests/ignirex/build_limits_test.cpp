// Counts and sizes from values far beyond the panel's ranges, as scene files
// can hold them: the build is refused by the memory budget with the value,
// its place and the estimate (and publishes nothing), or it ends in bounded
// work with the flames its definition gives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "FireFixture.h"
#include "flames/EmitterFlameGenerator.h"
#include "host/memory_budget.h"
#include "host/primitives.h"

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct BuildLimits : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    GetMemoryBudget()->TakeRefusal();
    GetMemoryBudget()->SetLimit(uint64_t(128) << 20);
    fire = addFire();
    fire->SetInstanceName("Campfire");
    fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
  }
  void TearDown() override {
    GetMemoryBudget()->SetLimit(0);
    GetMemoryBudget()->TakeRefusal();
    FireFixture::TearDown();
  }
  INode* plane(float size, const char* name) {
    auto* p = new PlaneObject;
    p->GetParamBlock()->SetValue(PlaneObject::LENGTH, 0, size);
    p->GetParamBlock()->SetValue(PlaneObject::WIDTH, 0, size);
    return ip->CreateObjectNode(p, name);
  }
  EmitterFlameGenerator* pick(INode* node) {
    std::string why;
    EXPECT_TRUE(fire->PickNode("emitters", node, why)) << why;
    return static_cast<EmitterFlameGenerator*>(fire->generators().back());
  }
  void update(TimeValue t = 0) {
    fire->Invalidate();
    Interval valid = FOREVER;
    fire->Update(t, valid);
  }
  Fire* fire = nullptr;
};
}  // namespace

TEST(WholeCount, TruncatesAndStopsAtTheEndsOfTheIntRange) {
  struct Case {
    float v;
    int expected;
  };
  const Case cases[] = {
      {2.5f, 2},          {-0.5f, -1},        {-3, -4},           {0, 0},
      {1e19f, INT32_MAX}, {2147483648.0f, INT32_MAX},             {-1e19f, INT32_MIN},
      {-2147483648.0f, INT32_MIN},            {2147483520.0f, 2147483520},
      {std::numeric_limits<float>::infinity(), INT32_MAX},        {kNaN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(wholeCount(c.v), c.expected) << c.v;
}

// Each value alone makes a build that cannot fit: it is refused before it is
// allocated, the refusal names the value, the fire and the estimate, and the
// frame shades no flames. The same fire builds again once the value is sound.
TEST_F(BuildLimits, RefusedBuildsNameTheirValueAndPublishNothing) {
  struct Case {
    const char* what;
    std::function<void(Fire*)> set;
    std::vector<std::string> named;
  };
  const Case cases[] = {
      {"flames", [](Fire* f) { f->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 10000000); },
       {"'Number of flames' 10000000", "of Campfire ("}},
      {"flames at the int limit", [](Fire* f) { f->SetPBValue(PB_NUMBER_OF_FLAMES, 0, INT32_MAX); },
       {"'Number of flames' 2147483647"}},
      {"spawn rate", [](Fire* f) { f->SetPBValue(PB_SPAWN_RATE, 0, 1e19f); },
       {"'Number of flames' 40", "'Spawn Rate' 1e+19", "history of"}},
      {"segments", [](Fire* f) { f->SetPBValue(PB_NUMBER_OF_SEGMENTS, 0, 1000000000); },
       {"'Number of segments' 1000000000 of Campfire (emitter 'Log A')"}},
      {"segments past float", [](Fire* f) { f->SetPBValue(PB_NUMBER_OF_SEGMENTS, 0, 16777217); },
       {"'Number of segments' 16777217"}},
      {"segments at the int limit", [](Fire* f) { f->SetPBValue(PB_NUMBER_OF_SEGMENTS, 0, INT32_MAX); },
       {"'Number of segments' 2147483647"}},
      {"colour shrink", [](Fire* f) { f->SetPBValue(PB_COLOR_SHRINK, 0, 3.4e38f); },
       {"'Color shrink' 3.4e+38", "of Campfire"}},
  };
  pick(plane(100, "Log A"));
  pick(plane(50, "Log B"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(fire);
    update(10 * GetTicksPerFrame());
    const std::optional<std::string> refusal = GetMemoryBudget()->TakeRefusal();
    ASSERT_TRUE(refusal.has_value());
    for (const std::string& part : c.named) EXPECT_NE(refusal->find(part), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find("needs about"), std::string::npos) << *refusal;
    EXPECT_FALSE(fire->hasBuild());
    EXPECT_EQ(fire->flameRecordCount(), 0);
    EXPECT_EQ(fire->instanceCount(), 0);
    EXPECT_TRUE(fire->segments().empty());
    EXPECT_EQ(fire->builtTime(), FIRE_NEVER_BUILT) << "the next frame tries again";

    fire->resetParamsAndPalettes();
    fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
    update(10 * GetTicksPerFrame());
    EXPECT_FALSE(GetMemoryBudget()->TakeRefusal());
    EXPECT_TRUE(fire->hasBuild());
    EXPECT_GT(fire->segments().size(), 0u);
  }
}

// A history of hundreds of thousands of frames ("Color shrink" 1e6 reaches
// 15 hours back) builds in work proportional to its length, and a flame
// lives exactly at the steps where its serial lies between the killed and
// the spawned count of that step (each an integral of its own), in maximal
// runs, newest first, with rates that rise and fall.
TEST_F(BuildLimits, LongHistoriesBuildTheIntervalsOfTheirDefinition) {
  struct Case {
    float shrink, flammability;
  };
  const Case cases[] = {{2000, 15}, {80, 1500}, {1e6f, 15}};
  EmitterFlameGenerator* g = pick(plane(100, "Log A"));
  fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 20);
  fire->SetPBValue(PB_AT_TIME, 0, -320);
  // Keyed rates: births that slow and turn into deaths of the newest serials,
  // so that serials die, come back and die again.
  SetAnimateOn(true);
  const int f = GetTicksPerFrame();
  fire->SetPBValue(PB_SPAWN_RATE, -400 * f, 0.5f);
  fire->SetPBValue(PB_SPAWN_RATE, -200 * f, -0.4f);
  fire->SetPBValue(PB_SPAWN_RATE, 0, 0.6f);
  fire->SetPBValue(PB_KILL_RATE, -300 * f, 0.0f);
  fire->SetPBValue(PB_KILL_RATE, 0, 0.2f);
  SetAnimateOn(false);
  for (const Case& c : cases) {
    SCOPED_TRACE("shrink " + std::to_string(c.shrink) + " flammability " + std::to_string(c.flammability));
    fire->SetPBValue(PB_COLOR_SHRINK, 0, c.shrink);
    fire->SetPBValue(PB_FLAMMABILITY, 0, c.flammability);
    update(0);
    ASSERT_FALSE(GetMemoryBudget()->TakeRefusal());
    const FireFrameParams& p = fire->frameParams();
    const double W = 2 * double(p.historySpan) + double(p.colorShrink);
    const int steps = fire->historyCount();
    EXPECT_NEAR(steps, W / (f * 0.001), 2);
    ASSERT_GT(fire->flameRecordCount(), 0);

    int lives = 0;
    for (int k = 0; k < fire->flameRecordCount(); ++k) {
      int newer = -2;  // the oldest step of the interval before, newest first
      for (const LiveInterval* li = fire->flames()[k].liveIntervals; li; li = li->next, ++lives) {
        const int oldest = int(std::lround(-double(li->tStart) * 1000 / f));
        EXPECT_EQ(li->tEnd, float(-li->step * f) * 0.001f);
        EXPECT_GE(oldest, li->step);
        EXPECT_GT(li->step, newer + 1) << "runs are maximal and newest first";
        newer = oldest;
      }
    }
    EXPECT_EQ(fire->instanceCount(), lives);
    EXPECT_GT(lives, fire->flameRecordCount()) << "the fixture must bring serials back to life";

    // Every step of short histories, a spread of steps of long ones.
    const int every = std::max(1, steps / 100);
    for (int s = 0; s < steps; s += every) {
      int killed = 0, spawned = 0;
      g->getCounts(-s * f, killed, spawned, 1.0f);
      for (int k = 0; k < fire->flameRecordCount(); ++k) {
        const FlameRecord& r = fire->flames()[k];
        bool covered = false;
        for (const LiveInterval* li = r.liveIntervals; li; li = li->next)
          covered = covered || (li->step <= s && s <= int(std::lround(-double(li->tStart) * 1000 / f)));
        ASSERT_EQ(covered, killed <= r.serial && r.serial < spawned) << "serial " << r.serial << " step " << s;
      }
    }
  }
}

// A history longer than the time range stops at its start: near the first
// tick a colour shrink of 3.4e38 builds 101 frames, and the points' times,
// far before the first tick, stay valid times.
TEST_F(BuildLimits, HistoriesStopAtTheStartOfTime) {
  pick(plane(100, "Log A"));
  fire->SetPBValue(PB_SPAWN_RATE, 0, 0.0f);
  fire->SetPBValue(PB_KILL_RATE, 0, 0.0f);
  fire->SetPBValue(PB_COLOR_SHRINK, 0, 3.4e38f);
  const int f = GetTicksPerFrame();
  fire->SetPBValue(PB_AT_TIME, 0, TIME_NegInfinity + 50 * f);
  update(TIME_NegInfinity + 100 * f + 7);
  ASSERT_FALSE(GetMemoryBudget()->TakeRefusal());
  EXPECT_EQ(fire->historyCount(), 101);
  ASSERT_EQ(fire->flameRecordCount(), 40);
  for (int k = 0; k < fire->flameRecordCount(); ++k) {
    const LiveInterval* li = fire->flames()[k].liveIntervals;
    ASSERT_NE(li, nullptr);
    EXPECT_EQ(li->step, 0);
    EXPECT_EQ(li->tStart, float(TIME_NegInfinity + 7) * 0.001f) << "alive since the oldest step";
  }
}

// Emitters share "Number of flames" by their areas. An area whose float
// square overflows (a plane 1e15 wide) is still finite and keeps its
// proportion; an infinite one (1e20 wide) takes all.
TEST_F(BuildLimits, HugeEmittersTakeTheirShare) {
  struct Case {
    float big, small;
    int bigFlames, smallFlames;
  };
  const Case cases[] = {
      {100, 100, 50, 50}, {1e15f, 100, 100, 0}, {2e15f, 1e15f, 80, 20}, {1e20f, 100, 100, 0}, {1e20f, 1e15f, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.big));
    fire = addFire();
    fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
    fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 100);
    fire->SetPBValue(PB_AT_TIME, 0, 0);
    fire->SetPBValue(PB_SPAWN_RATE, 0, 0.0f);
    fire->SetPBValue(PB_KILL_RATE, 0, 0.0f);
    EmitterFlameGenerator* big = pick(plane(c.big, "Big"));
    EmitterFlameGenerator* small = pick(plane(c.small, "Small"));
    update(0);
    ASSERT_FALSE(GetMemoryBudget()->TakeRefusal());
    EXPECT_EQ(big->endIndex - big->firstIndex, c.bigFlames);
    EXPECT_EQ(small->endIndex - small->firstIndex, c.smallFlames);
  }
}
