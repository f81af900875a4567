// The particle flame generator in the Fire's build: trails that follow their
// particles frame by frame, rise, die off, continue when an id is reused,
// interpolate to the build time and keep going from one build to the next.
#include <gtest/gtest.h>

#include <cmath>

#include "FireFixture.h"
#include "flames/FlameRandom.h"
#include "flames/ParticleFlameGenerator.h"
#include "host/memory_budget.h"
#include "host/particles.h"

namespace {

/// A particle system that follows a script: each life of an id starts at a
/// frame at a place and moves at a constant velocity until its last frame.
class ScriptedParticles : public GeomObject, public IParticleObject {
 public:
  // Lives of one id may abut but not overlap, because the first match in the list wins. Fractional
  // frames are allowed for `birth` and `death`.
  struct Life {
    int id;
    double birth, death;  ///< frames; alive in [birth, death)
    Point3 start, velocity;
    float size = 1;
  };
  std::vector<Life> lives;
  // Tests can change this to report another class; by default the system looks like the host's
  // emitter.
  Class_ID classId = PARTICLE_EMITTER_CLASS_ID;
  int renderBegins = 0, renderEnds = 0;

  Class_ID ClassID() override { return classId; }
  // The static_cast matters because this class has two bases: the caller gets the address of the
  // IParticleObject part, which a plain `this` turned into void* would not give.
  void* GetInterface(uint32_t id) override {
    return id == I_PARTICLEOBJ ? static_cast<IParticleObject*>(this) : nullptr;
  }
  // Returns the running count, which is nonzero from the first call on.
  int RenderBegin(TimeValue, unsigned long) override { return ++renderBegins; }
  int RenderEnd(TimeValue) override { return ++renderEnds; }

  // The half-open test makes a reused id unambiguous: with lives [-20, 6) and [6, 100) of id 0,
  // frame 6 belongs to the second one only. Null means the id is not alive at `t`.
  const Life* lifeAt(TimeValue t, int id) const {
    const double f = double(t) / GetTicksPerFrame();
    for (const Life& l : lives)
      if (l.id == id && f >= l.birth && f < l.death) return &l;
    return nullptr;
  }
  // For id -1 this is the number of id slots, the highest id plus one, not the number of lives: a
  // single life with id 7 gives 8, and two lives of id 0 give 1. An empty script gives 0.
  TimeValue ParticleLife(TimeValue t, int id) override {
    int count = 0;
    for (const Life& l : lives) count = std::max(count, l.id + 1);
    return id == -1 ? count : 0;
  }
  // Counts frames from the birth, fractions included, so a position between frames lies on the
  // straight path. A particle that is not alive reports the default point, so its age has to be
  // asked to tell it from one at the origin.
  Point3 ParticlePosition(TimeValue t, int id) override {
    const Life* l = lifeAt(t, id);
    return l ? l->start + l->velocity * float(double(t) / GetTicksPerFrame() - l->birth) : Point3();
  }
  float ParticleSize(TimeValue t, int id) override {
    const Life* l = lifeAt(t, id);
    return l ? l->size : 0;
  }
  // -1 marks an id that is not alive. When an id is reused the age falls: with lives [-20, 6) and
  // [6, 100) it is 25 frames (4000 ticks at 160 a frame) at frame 5 and 0 at frame 6.
  TimeValue ParticleAge(TimeValue t, int id) override {
    const Life* l = lifeAt(t, id);
    return l ? TimeValue(double(t) - l->birth * GetTicksPerFrame()) : -1;
  }
};

// Four segments and a length of 10 give five points per full trail and a rise of 10 / 5 = 2 per
// step, which `G` repeats. The distortion is off so that a test can compute each point by hand; a
// test that changes the length or segments in SetUp must change `G` too.
struct ParticleGeneratorTest : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    fire = addFire();
    fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
    fire->SetPBValue(PB_DISTORTION_SIZE, 0, 0.0f);
    fire->SetPBValue(PB_NUMBER_OF_SEGMENTS, 0, 4);
    fire->SetPBValue(PB_LENGTH, 0, 10.0f);
    tpf = GetTicksPerFrame();
  }
  /// A picked particle system of scripted particles.
  ScriptedParticles* scripted(std::vector<ScriptedParticles::Life> lives) {
    auto* p = new ScriptedParticles;
    p->lives = std::move(lives);
    pick(p, "Particles");
    return p;
  }
  // Adds a node to the fire's "emitters" list. A refusal is reported with the fire's reason but
  // does not stop the test, since EXPECT does not return.
  INode* pick(Object* obj, const char* name) {
    INode* node = ip->CreateObjectNode(obj, name);
    std::string why;
    EXPECT_TRUE(fire->PickNode("emitters", node, why)) << why;
    return node;
  }
  // Looks only at the first generator, so it suits tests with one picked node. `at` throws when
  // nothing was picked, and the cast is unchecked.
  ParticleFlameGenerator& generator() {
    return *static_cast<ParticleFlameGenerator*>(fire->generators().at(0));
  }
  /// Builds at `frame` as a render of that frame does (no invalidation).
  void buildAt(double frame) {
    // Rounds to whole ticks: frame 10.25 at 160 ticks a frame is tick 1640.
    const TimeValue t = TimeValue(std::lround(frame * tpf));
    fire->LoadFrameParams(t, 1);
    fire->Prepare(BUILD_RENDER);
  }
  // Both ends are included, and each frame is built in turn so that the generator can carry its
  // state from one to the next.
  void buildFrames(int first, int last) {
    for (int f = first; f <= last; ++f) buildAt(f);
  }
  /// Every point of every flame of the build, in order.
  std::vector<Point3> buildPoints() const {
    // The flames are flattened into one list, so comparing two results also compares the order of
    // the flames and the total number of points.
    std::vector<Point3> all;
    for (int k = 0; k < fire->flameRecordCount(); ++k)
      for (int j = 0; j < fire->flames()[k].pointCount; ++j) all.push_back(fire->flames()[k].points[j]);
    return all;
  }
  Fire* fire = nullptr;
  int tpf = 160;
  /// Each step rises by Length / (segments + 1) along the direction.
  const Point3 G{0, 0, 2};
};

// Compares each coordinate on its own; `what` and `d` only label a failure, `d` being the point's
// index in most calls.
void expectNear(const Point3& a, const Point3& b, const char* what, int d) {
  EXPECT_NEAR(a.x, b.x, 1e-3) << what << " " << d;
  EXPECT_NEAR(a.y, b.y, 1e-3) << what << " " << d;
  EXPECT_NEAR(a.z, b.z, 1e-3) << what << " " << d;
}

}  // namespace

// The script is empty: the generator is chosen from the object picked, before there is any
// particle to follow.
TEST_F(ParticleGeneratorTest, TheFactoryMakesOneForAParticleSystem) {
  scripted({});
  ASSERT_EQ(fire->generators().size(), 1u);
  EXPECT_EQ(fire->generators()[0]->kind(), GEN_PARTICLE);
  EXPECT_TRUE(fire->generators()[0]->isStatic());
}

TEST_F(ParticleGeneratorTest, AParticleMovingStraightUpLeavesATrailOfItsRisenPastPositions) {
  const Point3 start(1, 2, 0), v(0, 0, 3);
  // Born 100 frames before the first build, so the trail is already full at frame 0.
  scripted({{0, -100, 1000, start, v}});
  buildFrames(0, 10);
  auto pos = [&](int frame) { return start + v * float(frame + 100); };

  ASSERT_EQ(fire->flameRecordCount(), 1);
  const FlameRecord& r = fire->flames()[0];
  ASSERT_EQ(r.pointCount, 5);
  EXPECT_EQ(r.serial, 0);
  // Point d is where the particle was d frames ago, raised by d steps. The particle climbs 3 a
  // frame and its trail only 2, so from z = 330 at frame 10 the points go down: 330, 329, 328,
  // 327, 326.
  for (int d = 0; d < 5; ++d) expectNear(r.points[d], pos(10 - d) + G * float(d), "point", d);
  expectNear(r.startPos, pos(10), "base", 0);
  ASSERT_NE(r.liveIntervals, nullptr);
  EXPECT_EQ(r.liveIntervals->next, nullptr) << "one live interval";
  // The interval ends at the build time in units of 1000 ticks: frame 10 is 1600 ticks, or 1.6.
  EXPECT_FLOAT_EQ(r.liveIntervals->tEnd, float(10 * tpf) * 0.001f);
}

TEST_F(ParticleGeneratorTest, ALengthVariationScalesEachTrailsRiseByItsRandomFactor) {
  fire->SetPBValue(PB_LENGTH_VARIATION, 0, 50.0f);
  // The particle stands still at the origin, so the points show nothing but the scaled rise.
  scripted({{7, -100, 1000, Point3(), Point3()}});
  buildFrames(0, 6);
  // The trail's random numbers are seeded by the particle id, here 7, and the length factor is the
  // eighth draw. A new draw placed before it in the generator would change the look of existing
  // scenes and fail here.
  FlameRandom rng = FlameRandom::fromSeed(7);
  for (int i = 0; i < 7; ++i) rng.draw();
  // A variation of 50 percent becomes 0.5 here: a draw of 0.75 gives a factor of 1.25, and a draw
  // of 0.5 leaves the length as it is.
  const float scale = 1 + 0.5f * (2 * rng.draw() - 1);
  EXPECT_FLOAT_EQ(generator().trails()[0].lengthScale, scale);
  const FlameRecord& r = fire->flames()[0];
  for (int d = 0; d < 5; ++d) expectNear(r.points[d], G * scale * float(d), "point", d);
}

TEST_F(ParticleGeneratorTest, ADeadParticlesTrailCollapsesBelowRisesAboveAndIsDroppedAfterTheWindow) {
  // "Flammability" 1 and "Color shrink" 18 keep a trail 2 × 0.16 + 1 = 1.32
  // seconds (1320 ticks) after its last update.
  fire->SetPBValue(PB_FLAMMABILITY, 0, 1.0f);
  fire->SetPBValue(PB_COLOR_SHRINK, 0, 18.0f);
  const Point3 v(0, 1, 0);
  scripted({{0, -20, 6, Point3(), v}});  // last seen at frame 5
  auto pos = [&](int frame) { return v * float(frame + 20); };
  buildFrames(0, 7);
  const ParticleTrail& T = generator().trails().at(0);
  ASSERT_EQ(T.count, 5);
  // At frame 5 + k, the points below k stand for frames without the
  // particle: its last known position, not risen. The others rise on.
  for (int d = 0; d < 5; ++d) {
    // At frame 7 two frames have passed without the particle, so points 0 and 1 sit at its last
    // position, y = 25. Point 2 is that position raised by 4, point 3 is (0, 24, 6) and point 4 is
    // (0, 23, 8).
    const Point3 expected = d < 2 ? pos(5) : pos(7 - d) + G * float(d);
    expectNear(T.points[size_t(d)], expected, "point", d);
  }
  EXPECT_EQ(T.lastSeen, 5 * tpf);
  // Dropped at the first step more than 1320 ticks after its last update (800).
  const int lastKept = (800 + 1320) / tpf;
  buildFrames(8, lastKept);
  EXPECT_EQ(generator().trails().size(), 1u) << "frame " << lastKept;
  buildAt(lastKept + 1);
  EXPECT_TRUE(generator().trails().empty()) << "frame " << lastKept + 1;
  // Once the trail is gone, its flame leaves the build as well.
  EXPECT_EQ(fire->flameRecordCount(), 0);
}

TEST_F(ParticleGeneratorTest, AReusedIdContinuesTheOldTrailAsARetiredOneAndStartsAFreshTrail) {
  const Point3 a(0, 0, 0), b(50, 0, 0), v(0, 0, 1);
  // The second life starts at the very frame the first one ends, so no build sees the id as dead;
  // the generator has to notice the change by itself. The places are 50 apart, so a trail wrongly
  // joined across them would show.
  scripted({{0, -20, 6, a, v}, {0, 6, 100, b, v}});
  buildFrames(0, 5);
  // A copy, because the next build changes the trails.
  const std::vector<Point3> before = generator().trails().at(0).points;
  buildAt(6);
  const ParticleFlameGenerator& g = generator();
  ASSERT_EQ(g.trails().size(), 2u);
  // Live trails come first in the list and retired ones after them; only the first `liveCount`
  // entries still follow a particle.
  EXPECT_EQ(g.liveCount(), 1);
  const ParticleTrail& fresh = g.trails()[0];
  const ParticleTrail& retired = g.trails()[1];
  EXPECT_EQ(fresh.particleId, 0);
  EXPECT_EQ(fresh.count, 1);
  expectNear(fresh.points[0], b, "fresh", 0);
  EXPECT_EQ(fresh.birthTime, 6 * tpf);
  EXPECT_EQ(retired.particleId, 0);
  EXPECT_EQ(retired.lastSeen, 5 * tpf);
  // The retired trail took one more step: its base stays, the rest rises.
  expectNear(retired.points[0], before[0], "retired", 0);
  // Points move up one index per step: the old base at z = 25 becomes point 1 at z = 27, while
  // point 0 stays at 25.
  for (int d = 1; d < 5; ++d) expectNear(retired.points[size_t(d)], before[size_t(d - 1)] + G, "retired", d);
  // Both are flames of the build, with the id as serial and equal widths.
  ASSERT_EQ(fire->flameRecordCount(), 2);
  EXPECT_EQ(fire->flames()[0].serial, 0);
  EXPECT_EQ(fire->flames()[1].serial, 0);
  EXPECT_EQ(fire->flames()[0].startWidth, fire->flames()[1].startWidth);
}

TEST_F(ParticleGeneratorTest, FramesInOrderTakeOneStepEachAndGoingBackRestarts) {
  scripted({{0, -100, 1000, Point3(), Point3(0, 0, 3)}});
  buildAt(0);
  ParticleFlameGenerator& g = generator();
  // The first build has no state to continue from, so it counts as a restart and simulates the
  // frames leading up to it. The number of those steps is the reference for the checks below.
  const int64_t first = g.stepsSimulated();
  EXPECT_GT(first, 5) << "the first build simulates a whole window";
  for (int f = 1; f <= 10; ++f) {
    buildAt(f);
    EXPECT_EQ(g.stepsSimulated(), first + f) << "frame " << f;
  }
  EXPECT_EQ(g.restarts(), 1);
  const std::vector<Point3> inOrder = buildPoints();

  buildAt(9);
  EXPECT_EQ(g.restarts(), 2) << "frame 9 after frame 10";
  EXPECT_EQ(g.simTime(), 9 * tpf);
  // The total was `first` + 10 after frame 10, so whatever exceeds that was spent on the restart
  // for frame 9.
  EXPECT_EQ(g.stepsSimulated() - first - 10, first) << "a whole window again";
  buildAt(10);
  // One step on from the restarted frame 9 must give exactly the points that the unbroken run
  // gave, hence no tolerance.
  EXPECT_EQ(buildPoints(), inOrder);
}

TEST_F(ParticleGeneratorTest, ChangingTheFireOrTheSegmentsRestarts) {
  scripted({{0, -100, 1000, Point3(), Point3(0, 0, 3)}});
  buildFrames(0, 3);
  ParticleFlameGenerator& g = generator();
  EXPECT_EQ(g.restarts(), 1);
  fire->Invalidate();
  buildAt(4);
  EXPECT_EQ(g.restarts(), 2) << "after an invalidation";
  // No call to Invalidate here: the generator itself must see that its trails have the wrong
  // number of points. Six segments make seven points.
  fire->SetPBValue(PB_NUMBER_OF_SEGMENTS, 0, 6);
  buildAt(5);
  EXPECT_EQ(g.restarts(), 3) << "with other segments";
  EXPECT_EQ(fire->flames()[0].pointCount, 7);
}

TEST_F(ParticleGeneratorTest, WidthsAreProportionalToTheParticleSize) {
  fire->SetPBValue(PB_START_FLAME_WIDTH, 0, 4.0f);
  fire->SetPBValue(PB_END_FLAME_WIDTH, 0, 2.0f);
  // Sizes 1 and 3 with the start width 4 and end width 2 give 4 and 2 for the first flame, 12 and
  // 6 for the second.
  auto* p = scripted({{0, -10, 100, Point3(), Point3(), 1}, {1, -10, 100, Point3(9, 0, 0), Point3(), 3}});
  buildAt(0);
  ASSERT_EQ(fire->flameRecordCount(), 2);
  EXPECT_FLOAT_EQ(fire->flames()[0].startWidth, 4);
  EXPECT_FLOAT_EQ(fire->flames()[0].endWidth, 2);
  EXPECT_FLOAT_EQ(fire->flames()[1].startWidth, 12);
  EXPECT_FLOAT_EQ(fire->flames()[1].endWidth, 6);
  // The size of the last update counts.
  p->lives[1].size = 0.5f;
  buildAt(1);
  EXPECT_FLOAT_EQ(fire->flames()[1].startWidth, 2);
}

TEST_F(ParticleGeneratorTest, ABuildBetweenFramesInterpolatesEveryPointLinearly) {
  // The second particle is born at frame -3, long enough before frame 10 for a full trail, so both
  // builds have the same number of points and can be paired by index.
  scripted({{0, -100, 1000, Point3(), Point3(1, 0, 3)}, {1, -3, 1000, Point3(5, 5, 5), Point3(0, 2, 0)}});
  buildFrames(0, 10);
  const std::vector<Point3> at10 = buildPoints();
  buildAt(11);
  const std::vector<Point3> at11 = buildPoints();
  ASSERT_EQ(at10.size(), at11.size());
  for (const double fraction : {0.25, 0.5}) {
    buildAt(10 + fraction);  // earlier than frame 11: a restart, as a frame built alone
    const std::vector<Point3> between = buildPoints();
    ASSERT_EQ(between.size(), at10.size());
    // For example, the first particle's base is at x = 110 at frame 10 and 111 at frame 11, so the
    // build at 10.25 must have it at 110.25.
    for (size_t i = 0; i < between.size(); ++i)
      expectNear(between[i], at10[i] * float(1 - fraction) + at11[i] * float(fraction), "point", int(i));
  }
}

TEST_F(ParticleGeneratorTest, AViewportBuildTellsTheSystemThatARenderBeginsAndEnds) {
  auto* p = scripted({{0, -10, 100, Point3(), Point3()}});
  buildAt(0);
  EXPECT_EQ(p->renderBegins, 0) << "a render build";
  fire->Invalidate();
  fire->LoadFrameParams(0, 1);
  fire->Prepare(BUILD_VIEWPORT);
  // Exactly one call of each: a begin without its end would leave the particle system in its
  // render state.
  EXPECT_EQ(p->renderBegins, 1);
  EXPECT_EQ(p->renderEnds, 1);
}

TEST_F(ParticleGeneratorTest, AFrameBuiltAloneEqualsTheFrameBuiltAfterTheOnesBefore) {
  // The host's emitter: spread, speeds, lives, gravity, reused ids, distortion.
  auto* e = new ParticleEmitter;
  IParamBlock* pb = e->GetParamBlock();
  pb->SetValue(ParticleEmitter::BIRTH_RATE, 0, 3.0f);
  pb->SetValue(ParticleEmitter::EMIT_START, 0, -20.0f);
  pb->SetValue(ParticleEmitter::EMIT_STOP, 0, 40.0f);
  pb->SetValue(ParticleEmitter::LIFE, 0, 12.0f);
  pb->SetValue(ParticleEmitter::LIFE_VARIATION, 0, 6.0f);
  pb->SetValue(ParticleEmitter::SPEED, 0, 2.0f);
  pb->SetValue(ParticleEmitter::SPREAD, 0, 40.0f);
  pb->SetValue(ParticleEmitter::RADIUS, 0, 5.0f);
  pb->SetValue(ParticleEmitter::GRAVITY, 0, 0.05f);
  pb->SetValue(ParticleEmitter::IDS, 0, 25);
  pick(e, "Emitter");
  // The fixture turns distortion off; here it is on, so that its contribution is also shown not to
  // depend on which frames were built earlier.
  fire->SetPBValue(PB_DISTORTION_SIZE, 0, 5.0f);
  fire->SetPBValue(PB_LENGTH_VARIATION, 0, 30.0f);
  fire->SetPBValue(PB_NUMBER_OF_SEGMENTS, 0, 8);

  const int N = 30;
  buildFrames(0, N);
  const std::vector<Point3> inOrder = buildPoints();
  std::vector<float> widths;
  for (int k = 0; k < fire->flameRecordCount(); ++k) widths.push_back(fire->flames()[k].startWidth);
  // Guards the test itself: without retired trails the comparison would not cover reused ids.
  ASSERT_GT(generator().trails().size(), size_t(generator().liveCount())) << "some trails are retired";

  // Throws away the carried state, so frame 30 is simulated from scratch; the restart count of 2
  // below confirms it.
  fire->Invalidate();
  buildAt(N);
  EXPECT_EQ(generator().restarts(), 2);
  EXPECT_EQ(buildPoints(), inOrder) << "bit for bit";
  std::vector<float> aloneWidths;
  for (int k = 0; k < fire->flameRecordCount(); ++k) aloneWidths.push_back(fire->flames()[k].startWidth);
  EXPECT_EQ(aloneWidths, widths);
}

TEST_F(ParticleGeneratorTest, MeshParticlesGiveTheSameTrailsAsTheEmitterThroughTheirFaces) {
  auto setUp = [](ParticleEmitter* e) {
    IParamBlock* pb = e->GetParamBlock();
    pb->SetValue(ParticleEmitter::BIRTH_RATE, 0, 2.0f);
    pb->SetValue(ParticleEmitter::EMIT_START, 0, -10.0f);
    pb->SetValue(ParticleEmitter::LIFE, 0, 8.0f);
    pb->SetValue(ParticleEmitter::SPEED, 0, 1.5f);
    pb->SetValue(ParticleEmitter::SPREAD, 0, 30.0f);
    pb->SetValue(ParticleEmitter::IDS, 0, 6);
  };
  auto* direct = new ParticleEmitter;
  setUp(direct);
  pick(direct, "Direct");
  buildFrames(0, 12);
  // A copy, taken before NewScene replaces the scene that the fire and its generator belong to.
  const std::vector<ParticleTrail> expected = generator().trails();
  ASSERT_FALSE(expected.empty());

  // The settings made in SetUp went with the old fire, so the same ones are repeated; a difference
  // between the two fires would make the trails differ for reasons unrelated to the mesh.
  ip->NewScene();
  fire = addFire();
  fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
  fire->SetPBValue(PB_DISTORTION_SIZE, 0, 0.0f);
  fire->SetPBValue(PB_NUMBER_OF_SEGMENTS, 0, 4);
  fire->SetPBValue(PB_LENGTH, 0, 10.0f);
  auto* mesh = new MeshParticles;
  setUp(mesh);
  pick(mesh, "Mesh");
  buildFrames(0, 12);
  const std::vector<ParticleTrail>& trails = generator().trails();
  ASSERT_EQ(trails.size(), expected.size());
  for (size_t k = 0; k < trails.size(); ++k) {
    EXPECT_EQ(trails[k].particleId, expected[k].particleId) << k;
    // Compared exactly: positions recovered from the faces must match the emitter's own without
    // any rounding error.
    EXPECT_EQ(trails[k].points, expected[k].points) << k;
    EXPECT_EQ(trails[k].birthTime, expected[k].birthTime) << k;
  }
}

TEST_F(ParticleGeneratorTest, TrailsPastTheMemoryBudgetAreRefusedWithTheSegmentCount) {
  // One trail would need 20000001 points; at three floats each that is about 240 MB, well past the
  // 64 MiB limit set below.
  fire->SetPBValue(PB_NUMBER_OF_SEGMENTS, 0, 20000000);
  scripted({{0, -10, 100, Point3(), Point3()}});
  // Drops a refusal left by earlier work, so the one read after the build can only come from it.
  GetMemoryBudget()->TakeRefusal();
  GetMemoryBudget()->SetLimit(64 << 20);
  buildAt(0);
  // Lifted before the first assertion, because a failing ASSERT returns at once and would leave
  // the limit in force for later tests.
  GetMemoryBudget()->SetLimit(0);
  const auto refusal = GetMemoryBudget()->TakeRefusal();
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->find("'Number of segments' 20000000"), std::string::npos) << *refusal;
  EXPECT_NE(refusal->find("'Particles'"), std::string::npos) << *refusal;
  EXPECT_EQ(fire->flameRecordCount(), 0);
  EXPECT_TRUE(generator().trails().empty());
  // The refusal stops the build as an emitter's does: nothing is published
  // and the next frame tries again.
  EXPECT_TRUE(generator().refused);
  EXPECT_FALSE(fire->hasBuild());
  EXPECT_EQ(fire->builtTime(), FIRE_NEVER_BUILT);

  // The same frame builds once the trail fits again, with no Invalidate in between, which shows
  // that the refusal did not mark the frame as done.
  fire->SetPBValue(PB_NUMBER_OF_SEGMENTS, 0, 4);
  buildAt(0);
  EXPECT_FALSE(GetMemoryBudget()->TakeRefusal());
  EXPECT_FALSE(generator().refused);
  EXPECT_TRUE(fire->hasBuild());
  EXPECT_EQ(fire->flameRecordCount(), 1);
}
