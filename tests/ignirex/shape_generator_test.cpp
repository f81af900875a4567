// The shape flame generator in the Fire's build: the helper's flames become
// fire flames in world space, a viewport build keeps every n-th serial, and
// a moving spline leaves its flames trailing.
#include <gtest/gtest.h>

#include "HelperScene.h"
#include "flames/ShapeFlameGenerator.h"
#include "host/transform_control.h"

namespace {

// The fixture turns follow movement and distortion off, so a fire flame's point is the helper's
// point times the node's matrix and nothing else; tests that need either effect set it again
// before build().
struct ShapeGeneratorTest : HelperScene {
  void SetUp() override {
    HelperScene::SetUp();
    fire = addFire();
    fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
    fire->SetPBValue(PB_FOLLOW_MOVEMENT, 0, 0);
    fire->SetPBValue(PB_DISTORTION_SIZE, 0, 0.0f);
  }
  /// A helper with 10 flames of 6 points on a placed circle, picked by the fire.
  IgnirexGen* pickedHelper(INode** node = nullptr) {
    INode* ring = circle(30);
    ring->SetNodeTM(0, RotateXMatrix(0.5f) * TransMatrix(Point3(4, -2, 9)));
    INode* n = nullptr;
    IgnirexGen* gen = helper(ring, &n);
    std::string why;
    // An ASSERT needs a function returning void, so a refused pick is only recorded here and the
    // caller goes on.
    EXPECT_TRUE(fire->PickNode("emitters", n, why)) << why;
    if (node) *node = n;
    return gen;
  }
  // Call it after the parameters are set and before flames() is read. The time enters through
  // LoadFrameParams, the mode through Prepare.
  void build(BuildMode mode, TimeValue t = 0) {
    fire->Invalidate();
    fire->LoadFrameParams(t, 1);
    fire->Prepare(mode);
  }
  Fire* fire = nullptr;
};

}  // namespace

TEST_F(ShapeGeneratorTest, TheFactoryMakesOneForAGeneratorHelper) {
  pickedHelper();
  ASSERT_EQ(fire->generators().size(), 1u);
  EXPECT_EQ(fire->generators()[0]->kind(), GEN_SHAPE);
  EXPECT_NE(static_cast<ShapeFlameGenerator*>(fire->generators()[0])->helper(), nullptr);
}

TEST_F(ShapeGeneratorTest, EveryHelperFlameBecomesAFireFlameInWorldSpace) {
  INode* node = nullptr;
  IgnirexGen* gen = pickedHelper(&node);
  build(BUILD_RENDER);
  ASSERT_EQ(fire->flameRecordCount(), 10);
  const Matrix3 tm = node->GetNodeTM(0);
  for (int k = 0; k < 10; ++k) {
    const FlameRecord& r = fire->flames()[k];
    ASSERT_EQ(r.pointCount, 6);
    EXPECT_EQ(r.serial, k);
    EXPECT_FALSE(r.dead);
    for (int i = 0; i < 6; ++i) {
      const Point3 expected = gen->flameSet().flame(k)[i] * tm;
      EXPECT_NEAR(r.points[i].x, expected.x, 1e-3) << k << "/" << i;
      EXPECT_NEAR(r.points[i].y, expected.y, 1e-3) << k << "/" << i;
      EXPECT_NEAR(r.points[i].z, expected.z, 1e-3) << k << "/" << i;
    }
  }
}

TEST_F(ShapeGeneratorTest, AViewportBuildAtHalfShowsTheFirstFlamesWithEverySecondSerial) {
  IgnirexGen* gen = pickedHelper();
  fire->SetPBValue(PB_PERCENT_OF_FLAMES_IN_VIEWPORTS, 0, 50);
  build(BUILD_VIEWPORT);
  ASSERT_EQ(fire->flameRecordCount(), 5);
  // Half of ten flames leaves five, with serials 0, 2, 4, 6 and 8.
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(fire->flames()[k].serial, 2 * k);
    // Flame k copies the helper's flame k, whatever its serial.
    const Point3 base = gen->flameSet().flame(k)[0] * ip->GetINodeByName("Gen")->GetNodeTM(0);
    EXPECT_NEAR(Length(fire->flames()[k].points[0] - base), 0, 1e-3);
  }
}

TEST_F(ShapeGeneratorTest, AMovingSplineLeavesItsFlamesTrailing) {
  INode* node = nullptr;
  IgnirexGen* gen = pickedHelper(&node);
  // The spline moves one unit along X per tick.
  INode* ring = gen->sourceNode();
  TransformController* c = ring->GetTMController();
  // Linear keys make the speed constant, so a time difference in ticks equals a distance in units
  // anywhere between them.
  c->SetInterpolation(KeyInterp::Linear);
  c->SetKey(TransformController::POSITION, 0, Point3(0, 0, 0));
  c->SetKey(TransformController::POSITION, 48000, Point3(48000, 0, 0));
  const int F = 1000;
  fire->SetPBValue(PB_FOLLOW_MOVEMENT, 0, F);
  // Midway between the keys, so that the longest look back, to tick 23000, still falls inside the
  // moving stretch.
  const TimeValue t = 24000;
  build(BUILD_RENDER, t);
  ASSERT_EQ(fire->flameRecordCount(), 10);
  const Matrix3 tm = node->GetNodeTM(t);
  for (int k = 0; k < 10; ++k) {
    const FlameRecord& r = fire->flames()[k];
    for (int i = 0; i < 6; ++i) {
      // Point i stands where the spline carried it F * i / 5 ticks ago: the base is current, point
      // 1 trails by 200 units and the tip by 1000.
      const Point3 expected = gen->flameSet().flame(k)[i] * tm - Point3(float((F * i) / 5), 0, 0);
      // Near x = 24000 neighbouring floats are about 0.002 apart, so X needs a wider tolerance
      // than Y and Z, which stay small.
      EXPECT_NEAR(r.points[i].x, expected.x, 2e-2) << k << "/" << i;
      EXPECT_NEAR(r.points[i].y, expected.y, 1e-3) << k << "/" << i;
      EXPECT_NEAR(r.points[i].z, expected.z, 1e-3) << k << "/" << i;
    }
  }
}

TEST_F(ShapeGeneratorTest, DistortionGrowsFromTheBaseToTheTip) {
  INode* node = nullptr;
  IgnirexGen* gen = pickedHelper(&node);
  // Twenty segments give 21 points, so index 20 below is the tip.
  gen->SetPBValue(GEN_NUMBER_OF_SEGMENTS, 0, 20);
  fire->SetPBValue(PB_DISTORTION_SIZE, 0, 5.0f);
  fire->SetPBValue(PB_DISTORTION_STRENGTH, 0, 8.0f);
  build(BUILD_RENDER);
  const Matrix3 tm = node->GetNodeTM(0);
  float first = 0, last = 0;
  for (int k = 0; k < fire->flameRecordCount(); ++k) {
    const FlameRecord& r = fire->flames()[k];
    EXPECT_EQ(r.points[0], gen->flameSet().flame(k)[0] * tm) << "the base stays";
    first += Length(r.points[1] - gen->flameSet().flame(k)[1] * tm);
    last += Length(r.points[20] - gen->flameSet().flame(k)[20] * tm);
  }
  // Also fails when the build gave no flames, since the loop then never runs and last stays 0.
  EXPECT_GT(last, 0.0f);
  EXPECT_LT(first, 0.5f * last);
}

TEST_F(ShapeGeneratorTest, AHelperWithoutASplineGivesNoFlames) {
  INode* node = nullptr;
  helper(nullptr, &node);
  std::string why;
  // The pick itself has to succeed, or the zero count would say nothing about the missing spline.
  ASSERT_TRUE(fire->PickNode("emitters", node, why)) << why;
  build(BUILD_RENDER);
  EXPECT_EQ(fire->flameRecordCount(), 0);
}
