// The march through the flames: documented cases on one straight flame.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "FireFixture.h"
#include "color/ColorField.h"
#include "color/Noise.h"
#include "render/FlameSegment.h"
#include "render/March.h"
#include "render/RayCasters.h"

namespace {
// Every segment is a candidate: the plainest hit list.
class AllHits : public SegmentHits {
 public:
  AllHits(const std::vector<FlameSegment>& segments, int instances, Point3 o, Point3 d) {
    for (const FlameSegment& s : segments) hits.push_back({&s, 0, 0, 0});
    count = int(hits.size());
    perInstance.assign(size_t(instances), {0, 0, 0, 0});
    origin = o;
    dir = d;
    collect();
  }
  void release() override {}
};

// One straight flame of 11 points up the z axis from the origin, alive for
// the whole history.
struct OneFlame : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    field = std::make_unique<cColorField>(false);
    field->evaluate(0, 1);
    for (int i = 0; i < 4; ++i) p.palettes[i] = field->palette(i);
    p.time = 0;
    p.timeSec = 0;
    p.historySpan = 2.4f;
    p.colorShrink = 80.0f / 18;
    p.colorPhase = 200;
    for (int j = 0; j < n; ++j) {
      points[j] = Point3(0.0f, 0.0f, float(j));
      alpha[j] = 1;
      mapValue[j] = 1;
      normals[j] = Point3(1, 0, 0);
      surface[j] = Point3();
    }
    live = {5, -100, 0, nullptr};
    rec.points = points;
    rec.alpha = alpha;
    rec.mapValue = mapValue;
    rec.surfaceNormal = normals;
    rec.surfacePoint = surface;
    rec.pointCount = n;
    rec.startWidth = 4;
    rec.endWidth = 2;
    rec.liveIntervals = &live;
    rec.noisePos = Point3(1, 2, 3);
    instance = {&rec, &live};
  }
  void TearDown() override {
    field.reset();
    FireFixture::TearDown();
  }
  MarchResult march(Point3 origin, Point3 dir, bool depth = false, MarchTrace* trace = nullptr) {
    segments.clear();
    buildSegments(&instance, 1, n, p, segments);
    AllHits hits(segments, 1, origin, dir);
    MarchResult m;
    marchFire(p, hits, noise, depth, m, trace);
    return m;
  }
  static constexpr int n = 11;
  Point3 points[n], normals[n], surface[n];
  float alpha[n], mapValue[n];
  LiveInterval live;
  FlameRecord rec{};
  FlameInstance instance;
  FireFrameParams p;
  std::unique_ptr<cColorField> field;
  cNoise noise;
  std::vector<FlameSegment> segments;
};

bool lighter(const Color& a, const Color& b) { return a.r + a.g + a.b > b.r + b.g + b.b; }
}  // namespace

// A horizontal ray through the flame near its base, from x = -20 to x = 20.
TEST_F(OneFlame, RayThroughTheFlameAddsLightAndAbsorbs) {
  MarchResult m = march(Point3(-20, 0, 1), Point3(40, 0, 0));
  EXPECT_GT(m.color.r, 0.0f);
  EXPECT_LT(m.trans.r, 1.0f);
  EXPECT_GE(m.trans.r, 0.0f);
}

TEST_F(OneFlame, RayBesideTheFlameLeavesEverything) {
  MarchResult m = march(Point3(-20, 10, 1), Point3(40, 0, 0));
  EXPECT_EQ(m.color, Color(0, 0, 0));
  EXPECT_EQ(m.trans, Color(1, 1, 1));
}

TEST_F(OneFlame, BrightnessScalesTheEmissionAndDensityTheAbsorption) {
  p.density = 0;
  MarchResult base = march(Point3(-20, 0, 1), Point3(40, 0, 0));
  EXPECT_EQ(base.trans, Color(1, 1, 1)) << "no density, no absorption";
  p.brightness *= 2;
  MarchResult twice = march(Point3(-20, 0, 1), Point3(40, 0, 0));
  EXPECT_TRUE(lighter(twice.color, base.color));
  p.brightness = 0;
  p.density = 0.1f;
  MarchResult dark = march(Point3(-20, 0, 1), Point3(40, 0, 0));
  EXPECT_EQ(dark.color, Color(0, 0, 0));
  EXPECT_LT(dark.trans.r, 1.0f);
}

// Points beyond "Fade end" weigh nothing: a ray through the upper half of a
// flame that fades out at its middle finds no fire.
TEST_F(OneFlame, BeyondFadeEndNothingShows) {
  p.fadeStart = 0.3f;
  p.fadeEnd = 0.5f;
  p.fadeScale = 1 / 0.2f;
  MarchResult m = march(Point3(-20, 0, 8), Point3(40, 0, 0));
  EXPECT_EQ(m.color, Color(0, 0, 0));
  EXPECT_EQ(m.trans, Color(1, 1, 1));
  MarchResult low = march(Point3(-20, 0, 1), Point3(40, 0, 0));
  EXPECT_GT(low.color.r, 0.0f);
}

// A flame whose points are older than its live interval contributes nothing there.
TEST_F(OneFlame, PointsOlderThanTheFlameContributeNothing) {
  live.tStart = -0.5f;  // born half a second ago: only the lowest part exists
  MarchResult top = march(Point3(-20, 0, 9), Point3(40, 0, 0));
  EXPECT_EQ(top.color, Color(0, 0, 0));
}

TEST_F(OneFlame, MoreSmoothStepsRefineWithoutChangingTheWhole) {
  p.smoothSteps = 1;
  p.invSmoothSteps = 1;
  MarchResult coarse = march(Point3(-20, 0, 1), Point3(40, 0, 0));
  p.smoothSteps = 8;
  p.invSmoothSteps = 1.0f / 8;
  MarchResult fine = march(Point3(-20, 0, 1), Point3(40, 0, 0));
  EXPECT_GT(coarse.color.r, 0.0f);
  EXPECT_NEAR(fine.color.r, coarse.color.r, 0.5f * coarse.color.r);
  EXPECT_NE(fine.color.r, coarse.color.r);
}

TEST_F(OneFlame, DepthIsWhereTheFireFirstShows) {
  MarchResult m = march(Point3(-20, 0, 1), Point3(40, 0, 0), true);
  ASSERT_TRUE(m.depthFound);
  EXPECT_LT(m.depthPoint.x, 0.0f) << "the near side of the flame, seen from -x";
  EXPECT_GT(m.depthPoint.x, -4.5f) << "inside the flame's width";
  EXPECT_GE(m.heat, 0.0f);
  EXPECT_LE(m.heat, 1.0f);
}

TEST_F(OneFlame, EmptyHitListsChangeNothing) {
  std::vector<FlameSegment> none;
  AllHits hits(none, 1, Point3(), Point3(1, 0, 0));
  MarchResult m;
  marchFire(p, hits, noise, false, m);
  EXPECT_EQ(m.color, Color(0, 0, 0));
  EXPECT_EQ(m.trans, Color(1, 1, 1));
}

// Where each field's two palettes are alike the march takes the "Out"
// colour without the angle between them: the same bits as the blend, also
// for colours that overflow and values that are not a number.
TEST_F(OneFlame, AlikePalettesGiveTheBlendsBits) {
  struct Case {
    const char* what;
    std::vector<std::pair<float, Color>> knots;  // empty: the defaults
    void (*set)(FireFrameParams&);
    bool lights;  ///< some ray shows light
  };
  const float huge = 3e38f;
  auto none = [](FireFrameParams&) {};
  const Case cases[] = {
      {"the default palettes", {}, none, true},
      {"colours that overflow between knots",
       {{0.0f, Color(-huge, huge, 0.5f)}, {1.0f, Color(huge, -huge, 0.25f)}}, none, true},
      {"negative colours", {{0.0f, Color(-1.0f, -0.0f, 0.0f)}, {0.7f, Color(2.0f, 1.0f, -3.0f)}}, none, true},
      {"tightness not a number", {}, [](FireFrameParams& q) { q.tightnessStart = std::nanf(""); }, false},
      {"brightness 3.4e38", {}, [](FireFrameParams& q) { q.brightness = 3.4e38f, q.affectBrightnessStart = 0; },
       true},
  };
  auto bits = [](const MarchResult& m) {
    std::vector<uint32_t> b;
    for (float v : {m.color.r, m.color.g, m.color.b, m.trans.r, m.trans.g, m.trans.b, m.depthPoint.x,
                    m.depthPoint.y, m.depthPoint.z, m.heat, m.colorPos})
      b.push_back(std::bit_cast<uint32_t>(v));
    b.push_back(m.depthFound);
    return b;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FireFrameParams defaults = p;
    c.set(p);
    field->resetPalettes();
    if (!c.knots.empty())
      for (int i = 0; i < 4; ++i) {
        cPal* pal = field->palette(i);
        pal->clear();
        for (const auto& [position, colour] : c.knots) pal->setKnot(pal->appendKnot(), 0, position, colour);
      }
    field->evaluate(0, PAL_RENDER_SLOT);
    ASSERT_TRUE(cPal::sameColours(p.palettes[0], p.palettes[1], PAL_RENDER_SLOT));
    ASSERT_TRUE(cPal::sameColours(p.palettes[2], p.palettes[3], PAL_RENDER_SLOT));
    bool lit = false;
    for (float z : {0.5f, 1.0f, 3.0f, 6.0f}) {
      p.sameBlends = false;
      const MarchResult blend = march(Point3(-20, 0.3f, z), Point3(40, 0, 0), true);
      p.sameBlends = true;
      const MarchResult alike = march(Point3(-20, 0.3f, z), Point3(40, 0, 0), true);
      EXPECT_EQ(bits(alike), bits(blend)) << "z " << z;
      lit = lit || blend.color.r > 0 || blend.color.g > 0 || blend.color.b > 0;
    }
    EXPECT_EQ(lit, c.lights);
    p = defaults;
  }
}

// Parameters far beyond the panel's ranges: the march hands back finite
// colours and a transmittance in [0, 1], and ends.
TEST_F(OneFlame, ExtremeParametersGiveFiniteResults) {
  struct Case {
    const char* what;
    void (*set)(FireFrameParams&);
  };
  const Case cases[] = {
      // Full emission over long sub-steps: times brightness it overflows.
      {"brightness 3.4e38",
       [](FireFrameParams& q) { q.brightness = 3.4e38f, q.stepSize = 10, q.affectBrightnessStart = 0; }},
      {"density 3.4e38",
       [](FireFrameParams& q) { q.density = 3.4e38f, q.stepSize = 10, q.affectBrightnessStart = 0; }},
      {"colour level smooth 1e30",
       [](FireFrameParams& q) { q.colorSmooth = 1e30f, q.colorLevels = 3, q.colorGap = 2; }},
      {"Plasmatic, amplitude 3.4e38",
       [](FireFrameParams& q) { q.colorFractalType = FRACTAL_PLASMATIC, q.colorSmooth = 3.4e38f; }},
      {"by value, colour level smooth 1e30",
       [](FireFrameParams& q) { q.colorInterpolation = 1, q.colorSmooth = 1e30f; }},
      {"low bound = high bound, smooth 1e30",
       [](FireFrameParams& q) { q.highBoundStart = 0, q.colorSmooth = 1e30f; }},
      {"step size 1e-30", [](FireFrameParams& q) { q.stepSize = 1e-30f; }},
      {"tightness not a number", [](FireFrameParams& q) { q.tightnessStart = std::nanf(""); }},
      {"edge 3.4e38", [](FireFrameParams& q) { q.edgeStart = 3.4e38f, q.edgeDelta = -3.4e38f; }},
      {"history span 1e-38", [](FireFrameParams& q) { q.historySpan = 1e-38f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FireFrameParams defaults = p;
    c.set(p);
    for (float z : {0.5f, 1.0f, 3.0f, 6.0f}) {
      MarchResult m = march(Point3(-20, 0.3f, z), Point3(40, 0, 0), true);
      for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isfinite(m.color[k]) && m.color[k] >= 0) << "z " << z << ": " << m.color[k];
        EXPECT_TRUE(m.trans[k] >= 0 && m.trans[k] <= 1) << "z " << z << ": " << m.trans[k];
      }
      if (m.depthFound) {
        EXPECT_TRUE(std::isfinite(m.depthPoint.x + m.depthPoint.y + m.depthPoint.z)) << "z " << z;
        EXPECT_TRUE(std::isfinite(m.heat) && std::isfinite(m.colorPos)) << "z " << z;
      }
    }
    p = defaults;
  }
}

// A step finer than a ray can take in MAX_RAY_SAMPLES samples (0 too, and
// steps so fine that the sample indices would pass their limit) is widened
// to the finest the ray's stretch of fire allows: all give the same fire,
// close to a fine ordinary step's, in a bounded number of samples.
TEST_F(OneFlame, StepsTooFineForTheRayAreWidenedToABoundedCount) {
  // The ray meets the flame's capsules over about 8 units.
  const Point3 origin(-20, 0.3f, 1), dir(40, 0, 0);
  p.stepSize = 0.01f;
  MarchTrace ordinaryTrace;
  const MarchResult ordinary = march(origin, dir, true, &ordinaryTrace);
  ASSERT_GT(ordinary.color.r, 0.0f);
  ASSERT_GT(ordinaryTrace.fractals.size(), 400u) << "a step that is not widened";

  const float fine[] = {1e-4f, 1e-6f, 1e-30f, 0.0f};
  std::optional<MarchResult> first;
  for (float step : fine) {
    SCOPED_TRACE(step);
    p.stepSize = step;
    MarchTrace trace;
    const MarchResult m = march(origin, dir, true, &trace);
    EXPECT_LE(trace.fractals.size(), size_t(FireMarch::MAX_RAY_SAMPLES) + 1);
    EXPECT_GT(trace.fractals.size(), size_t(FireMarch::MAX_RAY_SAMPLES) / 2);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(m.color[k], ordinary.color[k], 0.02f * ordinary.color[k] + 1e-6f) << k;
      EXPECT_NEAR(m.trans[k], ordinary.trans[k], 0.02f * (1 - ordinary.trans[k]) + 1e-6f) << k;
    }
    EXPECT_TRUE(m.depthFound);
    if (!first) first = m;
    EXPECT_EQ(m.color, first->color) << "one widened step for all of them";
    EXPECT_EQ(m.trans, first->trans);
  }
}
