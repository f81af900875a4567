// The fire's Shade as the renderer calls it: composite, shadow mode, alpha
// controls and the per-pixel records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "TenFlames.h"
#include "host/memory_budget.h"
#include "host/render.h"

namespace {
struct ShadeTest : TenFlames {};
}  // namespace

TEST_F(ShadeTest, CameraRayThroughTheFlamesAddsLight) {
  ASSERT_GT(fire->segments().size(), 0u);
  Color color(0, 0, 0), trans(1, 1, 1);
  shade(color, trans);
  EXPECT_GT(color.r, 0.0f);
  EXPECT_LT(trans.r, 1.0f);
  EXPECT_GT(fire->pixelRecords().allColor(32, 24).r, 0.0f);
  EXPECT_EQ(fire->pixelRecords().cameraColor(32, 24), fire->pixelRecords().allColor(32, 24));
  EXPECT_EQ(fire->pixelRecords().allColor(0, 0), Color(0, 0, 0));
}

TEST_F(ShadeTest, ShadowModeOnlyAttenuates) {
  Color normalColor(0.25f, 0.25f, 0.25f), normalTrans(1, 1, 1);
  shade(normalColor, normalTrans);
  sc.mode = SCMODE_SHADOW;
  Color shadowColor(0.25f, 0.25f, 0.25f), shadowTrans(1, 1, 1);
  shade(shadowColor, shadowTrans);
  EXPECT_EQ(shadowColor, Color(0.25f, 0.25f, 0.25f));
  EXPECT_EQ(shadowTrans, normalTrans);
  EXPECT_NE(normalColor, Color(0.25f, 0.25f, 0.25f));
}

// "Alpha multiplier" and "Alpha base level" scale the fire's own opacity
// around the base: trans' = clamp((trans - (1 - base)) * multiplier + (1 - base)),
// applied to the transmittance the march found, which then attenuates the ray's.
TEST_F(ShadeTest, AlphaControlsScaleTheFiresOwnOpacity) {
  Color plainColor(0, 0, 0), fireTrans(1, 1, 1);
  shade(plainColor, fireTrans);
  for (int k = 0; k < 3; ++k) ASSERT_LT(fireTrans[k], 0.99f) << "the pixel needs some fire";
  struct Case {
    float multiplier, base;
  };
  const Case cases[] = {{1, 0}, {3, 0}, {0, 0}, {3, 0.5f}, {0.5f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("multiplier " + std::to_string(c.multiplier) + " base " + std::to_string(c.base));
    fire->SetPBValue(PB_ALPHA_MULTIPLIER, 0, c.multiplier);
    fire->SetPBValue(PB_ALPHA_BASE_LEVEL, 0, c.base);
    Interval valid = FOREVER;
    fire->Update(0, valid);
    for (float incoming : {1.0f, 0.8f}) {
      Color color(0, 0, 0), trans(incoming, incoming, incoming);
      shade(color, trans);
      EXPECT_EQ(color, plainColor) << "the colour is composited before the alpha controls";
      const float complement = 1 - c.base;
      for (int k = 0; k < 3; ++k) {
        const float scaled = clamp((fireTrans[k] - complement) * c.multiplier + complement, 0.0f, 1.0f);
        EXPECT_FLOAT_EQ(trans[k], incoming * scaled) << "incoming " << incoming << ", channel " << k;
      }
      EXPECT_EQ(fire->pixelRecords().allColor(32, 24), plainColor) << "records see the plain fire";
    }
  }
  // Multiplier 3 around base 0 triples the opacity; multiplier 0 removes it.
  fire->SetPBValue(PB_ALPHA_MULTIPLIER, 0, 3.0f);
  fire->SetPBValue(PB_ALPHA_BASE_LEVEL, 0, 0.0f);
  Interval valid = FOREVER;
  fire->Update(0, valid);
  Color color(0, 0, 0), trans(1, 1, 1);
  shade(color, trans);
  EXPECT_NEAR(1 - trans.r, std::min(3 * (1 - fireTrans.r), 1.0f), 1e-6f);
}

TEST_F(ShadeTest, RenderAtmosphereOffAndUnbuiltFiresLeaveTheRay) {
  fire->SetPBValue(PB_RENDER_ATMOSPHERE, 0, 0);
  Interval valid = FOREVER;
  fire->Update(0, valid);
  Color color(0.5f, 0.5f, 0.5f), trans(1, 1, 1);
  shade(color, trans);
  EXPECT_EQ(color, Color(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(trans, Color(1, 1, 1));
}

TEST_F(ShadeTest, HitSurfaceInFrontOfTheFireHidesIt) {
  Color color(0.5f, 0.5f, 0.5f), trans(1, 1, 1);
  fire->RenderBegin(0, 0);
  fire->Shade(sc, Point3(0, 0, 0), Point3(0, 0, -10), color, trans, false);
  EXPECT_EQ(color, Color(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(trans, Color(1, 1, 1));
}

// A fire without flames has an empty box: every ray leaves as it came, as when
// the box lies behind the ray; a bright pixel is not clamped to 1.
TEST_F(ShadeTest, FireWithoutFlamesLeavesEveryRay) {
  fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 0);
  Interval valid = FOREVER;
  fire->Update(0, valid);
  ASSERT_EQ(fire->segments().size(), 0u);
  for (bool parallel : {false, true}) {
    rc.projType = parallel ? PROJ_PARALLEL : PROJ_PERSPECTIVE;
    for (bool background : {false, true}) {
      Color color(2.5f, 3, 0.5f), trans(1, 0.5f, 1);
      fire->RenderBegin(0, 0);
      fire->Shade(sc, Point3(0, 0, 0), Point3(0, 0, -60), color, trans, background);
      EXPECT_EQ(color, Color(2.5f, 3, 0.5f)) << "parallel " << parallel << " background " << background;
      EXPECT_EQ(trans, Color(1, 0.5f, 1)) << "parallel " << parallel << " background " << background;
    }
  }
}

// Any float parameter at the ends of what a file can hold, infinite or not a
// number: every ray leaves with a finite colour and transmittance, and the
// pixel records stay finite, whatever the value does to the flames.
TEST_F(ShadeTest, ExtremeValuesShadeFinite) {
  const float extremes[] = {3.4e38f, -3.4e38f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  // Histories of many hours are refused quickly instead of built.
  GetMemoryBudget()->SetLimit(uint64_t(64) << 20);
  auto finite = [](const Color& c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b); };
  int shaded = 0;
  for (MBBlockDesc* block : FireBlockDescs)
    for (int k = 0; k < block->count(); ++k) {
      const MBParamDesc& param = *block->params()[k];
      if (param.type() != TYPE_FLOAT && param.type() != TYPE_POINT3) continue;
      for (float v : extremes) {
        SCOPED_TRACE(std::string(param.name()) + " " + std::to_string(v));
        fire->resetParamsAndPalettes();
        fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
        fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 10);
        fire->SetPBValue(PB_SPAWN_RATE, 0, 0.0f);
        fire->SetPBValue(PB_KILL_RATE, 0, 0.0f);
        if (param.type() == TYPE_FLOAT) fire->SetPBValue(param.id(), 0, v);
        else fire->SetPBValue(param.id(), 0, Point3(v, 0.5f, v));
        fire->Invalidate();
        Interval valid = FOREVER;
        fire->Update(0, valid);
        GetMemoryBudget()->TakeRefusal();
        fire->RenderBegin(0, 0);
        for (int y = 0; y < 48; y += 6)
          for (int x = 0; x < 64; x += 8) {
            sc.screen = {x, y};
            const Point3 far((float(x) - rc.xc) / rc.xscale * -60, (float(y) - rc.yc) / rc.yscale * -60, -60);
            Color color(0.25f, 0.25f, 0.25f), trans(1, 1, 1);
            fire->Shade(sc, Point3(0, 0, 0), far, color, trans, false);
            ASSERT_TRUE(finite(color)) << x << "," << y;
            ASSERT_TRUE(finite(trans)) << x << "," << y;
            ASSERT_TRUE(finite(fire->pixelRecords().allColor(x, y)));
            ASSERT_TRUE(finite(fire->pixelRecords().allOpacity(x, y)));
            shaded += color != Color(0.25f, 0.25f, 0.25f);
          }
        fire->RenderEnd(0);
      }
    }
  GetMemoryBudget()->SetLimit(0);
  EXPECT_GT(shaded, 1000) << "the rays must meet flames";
}
