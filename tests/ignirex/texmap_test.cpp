// The fractal texture map: its block and references, the pattern's edge
// cases, evaluation through the shade context, and persistence.
#include "host/texmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "FireFixture.h"
#include "color/ColorField.h"
#include "color/Noise.h"
#include "frame/ClassIds.h"
#include "host/node.h"
#include "host/primitives.h"
#include "host/scene_file.h"
#include "texmap/IgnirexTexMap.h"

namespace {
// A palette of two knots from black at 0 to `c` at 1.
std::vector<PaletteKnot> Ramp(Color c) { return {{0, 0, 0, 0}, {1, c.r, c.g, c.b}}; }
std::vector<PaletteKnot> Flat(Color c) { return {{0, c.r, c.g, c.b}, {1, c.r, c.g, c.b}}; }

struct TexmapTest : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    map = dynamic_cast<FractalTexmap*>(
        static_cast<Animatable*>(CreateInstance(TEXMAP_CLASS_ID, FRACTAL_TEXMAP_CLASS_ID)));
    ASSERT_NE(map, nullptr);
    // The emitted pair a grey ramp, so that a colour is its palette
    // radius: min(√(pos² + h²), 1); nothing subtracted.
    for (int i : {0, 1}) ASSERT_TRUE(map->setPaletteKnots(i, Ramp(Color(1, 1, 1))));
    for (int i : {2, 3}) ASSERT_TRUE(map->setPaletteKnots(i, Flat(Color(0, 0, 0))));
  }
  void TearDown() override {
    if (map) map->DeleteMe();
    FireFixture::TearDown();
  }
  void update(TimeValue t = 0) {
    Interval valid = FOREVER;
    map->Update(t, valid);
    EXPECT_EQ(valid.Start(), t);
    EXPECT_EQ(valid.End(), t);
  }
  float grey(float x, float h) { return map->patternColor(x, h, noise).r; }
  FractalTexmap* map = nullptr;
  cNoise noise;
};

// A shade context at a camera-space point; conversions are the identity.
struct At : ShadeContext {
  explicit At(const Point3& p) { point = p; }
};
}  // namespace

TEST_F(TexmapTest, IsTheFractalMapOfTheClassTable) {
  EXPECT_EQ(map->SuperClassID(), TEXMAP_CLASS_ID);
  EXPECT_EQ(map->ClassID(), FRACTAL_TEXMAP_CLASS_ID);
  std::string name;
  map->GetClassName(name);
  EXPECT_EQ(name, "Ignirex Fractal");
  EXPECT_EQ(map->GetVersion(), 2);
  ASSERT_EQ(map->NumRefs(), 3);
  ASSERT_EQ(map->NumSubs(), 3);
  EXPECT_EQ(map->GetReference(0), static_cast<RefTargetHandle>(map->GetTheXYZGen()));
  EXPECT_EQ(map->GetTheXYZGen()->ClassID(), STANDARD_XYZGEN_CLASS_ID);
  EXPECT_EQ(map->GetReference(1), static_cast<RefTargetHandle>(map->GetBlock(0)));
  EXPECT_EQ(map->GetReference(2), static_cast<RefTargetHandle>(map->colorField()));
  const char* names[] = {"XYZ Coordinates", "Fractal params", "Texmap colorfield", "<HUH?>"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(map->SubAnimName(i), names[i]);
  EXPECT_EQ(map->GetInterface(0x66B073EA), static_cast<void*>(static_cast<Texmap*>(map)));
  EXPECT_EQ(map->GetInterface(0x2F96F73), static_cast<void*>(static_cast<Texmap*>(map)));
  auto* sub = static_cast<ISubMap*>(map->GetInterface(4432));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->NumSubTexmaps(), 0);
  EXPECT_EQ(map->GetInterface(0x12345678), nullptr);
  EXPECT_TRUE(map->Validity(0).Empty()) << "the host updates the map for every time";
}

TEST_F(TexmapTest, ParametersHaveTheirIdsNamesAndDefaults) {
  struct Case {
    int id;
    const char* name;
    float value;
  };
  const Case cases[] = {{4, "Start fractal low bound", 0},
                        {5, "End flame fractal bound", 0},
                        {6, "Start fractal high bound", 1},
                        {9, "End fractal clamp level", 2},
                        {11, "End fractal tightness", 0.2f},
                        {22, "Color size", 5},
                        {23, "Color levels", 3},
                        {26, "Color speed", 10},
                        {27, "Color shrink", 60},
                        {28, "Mapping bias", 0},
                        {29, "Brightness", 0.2f},
                        {30, "Opacity", 0.1f},
                        {32, "Fractal type", 0},
                        {33, "Base time", 0},
                        {34, "Show colors", 0}};
  std::set<int> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(map->paramName(c.id), c.name);
    float v = -1;
    Interval valid = FOREVER;
    if (map->paramDesc(c.id)->type() == TYPE_INT) {
      int i = -1;
      ASSERT_TRUE(map->GetPBValue(c.id, 0, i, valid));
      v = float(i);
    } else {
      ASSERT_TRUE(map->GetPBValue(c.id, 0, v, valid));
    }
    EXPECT_FLOAT_EQ(v, c.value);
  }
  EXPECT_EQ(map->paramCount(0), 27);
}

// "Color size" 0 switches the fractal off: f = 1, so g = 1 and m is the high
// bound (1 at the defaults). At x = 0.5 (edge factor 0.5) the palette
// position is 0.5 and the brightness factor 1: 0.5 · 0.2 · 8 at h = 0, at
// any time.
TEST_F(TexmapTest, ColorSizeZeroGivesTheFractalOne) {
  map->SetPBValue(TX_COLOR_SIZE, 0, 0.0f);
  for (TimeValue t : {0, 160, 4800}) {
    update(t);
    EXPECT_EQ(map->evalState().invSize, 0.0f);
    EXPECT_NEAR(grey(0.5f, 0), 0.8f, 1e-5f) << "time " << t;
    EXPECT_NEAR(grey(-0.5f, 0), 0.8f, 1e-5f) << "time " << t;
  }
  // With the fractal on, the pattern moves off that value.
  map->SetPBValue(TX_COLOR_SIZE, 0, 5.0f);
  update();
  EXPECT_FLOAT_EQ(map->evalState().invSize, 0.2f);
  int moved = 0;
  for (float x = -0.9f; x < 0.9f; x += 0.1f) moved += std::fabs(grey(x, 0) - 0.8f) > 1e-3f;
  EXPECT_GT(moved, 5);
}

// Neither affect parameter: pos = 1 - e and br = 1, so at h = 0 the grey is
// (1 - e) · 0.2 · 8 with e = clamp(1 - edge · |x|, 0, 1).
TEST_F(TexmapTest, EdgeFactorIsOneOnTheAxisAndZeroPastTheEdge) {
  for (int id : {TX_START_AFFECT_BRIGHTNESS, TX_END_AFFECT_BRIGHTNESS, TX_START_AFFECT_COLOR_POS,
                 TX_END_AFFECT_COLOR_POS})
    map->SetPBValue(id, 0, 0.0f);
  struct Case {
    float edge, x, grey;
  };
  const Case cases[] = {{1, 0, 0},    {1, 0.25f, 0.4f}, {1, -0.25f, 0.4f}, {1, 1, 1.6f},
                        {1, 3, 1.6f}, {2, 0.25f, 0.8f}, {2, 0.5f, 1.6f},   {0, 0.7f, 0}};
  for (const Case& c : cases) {
    map->SetPBValue(TX_START_EDGE, 0, c.edge);
    update();
    EXPECT_NEAR(grey(c.x, 0), c.grey, 1e-5f) << "edge " << c.edge << " x " << c.x;
  }
}

TEST_F(TexmapTest, MappingBiasGivesItsExponent) {
  const float biases[] = {-1, 0, 1, -3, 2.5f};
  const double exponents[] = {0.5, 1, 2, 0.25, 3.5};
  for (int i = 0; i < 5; ++i) {
    map->SetPBValue(TX_MAPPING_BIAS, 0, biases[i]);
    update();
    EXPECT_DOUBLE_EQ(map->evalState().biasExponent, exponents[i]) << "bias " << biases[i];
  }
}

// The pairs hold their "At bottom" value at h = 0 and their "At top" value
// at h = 1; the phase is 0.015 · the integrated speed, its fixed base
// cancelling the 200 at 160 ticks per frame; brightness and opacity never
// go below 0.
TEST_F(TexmapTest, UpdateReadsPairsPhaseAndFloors) {
  map->SetPBValue(TX_START_EDGE, 0, 2.0f);
  map->SetPBValue(TX_END_EDGE, 0, 5.0f);
  map->SetPBValue(TX_BRIGHTNESS, 0, -1.0f);
  map->SetPBValue(TX_OPACITY, 0, -2.0f);
  map->SetPBValue(TX_COLOR_SPEED, 0, 0.0f);
  update();
  const FractalEval& e = map->evalState();
  EXPECT_FLOAT_EQ(e.edge, 2);
  EXPECT_FLOAT_EQ(e.edgeDelta, 3);
  EXPECT_FLOAT_EQ(e.tightnessDelta, 0.2f - 1);
  EXPECT_EQ(e.brightness, 0);
  EXPECT_EQ(e.opacity, 0);
  EXPECT_FLOAT_EQ(e.phase, 0);
  map->SetPBValue(TX_COLOR_SPEED, 0, 10.0f);
  update(10 * GetTicksPerFrame());
  EXPECT_NEAR(map->evalState().phase,
              0.015f * map->IntegrateFloat(10 * GetTicksPerFrame(), 0, 0, TX_COLOR_SPEED), 1e-5f);
  EXPECT_GT(map->evalState().phase, 0);
}

// Emitted colour over a background the subtracted colour darkens.
TEST_F(TexmapTest, SubtractedColourDarkensTheBackground) {
  map->SetPBValue(TX_COLOR_SIZE, 0, 0.0f);
  map->SetPBValue(TX_BACKGROUND, 0, Point3(0.5f, 0.5f, 0.5f));
  map->SetPBValue(TX_BRIGHTNESS, 0, 0.0f);
  for (int i : {2, 3}) map->setPaletteKnots(i, Flat(Color(1, 0.5f, 0)));
  struct Case {
    float opacity;
    Color expected;
  };
  // S = clamp(br · Cs · opacity · 8) with br = 1: 0.8 · (1, 0.5, 0) at 0.1.
  for (const Case& c :
       {Case{0, {0.5f, 0.5f, 0.5f}}, Case{0.1f, {0.1f, 0.3f, 0.5f}}, Case{10, {0, 0, 0.5f}}}) {
    map->SetPBValue(TX_OPACITY, 0, c.opacity);
    update();
    const Color got = map->patternColor(0.5f, 0, noise);
    EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.opacity;
    EXPECT_NEAR(got.g, c.expected.g, 1e-5f) << c.opacity;
    EXPECT_NEAR(got.b, c.expected.b, 1e-5f) << c.opacity;
  }
}

// The generator's point gives (x, h); mono is the mean of the colour; the
// bump is the mean's gradient, none when maps are off.
TEST_F(TexmapTest, EvaluatesThroughTheCoordinateGenerator) {
  map->SetPBValue(TX_COLOR_SIZE, 0, 0.0f);
  for (int i : {0, 1}) map->setPaletteKnots(i, Ramp(Color(1, 0.5f, 0.25f)));
  update();
  At sc(Point3(0.5f, 0, 7));
  const AColor c = map->EvalColor(sc);
  EXPECT_NEAR(c.r, 0.8f, 1e-5f);
  EXPECT_NEAR(c.g, 0.4f, 1e-5f);
  EXPECT_EQ(c.a, 1.0f);
  EXPECT_NEAR(map->EvalMono(sc), (c.r + c.g + c.b) / 3, 1e-6f);
  // Across the flame the edge factor falls by 0.1 per 0.1: the grey's mean
  // rises by 0.1 · 1.6 · 0.583 over the step.
  const Point3 g = map->EvalNormalPerturb(sc);
  EXPECT_NEAR(g.x, 1.6f * (1 + 0.5f + 0.25f) / 3, 1e-3f);
  EXPECT_EQ(g.z, 0.0f);
  sc.doMaps = false;
  EXPECT_EQ(map->EvalNormalPerturb(sc), Point3());
}

TEST_F(TexmapTest, ShowColorsChoosesThePairTheFieldShows) {
  ASSERT_NE(map->colorField(), nullptr);
  EXPECT_EQ(map->colorField()->mode(), FIELD_MODE_EMITTED);
  map->SetPBValue(TX_SHOW_COLORS, 0, 1);
  EXPECT_EQ(map->colorField()->mode(), FIELD_MODE_SUBTRACTED);
  EXPECT_TRUE(map->setFieldMode(0));
  EXPECT_EQ(map->colorField()->mode(), FIELD_MODE_EMITTED);
  EXPECT_FALSE(map->setFieldMode(2));
}

TEST_F(TexmapTest, ResetAndCloneGiveTheDefaults) {
  map->SetPBValue(TX_COLOR_SIZE, 0, 9.0f);
  map->SetMtlName("Wall fire");
  RemapDir remap;
  auto* copy = static_cast<FractalTexmap*>(map->Clone(remap));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetMtlName(), "Wall fire");
  float size = 0;
  Interval valid = FOREVER;
  copy->GetPBValue(TX_COLOR_SIZE, 0, size, valid);
  EXPECT_EQ(size, 5.0f) << "a clone starts from the defaults";
  EXPECT_NE(copy->colorField(), map->colorField());
  EXPECT_NE(copy->GetTheXYZGen(), map->GetTheXYZGen());
  copy->DeleteMe();
  XYZGen* gen = map->GetTheXYZGen();
  map->Reset();
  map->GetPBValue(TX_COLOR_SIZE, 0, size, valid);
  EXPECT_EQ(size, 5.0f);
  EXPECT_EQ(map->GetTheXYZGen(), gen) << "the generator is reset, not replaced";
  EXPECT_EQ(map->paletteKnots(0, 0).size(), 4u) << "the default palettes are back";
}

// A map without a colour field (as a damaged scene leaves it) makes a
// default one at its next update.
TEST_F(TexmapTest, UpdateMakesAMissingColourField) {
  auto* loading = static_cast<FractalTexmap*>(CreateFractalTexmap(true));
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->colorField(), nullptr);
  Interval valid = FOREVER;
  loading->Update(0, valid);
  ASSERT_NE(loading->colorField(), nullptr);
  EXPECT_NE(loading->evalState().palettes[0], nullptr);
  loading->DeleteMe();
}

// Saved with the scene as the diffuse map of a node's material: the
// parameters, the palettes and the generator's settings come back, and the
// map shades the same.
TEST_F(TexmapTest, IsSavedAndLoadedWithTheScene) {
  RegisterGeometryClasses(TheClassDirectory());
  map->SetPBValue(TX_COLOR_SIZE, 0, 2.5f);
  map->SetPBValue(TX_FRACTAL_TYPE, 0, 1);
  map->setPaletteKnots(0, Ramp(Color(0.2f, 0.9f, 0.3f)));
  auto* genBlock = dynamic_cast<IParamBlock*>(map->GetTheXYZGen()->GetReference(0));
  genBlock->SetValue(2, 0, Point3(3, 3, 3));  // tiling
  Mtl* mtl = NewStandardMaterial();
  static_cast<ISubMap*>(mtl->GetInterface(SUBMAP_INTERFACE))->SetSubTexmap(0, map);
  INode* node = ip->CreateObjectNode(new PlaneObject, "Wall");
  node->SetMtl(mtl);
  update();
  At sc(Point3(0.1f, 0.3f, 0));
  const AColor before = map->EvalColor(sc);
  map = nullptr;  // the scene owns it now

  const std::vector<uint8_t> bytes = WriteSceneBytes(ip->GetScene(), {});
  ip->NewScene();
  ReadSceneBytes(bytes.data(), bytes.size(), "texmap.irs");
  Mtl* loadedMtl = ip->GetINodeByName("Wall")->GetMtl();
  ASSERT_NE(loadedMtl, nullptr);
  auto* loaded = dynamic_cast<FractalTexmap*>(
      static_cast<ISubMap*>(loadedMtl->GetInterface(SUBMAP_INTERFACE))->GetSubTexmap(0));
  ASSERT_NE(loaded, nullptr);
  float size = 0;
  int type = 0;
  Interval valid = FOREVER;
  loaded->GetPBValue(TX_COLOR_SIZE, 0, size, valid);
  loaded->GetPBValue(TX_FRACTAL_TYPE, 0, type, valid);
  EXPECT_EQ(size, 2.5f);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(loaded->paletteKnots(0, 0), Ramp(Color(0.2f, 0.9f, 0.3f)));
  loaded->Update(0, valid);
  const AColor after = loaded->EvalColor(sc);
  EXPECT_EQ(after.r, before.r);
  EXPECT_EQ(after.g, before.g);
  EXPECT_EQ(after.b, before.b);
}
