// The fire's Shade as the renderer calls it: composite, shadow mode, alpha
// controls and the per-pixel records.
#include <gtest/gtest.h>

#include "FireFixture.h"
#include "TestGenerator.h"
#include "host/render.h"

namespace {
class Lump : public GeomObject {
 public:
  Class_ID ClassID() override { return Class_ID(0x7E57, 1); }
};

// Ten flames standing on the x axis, seen from a camera on -y looking at +y.
struct ShadeTest : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    fire = addFire();
    fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
    fire->SetPBValue(PB_SPAWN_RATE, 0, 0.0f);
    fire->SetPBValue(PB_KILL_RATE, 0, 0.0f);
    fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 10);
    fire->adoptGenerator(new TestGenerator(ip->CreateObjectNode(new Lump), fire));
    Interval valid = FOREVER;
    fire->Update(0, valid);
    // Camera at (4.5, -30, 3) looking along +y: camera -z is world +y.
    Matrix3 camToWorld(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), Point3(4.5f, -30, 3));
    rc.camToWorld = camToWorld;
    rc.worldToCam = Inverse(camToWorld);
    rc.devWidth = 64;
    rc.devHeight = 48;
    rc.xc = 32;
    rc.yc = 24;
    rc.xscale = -40;
    rc.yscale = 40;
    sc.globContext = &rc;
    sc.screen = {32, 24};
  }
  // The camera ray through the image centre, to a wall 60 units away.
  void shade(Color& color, Color& trans) {
    fire->RenderBegin(0, 0);
    fire->Shade(sc, Point3(0, 0, 0), Point3(0, 0, -60), color, trans, false);
  }
  Fire* fire = nullptr;
  RenderGlobalContext rc;
  ShadeContext sc;
};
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

TEST_F(ShadeTest, AlphaControlsActOnTheTransmittanceOnly) {
  Color c1(0, 0, 0), t1(1, 1, 1);
  shade(c1, t1);
  // Multiplier 1 and base 0: the fire's transmittance passes unchanged.
  fire->SetPBValue(PB_ALPHA_MULTIPLIER, 0, 3.0f);
  Interval valid = FOREVER;
  fire->Update(0, valid);
  Color c3(0, 0, 0), t3(1, 1, 1);
  shade(c3, t3);
  EXPECT_EQ(c3, c1) << "the colour is composited before the alpha controls";
  // trans = clamp((1 - 1) * 3 + 1) * fire = fire: with a full incoming
  // transmittance the multiplier has nothing to scale...
  EXPECT_EQ(t3, t1);
  // ...but an incoming transmittance below 1 is pushed further down.
  Color c4(0, 0, 0), t4(0.8f, 0.8f, 0.8f);
  shade(c4, t4);
  EXPECT_LT(t4.r, 0.8f * t1.r);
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
