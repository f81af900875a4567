// The emitter flame generator driven by the Fire's build: point counts,
// growth along the flame direction, following the emitter, clipping,
// the randomised fractal offsets, distortion, and bit-identical builds on
// any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "FireFixture.h"
#include "flames/EmitterFlameGenerator.h"
#include "host/primitives.h"
#include "host/spacewarps.h"
#include "host/texmap.h"
#include "render/FlameSegment.h"
#include "host/transform_control.h"
#include "texmap/IgnirexTexMap.h"

namespace {

struct EmitterGeneratorTest : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    fire = addFire();
    set(PB_SHOW_PROGRESS_WINDOW, 0);
    // Without births and deaths every flame lives through the whole history.
    set(PB_SPAWN_RATE, 0.0f);
    set(PB_KILL_RATE, 0.0f);
  }
  void set(int id, float v) { fire->SetPBValue(id, 0, v); }
  void set(int id, int v) { fire->SetPBValue(id, 0, v); }
  void set(int id, const Point3& v) { fire->SetPBValue(id, 0, v); }

  /// Flames that follow only the flame direction: no forces, no initial
  /// speed, no surface search, no distortion.
  void straightGrowth(const Point3& direction) {
    set(PB_DIRECTION, direction);
    set(PB_LENGTH, 100.0f);
    set(PB_NUMBER_OF_SEGMENTS, 10);
    set(PB_LENGTH_VARIATION, 0.0f);
    set(PB_INITIAL_SPEED, 0.0f);
    set(PB_CLIP_AGAINST_EMITTER, 0);
    set(PB_CLOSE_TO_EMITTER, 0.0f);
    set(PB_FLAME_ATTRACTION_STRENGTH, 0.0f);
    set(PB_DISTORTION_SIZE, 0.0f);
  }
  INode* plane(float size = 100, const char* name = "Plane") {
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
  /// Moves the node along +X by 10 units per frame.
  static void slide(INode* node) {
    TransformController* c = node->GetTMController();
    c->SetInterpolation(KeyInterp::Linear);
    c->SetKey(TransformController::POSITION, 0, Point3(0, 0, 0));
    c->SetKey(TransformController::POSITION, 100 * GetTicksPerFrame(), Point3(1000, 0, 0));
  }
  void build(TimeValue t = 0) {
    fire->Invalidate();
    fire->LoadFrameParams(t, 1);
    fire->Prepare(BUILD_RENDER);
  }
  /// The records that grew in pass 1 (those with a live interval).
  std::vector<const FlameRecord*> grown() const {
    std::vector<const FlameRecord*> out;
    for (int k = 0; k < fire->flameRecordCount(); ++k)
      if (fire->flames()[k].liveIntervals) out.push_back(&fire->flames()[k]);
    return out;
  }
  Fire* fire = nullptr;
};

}  // namespace

TEST_F(EmitterGeneratorTest, SegmentsGivePointCountsOfAtLeastTwo) {
  pick(plane());
  struct Case {
    int segments, points;
  };
  for (Case c : {Case{0, 2}, Case{1, 2}, Case{2, 3}, Case{15, 16}}) {
    set(PB_NUMBER_OF_SEGMENTS, c.segments);
    build();
    ASSERT_GT(fire->flameRecordCount(), 0);
    for (int k = 0; k < fire->flameRecordCount(); ++k)
      ASSERT_EQ(fire->flames()[k].pointCount, c.points) << "segments " << c.segments;
  }
}

// Point k lies 10 × k above its base: Length 100 over 10 segments. A zero
// direction grows along +Z.
// An emitter with no area has nothing to emit from: no flames for it,
// whatever "Per emitter" says, and the others keep theirs.
TEST_F(EmitterGeneratorTest, AnEmitterWithoutAreaGetsNoFlames) {
  EmitterFlameGenerator* flat = pick(plane(0, "Flat"));
  EmitterFlameGenerator* real = pick(plane(100, "Real"));
  set(PB_NUMBER_OF_FLAMES, 100);
  for (int perEmitter : {0, 1}) {
    set(PB_PER_EMITTER, perEmitter);
    build();
    EXPECT_EQ(flat->endIndex - flat->firstIndex, 0) << "per emitter " << perEmitter;
    EXPECT_EQ(real->endIndex - real->firstIndex, 100) << "per emitter " << perEmitter;
    EXPECT_EQ(fire->flameRecordCount(), 100);
  }
}

TEST_F(EmitterGeneratorTest, FlamesGrowStraightAlongTheDirection) {
  pick(plane());
  for (Point3 direction : {Point3(0, 0, 1), Point3(0, 0, 0), Point3(0, 0, 7)}) {
    SCOPED_TRACE(direction.z);
    straightGrowth(direction);
    build();
    auto flames = grown();
    ASSERT_FALSE(flames.empty());
    for (const FlameRecord* r : flames) {
      ASSERT_EQ(r->pointCount, 11);
      for (int k = 0; k < r->pointCount; ++k)
        ASSERT_EQ(r->points[k], r->startPos + Point3(0.0f, 0.0f, 10.0f * float(k))) << "point " << k;
    }
  }
}

// Point k + 1 lies (k + 1) segment lengths along the direction of point k's
// time: an animated "Length" stretches the older part of a flame.
TEST_F(EmitterGeneratorTest, PointsFollowTheLengthOfTheirOwnTime) {
  pick(plane());
  straightGrowth(Point3(0, 0, 1));
  const TimeValue t = 30 * GetTicksPerFrame();
  SetAnimateOn(true);
  fire->SetPBValue(PB_LENGTH, t, 100.0f);
  fire->SetPBValue(PB_LENGTH, t - 2400, 300.0f);  // "Follow movement" back
  SetAnimateOn(false);
  build(t);
  auto flames = grown();
  ASSERT_FALSE(flames.empty());
  for (const FlameRecord* r : flames)
    for (int k = 0; k + 1 < r->pointCount; ++k) {
      Interval valid = FOREVER;
      float length = 0;
      fire->GetPBValue(PB_LENGTH, t - 240 * k, length, valid);
      ASSERT_NEAR(r->points[k + 1].z - r->startPos.z, float(k + 1) * length / 10, 1e-3f) << "point " << k + 1;
    }
  EXPECT_GT(flames[0]->points[10].z - flames[0]->startPos.z, 250) << "the tip belongs to the longer flame of its time";
}

TEST_F(EmitterGeneratorTest, DistortionSizeZeroAddsNothingWhateverTheStrength) {
  pick(plane());
  straightGrowth(Point3(0, 0, 1));
  set(PB_DISTORTION_STRENGTH, 500.0f);
  build();
  for (const FlameRecord* r : grown())
    for (int k = 0; k < r->pointCount; ++k) ASSERT_EQ(r->points[k], r->startPos + Point3(0.0f, 0.0f, 10.0f * float(k)));

  set(PB_DISTORTION_SIZE, 5.0f);
  build();
  int moved = 0;
  for (const FlameRecord* r : grown()) {
    EXPECT_EQ(r->points[0], r->startPos) << "the base never moves";
    moved += !(r->points[r->pointCount - 1] == r->startPos + Point3(0, 0, 100));
  }
  EXPECT_GT(moved, 0) << "with a size the distortion shakes the tips";
}

// With "Follow movement" 0 every point stands for the build time: a moving
// emitter leaves no trail, traced or not.
TEST_F(EmitterGeneratorTest, FollowMovementZeroMeansNoTrail) {
  INode* node = plane();
  slide(node);
  pick(node);
  straightGrowth(Point3(0, 0, 1));
  const TimeValue t = 50 * GetTicksPerFrame();
  for (int trace : {0, 1}) {
    SCOPED_TRACE(trace);
    set(PB_TRACE_EMITTER, trace);
    set(PB_FOLLOW_MOVEMENT, 0);
    build(t);
    for (const FlameRecord* r : grown())
      for (int k = 0; k < r->pointCount; ++k)
        ASSERT_EQ(r->points[k], r->startPos + Point3(0.0f, 0.0f, 10.0f * float(k))) << "point " << k;

    set(PB_FOLLOW_MOVEMENT, 2400);
    build(t);
    auto flames = grown();
    ASSERT_FALSE(flames.empty());
    EXPECT_LT(flames[0]->points[10].x, flames[0]->startPos.x - 1) << "the tip trails behind";
  }
}

// With a very strong follow the points lie on the path the birth point
// travelled: 10 units per frame, "Follow movement" 2400 ticks = 15 frames
// spread over 10 segments.
TEST_F(EmitterGeneratorTest, StrongFollowLaysTheFlameOnTheBirthPointsPath) {
  INode* node = plane();
  slide(node);
  pick(node);
  straightGrowth(Point3(0, 0, 1));
  set(PB_FOLLOW_STRENGTH, 1e7f);
  const TimeValue t = 50 * GetTicksPerFrame();
  for (int trace : {0, 1}) {
    SCOPED_TRACE(trace);
    set(PB_TRACE_EMITTER, trace);
    build(t);
    auto flames = grown();
    ASSERT_FALSE(flames.empty());
    for (const FlameRecord* r : flames)
      for (int k = 0; k < r->pointCount; ++k) {
        const Point3 expected = r->startPos - Point3(15.0f * float(k), 0.0f, 0.0f);
        ASSERT_NEAR((r->points[k] - expected).Length(), 0, 1e-2f) << "point " << k;
      }
  }
}

// Clipping on and a direction into the emitter: every step that would end
// below the plane is replaced by its part along the plane.
TEST_F(EmitterGeneratorTest, ClippingSlidesFlamesAlongTheSurface) {
  pick(plane(1000));
  straightGrowth(Point3(1, 0, -1));
  set(PB_CLIP_AGAINST_EMITTER, 1);
  build();
  int checked = 0;
  for (const FlameRecord* r : grown()) {
    if (r->startPos.x > 400) continue;  // would slide off the plane's edge
    ++checked;
    for (int k = 1; k < r->pointCount; ++k) {
      ASSERT_NEAR(r->points[k].z, 0, 1e-3f) << "point " << k;
      ASSERT_GT(r->points[k].x, r->points[k - 1].x + 1);
    }
  }
  EXPECT_GT(checked, 0);

  set(PB_CLIP_AGAINST_EMITTER, 0);
  build();
  for (const FlameRecord* r : grown()) EXPECT_LT(r->points[10].z, -50) << "unclipped it sinks";
}

// Pass 1 leaves points on a closed emitter's surface where the flame
// direction leads into it; the distortion of pass 2 then pushes some of them
// inward, and the clip must stop every such step at the surface: no point
// ends inside, whichever way the clip finds the surface.
TEST_F(EmitterGeneratorTest, NoPointEndsInsideAClosedEmitter) {
  auto* box = new BoxObject;
  const float side = 40;
  box->GetParamBlock()->SetValue(BoxObject::LENGTH, 0, side);
  box->GetParamBlock()->SetValue(BoxObject::WIDTH, 0, side);
  box->GetParamBlock()->SetValue(BoxObject::HEIGHT, 0, side);
  pick(ip->CreateObjectNode(box, "Box"));
  set(PB_NUMBER_OF_FLAMES, 300);
  set(PB_LENGTH, 60.0f);
  set(PB_CLIP_AGAINST_EMITTER, 1);
  set(PB_DISTORTION_STRENGTH, 30.0f);
  set(PB_DISTORTION_SIZE, 4.0f);
  auto depthInside = [&](const Point3& p) {
    const float h = side / 2;
    return std::min({h - std::fabs(p.x), h - std::fabs(p.y), p.z, side - p.z});
  };
  for (const Point3& direction : {Point3(0.3f, 0.2f, -1), Point3(1, 0, -0.2f)})
    for (int usePass1 : {0, 1}) {
      SCOPED_TRACE(usePass1 ? "with pass 1 data" : "with the emitter's ray test");
      SCOPED_TRACE(direction.x);
      set(PB_DIRECTION, direction);
      set(PB_USE_PASS_1_DATA, usePass1);
      build();
      int points = 0, inside = 0;
      for (const FlameRecord* r : grown())
        for (int k = 1; k < r->pointCount; ++k, ++points)
          if (depthInside(r->points[k]) > 1e-3f) ++inside;
      EXPECT_GT(points, 1000);
      EXPECT_EQ(inside, 0) << "of " << points << " points";
    }
}

TEST_F(EmitterGeneratorTest, RandomizeSeparatesTwoGeneratorsLookupPoints) {
  EmitterFlameGenerator* a = pick(plane(100, "A"));
  EmitterFlameGenerator* b = pick(plane(100, "B"));
  ASSERT_NE(a->seed, b->seed);
  for (int randomize : {0, 1}) {
    SCOPED_TRACE(randomize);
    set(PB_RANDOMIZE, randomize);
    build();
    ASSERT_EQ(a->endIndex - a->firstIndex, b->endIndex - b->firstIndex);
    for (int j = 0; j < a->endIndex - a->firstIndex; ++j) {
      const FlameRecord& ra = fire->flames()[a->firstIndex + j];
      const FlameRecord& rb = fire->flames()[b->firstIndex + j];
      ASSERT_EQ(ra.serial, rb.serial);
      ASSERT_EQ(ra.emitPoint, rb.emitPoint) << "equal serials are born at equal points";
      ASSERT_EQ(ra.noisePos, ra.emitPoint + a->randomOffset());
      ASSERT_EQ(rb.noisePos, rb.emitPoint + b->randomOffset());
      if (randomize) ASSERT_NE(ra.noisePos, rb.noisePos);
      else ASSERT_EQ(ra.noisePos, rb.noisePos);
    }
  }
}

// Everything on: distortion, attraction, clipping against the emitter and a
// deflector, a moving emitter, and a gravity and a wave on the flame shape
// node. The points are the same bit for bit on 1, 2 and 16 threads.
TEST_F(EmitterGeneratorTest, ThreadCountsBuildBitIdenticalFlames) {
  INode* emitter = ip->CreateObjectNode(new SphereObject, "Sphere");
  slide(emitter);
  pick(emitter);
  INode* box = ip->CreateObjectNode(new BoxObject, "Box");
  box->SetNodeTM(0, TransMatrix(Point3(300, 0, 40)));
  std::string why;
  ASSERT_TRUE(fire->PickNode("deflectors", box, why)) << why;
  INode* shape = ip->CreateObjectNode(new PlaneObject, "Shape node");
  fire->MakeRefByID(FOREVER, FIRE_REF_SHAPE_NODE, shape);
  for (WSMObject* w : {static_cast<WSMObject*>(new GravityObject), static_cast<WSMObject*>(new WaveObject)}) {
    INode* warpNode = ip->CreateObjectNode(w);
    ASSERT_TRUE(shape->BindSpaceWarp(warpNode, w->CreateWSMMod(warpNode)));
  }
  set(PB_NUMBER_OF_FLAMES, 300);
  set(PB_SPAWN_RATE, 5.0f);
  set(PB_KILL_RATE, 5.0f);

  const TimeValue t = 30 * GetTicksPerFrame();
  std::vector<std::vector<Point3>> reference;
  for (int threads : {1, 2, 16, 100000, 1}) {  // any count a command line gives
    SCOPED_TRACE(threads);
    fire->setThreadCount(threads);
    build(t);
    ASSERT_GT(fire->flameRecordCount(), 0);
    std::vector<std::vector<Point3>> points;
    for (int k = 0; k < fire->flameRecordCount(); ++k) {
      const FlameRecord& r = fire->flames()[k];
      points.emplace_back(r.points, r.points + r.pointCount);
    }
    if (reference.empty()) {
      reference = points;
      continue;
    }
    ASSERT_EQ(points.size(), reference.size());
    for (size_t k = 0; k < points.size(); ++k) {
      ASSERT_EQ(points[k].size(), reference[k].size());
      ASSERT_EQ(std::memcmp(points[k].data(), reference[k].data(), points[k].size() * sizeof(Point3)), 0)
          << "flame " << k;
    }
  }
}

namespace {
// Mono 1 where the point's x is above 0, else 0; counts its updates.
class HalfPlaneMap : public Texmap {
 public:
  Class_ID ClassID() override { return Class_ID(0x7E57, 0x4841); }
  void Update(TimeValue t, Interval& valid) override { updates.push_back(t); }
  AColor EvalColor(ShadeContext& sc) override {
    const float v = sc.PObj().x > 0 ? 1.0f : 0.0f;
    return AColor(v, v, v);
  }
  std::vector<TimeValue> updates;
};
}  // namespace

// The fire's texture map is read at each flame's birth point in the
// emitter's own space, once per point time: where it is 0 at every point
// time, the flame stays dead and shows nowhere.
TEST_F(EmitterGeneratorTest, TheTextureMapDecidesWhereFlamesAreBorn) {
  straightGrowth(Point3(0, 0, 1));
  set(PB_NUMBER_OF_FLAMES, 200);
  INode* emitter = plane(100);
  emitter->GetTMController()->SetPosition(0, Point3(500, 0, 0));  // world x is 450 to 550
  pick(emitter);
  build();
  for (const FlameRecord* r : grown())
    for (int d = 0; d < r->pointCount; ++d) ASSERT_EQ(r->mapValue[d], 1.0f) << "no map: every value is 1";

  auto* map = new HalfPlaneMap;
  fire->SetSubTexmap(0, map);
  EXPECT_EQ(fire->texmap(), map);
  EXPECT_EQ(fire->GetSubTexmapSlotName(0), "texture map");
  build();
  EXPECT_EQ(map->updates.size(), size_t(11)) << "one update per point time";
  int born = 0, unborn = 0;
  for (int k = 0; k < fire->flameRecordCount(); ++k) {
    const FlameRecord& r = fire->flames()[k];
    const bool inside = r.emitPoint.x > 0;
    for (int d = 0; d < r.pointCount; ++d) ASSERT_EQ(r.mapValue[d], inside ? 1.0f : 0.0f) << "flame " << k;
    EXPECT_EQ(r.dead != 0, !inside) << "flame " << k;
    (inside ? born : unborn)++;
  }
  EXPECT_GT(born, 50);
  EXPECT_GT(unborn, 50);
  // Only the flames born where the map is 1 are cut into segments to render.
  fire->LoadFrameParams(0, 1);
  std::vector<FlameSegment> segments;
  buildSegments(fire->instances(), fire->instanceCount(), fire->instancePointTotal(), fire->frameParams(), segments);
  ASSERT_FALSE(segments.empty());
  for (const FlameSegment& s : segments) ASSERT_GT(s.record->emitPoint.x, 0.0f);
}

// The fractal map's value at the birth point, as the map itself gives it.
TEST_F(EmitterGeneratorTest, TheFractalMapsMonoIsEachPointsMapValue) {
  straightGrowth(Point3(0, 0, 1));
  set(PB_NUMBER_OF_FLAMES, 20);
  INode* emitter = plane(2);
  emitter->GetTMController()->SetPosition(0, Point3(500, 0, 0));
  EmitterFlameGenerator* gen = pick(emitter);
  auto* map = static_cast<FractalTexmap*>(CreateFractalTexmap(false));
  fire->SetSubTexmap(0, map);
  build();
  ASSERT_GT(fire->flameRecordCount(), 0);
  Interval valid = FOREVER;
  map->Update(0, valid);  // the build time, point 0's
  float lowest = 1e30f, highest = -1e30f;
  // The birth point, traced to world space and back into the emitter's.
  const Matrix3 toObject = Inverse(emitter->GetObjTMBeforeWSM(0));
  for (int k = 0; k < fire->flameRecordCount(); ++k) {
    FlameRecord& r = fire->flames()[k];
    FlameShadeContext at;
    at.point = gen->tracePosition(r, r.emitPoint, 0) * toObject;
    at.node = emitter;
    EXPECT_FLOAT_EQ(r.mapValue[0], map->EvalMono(at)) << "flame " << k;
    lowest = std::min(lowest, r.mapValue[0]);
    highest = std::max(highest, r.mapValue[0]);
  }
  EXPECT_LT(lowest, highest) << "the pattern varies across the emitter";
}
