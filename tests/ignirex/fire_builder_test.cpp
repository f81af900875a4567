// The flame build: passes, counts, shares, numbering, thread ranges, live
// intervals with gizmos, fades and skipping.
#include <gtest/gtest.h>

#include <map>

#include "FireFixture.h"
#include "TestGenerator.h"

namespace {
class Lump : public GeomObject {
 public:
  Class_ID ClassID() override { return Class_ID(0x7E57, 1); }
};

struct FireBuilderTest : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    fire = addFire();
    fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
    // Without births and deaths every flame lives through the whole history.
    fire->SetPBValue(PB_SPAWN_RATE, 0, 0.0f);
    fire->SetPBValue(PB_KILL_RATE, 0, 0.0f);
  }
  // Hands the generator to the fire and also returns the raw pointer, so a test can read what the
  // build recorded in it. Tests never delete it.
  TestGenerator* addGenerator(float weight = -1) {
    auto* g = new TestGenerator(ip->CreateObjectNode(new Lump), fire, weight);
    fire->adoptGenerator(g);
    return g;
  }
  // LoadFrameParams has to come before Prepare, so that the build works from the values set for
  // time t.
  void build(TimeValue t, BuildMode mode = BUILD_RENDER) {
    fire->LoadFrameParams(t, 1);
    fire->Prepare(mode);
  }
  Fire* fire = nullptr;
};
}  // namespace

TEST_F(FireBuilderTest, WithoutGeneratorsNothingIsBuilt) {
  build(0);
  EXPECT_EQ(fire->builtTime(), FIRE_NEVER_BUILT);
  EXPECT_EQ(fire->flameRecordCount(), 0);
  addGenerator();
  // The empty build left the time at FIRE_NEVER_BUILT, so asking for frame 0 again does build now
  // that a generator exists.
  build(0);
  EXPECT_EQ(fire->builtTime(), 0);
  EXPECT_EQ(fire->flameRecordCount(), 40) << "the default number of flames";
}

TEST_F(FireBuilderTest, SameFrameBuildsOnceAndTheViewportModeBuildsAgain) {
  TestGenerator* g = addGenerator();
  build(160);
  // Same time, mode and parameters: the generator must not be prepared a second time.
  build(160);
  EXPECT_EQ(g->prepares, 1);
  build(160, BUILD_VIEWPORT);
  EXPECT_EQ(g->prepares, 2);
  EXPECT_EQ(fire->builtMode(), BUILD_VIEWPORT);
}

// Rates are counts per frame before and after "...at time".
TEST_F(FireBuilderTest, CountsFromRates) {
  TestGenerator* g = addGenerator();
  fire->SetPBValue(PB_SPAWN_RATE, 0, 2.0f);
  fire->SetPBValue(PB_KILL_RATE, 0, 0.0f);
  fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 10);
  fire->SetPBValue(PB_AT_TIME, 0, 0);
  const int f = GetTicksPerFrame();
  struct Case {
    int frame, killed, spawned;
  };
  // With 10 flames at frame 0 and 2 births per frame, frame 5 gives 10 + 2 * 5 = 20 and frame -5
  // gives 10 - 2 * 5 = 0.
  for (Case c : {Case{5, 0, 20}, Case{-5, 0, 0}, Case{0, 0, 10}}) {
    fire->LoadFrameParams(c.frame * f, 1);
    // No case expects -1, so an output that getCounts leaves unwritten fails the test.
    int killed = -1, spawned = -1;
    g->getCounts(c.frame * f, killed, spawned, 1.0f);
    EXPECT_EQ(killed, c.killed) << c.frame;
    EXPECT_EQ(spawned, c.spawned) << c.frame;
  }
  // Equal rates keep the number alive while the oldest are replaced.
  fire->SetPBValue(PB_KILL_RATE, 0, 2.0f);
  // getCounts is called without build here, so the changed kill rate has to be loaded by hand
  // first. By frame 7, 2 * 7 = 14 have died and 10 + 14 = 24 were born, which leaves 10.
  fire->LoadFrameParams(7 * f, 1);
  int killed = 0, spawned = 0;
  g->getCounts(7 * f, killed, spawned, 1.0f);
  EXPECT_EQ(spawned - killed, 10);
  EXPECT_EQ(killed, 14);
}

TEST_F(FireBuilderTest, SharesFollowTheWeightsUnlessPerEmitter) {
  TestGenerator* a = addGenerator(1);
  TestGenerator* b = addGenerator(3);
  fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 100);
  fire->SetPBValue(PB_AT_TIME, 0, 0);
  fire->SetPBValue(PB_SPAWN_RATE, 0, 0.0f);
  fire->SetPBValue(PB_KILL_RATE, 0, 0.0f);
  build(0);
  ASSERT_FALSE(a->shares.empty());
  // Weights 1 and 3 give 1 / 4 and 3 / 4 of the 100 flames, hence the index ranges of 25 and 75.
  EXPECT_EQ(a->shares[0], 0.25f);
  EXPECT_EQ(b->shares[0], 0.75f);
  EXPECT_EQ(a->endIndex - a->firstIndex, 25);
  EXPECT_EQ(b->endIndex - b->firstIndex, 75);
  // Emptied so that shares[0] below comes from the second build and not from the first.
  a->shares.clear();
  b->shares.clear();
  fire->SetPBValue(PB_PER_EMITTER, 0, 1);
  build(0);
  EXPECT_EQ(a->shares[0], 1.0f);
  EXPECT_EQ(b->shares[0], 1.0f);
  // Per emitter, each generator gets the full 100 instead of a part of it.
  EXPECT_EQ(fire->flameRecordCount(), 200);
}

TEST_F(FireBuilderTest, ViewportBuildKeepsEveryFourthSerial) {
  addGenerator();
  fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 100);
  fire->SetPBValue(PB_AT_TIME, 0, 0);
  fire->SetPBValue(PB_SPAWN_RATE, 0, 0.0f);
  fire->SetPBValue(PB_KILL_RATE, 0, 0.0f);
  build(0, BUILD_VIEWPORT);
  ASSERT_EQ(fire->flameRecordCount(), 25);
  // Of serials 0 to 99 the multiples of 4 remain, 0 to 96, packed into records 0 to 24 without
  // gaps.
  for (int k = 0; k < 25; ++k) EXPECT_EQ(fire->flames()[k].serial, 4 * k);
}

TEST_F(FireBuilderTest, FourThreadsSplitTenRecords) {
  TestGenerator* g = addGenerator();
  fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 10);
  fire->setThreadCount(4);
  build(0);
  ASSERT_EQ(fire->flameRecordCount(), 10);
  ASSERT_EQ(g->threadOf.size(), 10u);
  // Records handled by one thread form the ranges [0,2), [2,5), [5,7), [7,10).
  const int firstOfRange[] = {0, 2, 5, 7};
  const int endOfRange[] = {2, 5, 7, 10};
  for (int r = 0; r < 4; ++r)
    for (int k = firstOfRange[r]; k < endOfRange[r]; ++k)
      EXPECT_EQ(g->threadOf[size_t(k)], g->threadOf[size_t(firstOfRange[r])]) << k;
  // Only neighbouring ranges must differ in thread; ranges further apart are not compared.
  for (int r = 1; r < 4; ++r)
    EXPECT_NE(g->threadOf[size_t(firstOfRange[r])], g->threadOf[size_t(firstOfRange[r - 1])]);
}

TEST_F(FireBuilderTest, FlamesGrowAndPublishTheirIntervals) {
  addGenerator();
  fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 3);
  build(0);
  ASSERT_EQ(fire->flameRecordCount(), 3);
  const FlameRecord& r = fire->flames()[1];
  EXPECT_EQ(r.pointCount, 11);
  EXPECT_EQ(r.points[0], r.startPos);
  // Eleven points make ten steps, and the tip ends 10 units above the start.
  EXPECT_EQ(r.points[10], r.startPos + Point3(0, 0, 10));
  EXPECT_EQ(r.dead, 0);
  EXPECT_EQ(r.startWidth, 4.0f);
  EXPECT_EQ(r.endWidth, 2.0f);
  // The square of the wider end: 4 * 4 = 16.
  EXPECT_EQ(r.maxWidthSq, 16.0f);
  ASSERT_GE(fire->instanceCount(), 3);
  EXPECT_EQ(fire->instances()[0].record, &fire->flames()[0]);
  EXPECT_EQ(fire->instancePointTotal(), 11 * fire->instanceCount());
}

TEST_F(FireBuilderTest, FadeAlongTheFlame) {
  addGenerator();
  fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 1);
  build(0);
  const FlameRecord& r = fire->flames()[0];
  for (int j = 0; j < r.pointCount; ++j) EXPECT_EQ(r.alpha[j], 1.0f) << "default fade keeps " << j;
  fire->SetPBValue(PB_FADE_START, 0, 0.5f);
  fire->SetPBValue(PB_FADE_END, 0, 0.9f);
  build(0);
  const FlameRecord& faded = fire->flames()[0];
  // Point j lies at u = j / 10, and alpha falls linearly from 1 at the fade start to 0 at its end:
  // (0.9 - 0.7) / (0.9 - 0.5) = 0.5.
  EXPECT_FLOAT_EQ(faded.alpha[7], 0.5f);  // u = 0.7
  EXPECT_EQ(faded.alpha[10], 0.0f);      // beyond 0.9
  EXPECT_EQ(faded.alpha[3], 1.0f);
  // The fade ends at 0 on "Fade end" itself, the tip here: no jump back to 1.
  fire->SetPBValue(PB_FADE_START, 0, 0.6f);
  fire->SetPBValue(PB_FADE_END, 0, 1.0f);
  build(0);
  const FlameRecord& tip = fire->flames()[0];
  const float expected[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};  // u = 0.6 .. 1.0
  for (int j = 6; j <= 10; ++j) EXPECT_NEAR(tip.alpha[j], expected[j - 6], 1e-5f) << "u = " << j / 10.0;
}

// A rate keyed below its start can kill more flames than one emitter had:
// that emitter gets none, and the next one's range starts where it should.
TEST_F(FireBuilderTest, MoreDeathsThanBirthsGiveNoFlames) {
  TestGenerator* few = addGenerator(1);
  TestGenerator* many = addGenerator(3);
  fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 100);
  fire->SetPBValue(PB_AT_TIME, 0, 0);
  fire->SetPBValue(PB_KILL_RATE, 0, 1.0f);  // 43 killed by the oldest step at frame 100
  build(100 * GetTicksPerFrame());
  ASSERT_GT(many->serialBase, 25) << "the fixture must kill more than the first emitter's 25";
  EXPECT_EQ(few->firstIndex, 0);
  EXPECT_EQ(few->endIndex, 0);
  EXPECT_EQ(many->firstIndex, 0);
  // The killed flames are the lowest serials, so the range shrinks by serialBase and numbering
  // starts there. With a base of 43, 75 - 43 = 32 records remain, holding serials 43 to 74.
  EXPECT_EQ(many->endIndex, 75 - many->serialBase);
  ASSERT_EQ(fire->flameRecordCount(), many->endIndex);
  for (int k = 0; k < fire->flameRecordCount(); ++k) {
    EXPECT_EQ(fire->flames()[k].generator, many);
    EXPECT_EQ(fire->flames()[k].serial, many->serialBase + k);
  }
}

TEST_F(FireBuilderTest, SkipPublishesThePartialBuildAndBuildsAgain) {
  TestGenerator* g = addGenerator();
  fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 10);
  // One thread grows the records in order, so which ones are finished when the skip comes is
  // fixed. With more threads the checks on records 3, 4 and 5 would not hold reliably.
  fire->setThreadCount(1);
  g->skipAt = 4;
  build(0);
  // A skipped build must not count as built, or the next request for the same frame would be taken
  // as already done.
  EXPECT_EQ(fire->builtTime(), FIRE_NEVER_BUILT);
  ASSERT_EQ(fire->flameRecordCount(), 10);
  EXPECT_EQ(fire->flames()[3].dead, 0);
  EXPECT_EQ(fire->flames()[4].dead, 0) << "the record being grown when skip came finishes";
  EXPECT_EQ(fire->flames()[5].points[10], Point3()) << "later records stay as they were";
  g->skipAt = -1;
  build(0);
  EXPECT_EQ(g->prepares, 2) << "the same frame builds again";
  EXPECT_EQ(fire->builtTime(), 0);
}

TEST(GizmoContainment, ByKind) {
  GizmoSample s;
  s.inverse = Matrix3();
  struct Case {
    GizmoKind kind;
    float d0, d1, d2;
    Point3 p;
    bool inside;
  };
  // Sphere and cylinder take dim0 as the radius: (1, 1, 1) is about 1.73 from the centre, within
  // 2, while (2, 1, 0) is about 2.24. The box spans dim2 / 2 = 3 each way in x, dim0 / 2 = 2 in y,
  // and from 0 to dim1 in z. A negative height extends box and cylinder downwards, so z = -1.5 is
  // inside a box of height -2 and z = 0.5 is not. GIZMO_OTHER accepts even a point a million units
  // away.
  const Case cases[] = {
      {GIZMO_SPHERE, 2, 0, 0, {1, 1, 1}, true},
      {GIZMO_SPHERE, 2, 0, 0, {2, 1, 0}, false},
      {GIZMO_HEMISPHERE, 2, 0, 0, {0, 0, -0.5f}, false},
      {GIZMO_HEMISPHERE, 2, 0, 0, {0, 0, 0.5f}, true},
      {GIZMO_BOX, 4, 2, 6, {2.9f, 1.9f, 1}, true},
      {GIZMO_BOX, 4, 2, 6, {3.1f, 0, 1}, false},
      {GIZMO_BOX, 4, -2, 6, {0, 0, -1.5f}, true},
      {GIZMO_BOX, 4, -2, 6, {0, 0, 0.5f}, false},
      {GIZMO_CYLINDER, 1, 5, 0, {0.5f, 0.5f, 4}, true},
      {GIZMO_CYLINDER, 1, 5, 0, {0.8f, 0.8f, 4}, false},
      {GIZMO_CYLINDER, 1, -5, 0, {0, 0, -4}, true},
      {GIZMO_OTHER, 0, 0, 0, {1e6f, 0, 0}, true},
  };
  for (const Case& c : cases) {
    s.kind = c.kind;
    s.dim0 = c.d0, s.dim1 = c.d1, s.dim2 = c.d2;
    EXPECT_EQ(gizmoContains(s, c.p), c.inside) << "kind " << c.kind << " at " << c.p.x << ","
                                                << c.p.y << "," << c.p.z;
  }
}

TEST_F(FireBuilderTest, GizmoKeepsOnlyTheFlamesInside) {
  addGenerator();
  fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 10);
  // Flames stand at x = serial; a box 5 wide around x = 0 keeps serials 0 to 2.
  INode* box = boxGizmo(10, 5, -3, "Keep");
  fire->AppendGizmo(box);
  build(0);
  // Flames outside the box keep their records, so the count stays 10; they are marked dead and
  // have no live intervals. Serial 2 lies within the half width of 2.5, serial 3 does not.
  ASSERT_EQ(fire->flameRecordCount(), 10);
  for (int k = 0; k < 10; ++k) {
    const FlameRecord& r = fire->flames()[k];
    EXPECT_EQ(r.liveIntervals != nullptr, r.serial <= 2) << r.serial;
    EXPECT_EQ(r.dead, r.serial <= 2 ? 0 : 1) << r.serial;
  }
}
