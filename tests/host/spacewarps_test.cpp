/*
 * Tests the gravity, wind and wave space warps against values worked out by hand. A force field is
 * made once from a warp and its node and then queried while the test changes parameters and the
 * node's transform, so it must read both afresh at each call. The wave moves points instead: first
 * through Displace alone, then through a binding that acts when the bound node's world state is
 * evaluated.
 */
#include "host/spacewarps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "host/mesh.h"
#include "host/node.h"
#include "host/scene.h"

namespace {

void ExpectNear(const Point3& a, const Point3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Forces in the units the pipeline sums them in.
Point3 Scaled(ForceField& f, const Point3& pos, TimeValue t = 0) {
  // Dividing by the unit makes a strength of 1 read as a vector of length 1.
  return f.Force(t, pos, Point3(), 0) / SPACEWARP_FORCE_UNIT;
}

class SpaceWarpTest : public ::testing::Test {
 protected:
  // The scene keeps the node and its warp, so a test must not delete either of them.
  template <class T>
  INode* WarpNode(T* warp, const Matrix3& tm = Matrix3()) {
    INode* n = scene.CreateObjectNode(warp);
    n->SetNodeTM(0, tm);
    return n;
  }
  Scene scene;
};

TEST_F(SpaceWarpTest, GravityPullsDownOrTowardsItsCentre) {
  auto* gravity = new GravityObject;
  INode* node = WarpNode(gravity);
  std::unique_ptr<ForceField> field(gravity->GetForceField(node));
  ASSERT_NE(field, nullptr);
  ExpectNear(Scaled(*field, {5, -3, 100}), {0, 0, -1});  // planar: the same everywhere

  gravity->GetParamBlock()->SetValue(GravityObject::STRENGTH, 0, 2.0f);
  gravity->GetParamBlock()->SetValue(GravityObject::DECAY, 0, 0.5f);
  // The pull fades with exp(-decay * distance): 0.5 * 2 = 1, so 2 * exp(-1), about 0.74, is left.
  // Distance has no sign, so the point below the plane gives the same.
  ExpectNear(Scaled(*field, {7, 7, 2}), {0, 0, -2 * std::exp(-1.0f)});  // two units from the plane
  ExpectNear(Scaled(*field, {7, 7, -2}), {0, 0, -2 * std::exp(-1.0f)});

  // Turning the node turns the pull: its -Z axis now points along +Y.
  node->SetNodeTM(0, RotateXMatrix(PI / 2));
  // Without decay the full strength of 2 is back, and distance no longer matters.
  gravity->GetParamBlock()->SetValue(GravityObject::DECAY, 0, 0.0f);
  ExpectNear(Scaled(*field, {0, 0, 0}), {0, 2, 0});

  gravity->GetParamBlock()->SetValue(GravityObject::TYPE, 0, 1);
  node->SetNodeTM(0, TransMatrix({1, 1, 1}));
  // From (4, 5, 1) to the centre (1, 1, 1) is (-3, -4, 0) with length 5; scaled to length 2 that
  // is (-1.2, -1.6, 0).
  ExpectNear(Scaled(*field, {4, 5, 1}), {-1.2f, -1.6f, 0});  // towards the centre, strength 2
  ExpectNear(Scaled(*field, {1, 1, 1}), {0, 0, 0});          // at the centre: no direction
}

TEST_F(SpaceWarpTest, WindPushesAwayAndTurbulenceVariesDeterministically) {
  auto* wind = new WindObject;
  INode* node = WarpNode(wind);
  std::unique_ptr<ForceField> field(wind->GetForceField(node));
  ExpectNear(Scaled(*field, {3, 3, 3}), {0, 0, -1});
  wind->GetParamBlock()->SetValue(WindObject::TYPE, 0, 1);
  // (0, 3, 4) has length 5, so the unit vector outwards is (0, 0.6, 0.8).
  ExpectNear(Scaled(*field, {0, 3, 4}), {0, 0.6f, 0.8f});  // spherical: away from the centre

  // Back to planar, so that the steady part is (0, 0, -1) again and can be subtracted below.
  wind->GetParamBlock()->SetValue(WindObject::TYPE, 0, 0);
  wind->GetParamBlock()->SetValue(WindObject::TURBULENCE, 0, 3.0f);
  wind->GetParamBlock()->SetValue(WindObject::FREQUENCY, 0, 1.0f);
  const Point3 a = Scaled(*field, {3.3f, 1.7f, 0.2f}), b = Scaled(*field, {13.9f, -4.1f, 6.5f});
  EXPECT_EQ(a, Scaled(*field, {3.3f, 1.7f, 0.2f}));
  EXPECT_NE(a, b);
  EXPECT_NE(
      a, Scaled(*field, {3.3f, 1.7f, 0.2f}, TIME_TICKSPERSEC / 3));  // frequency moves it in time
  // Allows each axis to be off by about 3, the turbulence, which makes 3 * sqrt(3), about 5.2,
  // plus a tenth as slack.
  EXPECT_LE((a - Point3(0, 0, -1)).Length(), 3 * std::sqrt(3.0f) * 1.1f);
}

TEST_F(SpaceWarpTest, BindingsReferToTheirWarpNodeAndOnlyWaveDeforms) {
  struct Case {
    const char* what;
    WSMObject* warp;
    Class_ID binding;
    bool deforms;
  };
  const Case cases[] = {
      {"gravity", new GravityObject, GRAVITY_MOD_CLASS_ID, false},
      {"wind", new WindObject, WIND_MOD_CLASS_ID, false},
      {"wave", new WaveObject, WAVE_MOD_CLASS_ID, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    INode* node = WarpNode(c.warp);
    SimpleWSMMod* mod = c.warp->CreateWSMMod(node);
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->ClassID(), c.binding);
    EXPECT_EQ(mod->SuperClassID(), WSM_CLASS_ID);
    EXPECT_EQ(mod->GetWSMNode(), node);
    EXPECT_EQ(mod->GetWSMObject(0), c.warp);
    // Both sides are truth values: a binding takes any object as input exactly when it deforms.
    EXPECT_EQ(mod->InputType() == defObjectClassID, c.deforms);
    mod->DeleteThis();
    // The warp's node was the last one created, so it must still be at the end of the scene's
    // list.
    EXPECT_EQ(scene.GetNode(scene.NumNodes() - 1), node);  // the node outlives its binding
  }
}

TEST_F(SpaceWarpTest, WaveDisplacesAlongItsZ) {
  auto* wave = new WaveObject;  // amplitude 5, wave length 50
  const Matrix3 at;
  // A quarter of the wave length of 50 is the crest, so z rises from 1 by the amplitude to 6. At
  // 25, half a wave, the height is zero again up to rounding.
  ExpectNear(wave->Displace(0, at, {12.5f, 3, 1}), {12.5f, 3, 6});
  ExpectNear(wave->Displace(0, at, {25, 0, 0}), {25, 0, 0}, 1e-4f);
  // Phase counts whole waves, so 0.25 brings the crest to x = 0.
  wave->GetParamBlock()->SetValue(WaveObject::PHASE, 0, 0.25f);
  ExpectNear(wave->Displace(0, at, {0, 0, 0}), {0, 0, 5});
  wave->GetParamBlock()->SetValue(WaveObject::DECAY, 0, 0.1f);
  // One wave further on is a crest again, reduced by exp(-0.1 * 50) to about 0.03.
  ExpectNear(wave->Displace(0, at, {50, 0, 0}), {50, 0, 5 * std::exp(-5.0f)});
  // In the warp's space: a warp turned 90° about X waves along world -Y.
  wave->GetParamBlock()->SetValue(WaveObject::DECAY, 0, 0.0f);
  wave->GetParamBlock()->SetValue(WaveObject::PHASE, 0, 0.0f);
  ExpectNear(wave->Displace(0, RotateXMatrix(PI / 2), {12.5f, 0, 0}), {12.5f, -5, 0}, 1e-4f);
  // This warp was not given to a node, so the test deletes it itself.
  wave->DeleteThis();
}

TEST_F(SpaceWarpTest, BoundWaveDeformsANodesWorldState) {
  auto* wave = new WaveObject;
  INode* warpNode = WarpNode(wave, TransMatrix({0, 0, 10}));
  TriObject* tri = CreateNewTriObject();
  // The points lie at a quarter, zero and three quarters of a wave, where the sine is 1, 0 and -1.
  tri->mesh.verts = {{12.5f, 0, 0}, {0, 0, 0}, {37.5f, 0, 0}};
  INode* target = scene.CreateObjectNode(tri);
  target->SetNodeTM(0, TransMatrix({0, 0, 10}));  // the points sit at the warp's height
  ASSERT_TRUE(target->BindSpaceWarp(warpNode, wave->CreateWSMMod(warpNode)));
  // The result is in world space: the node's height of 10 plus 5, 0 and -5 gives 15, 10 and 5.
  const ObjectState& ws = target->EvalWorldState(0);
  ASSERT_NE(ws.obj, nullptr);
  ASSERT_EQ(ws.obj->NumPoints(), 3);
  ExpectNear(ws.obj->GetPoint(0), {12.5f, 0, 15});
  ExpectNear(ws.obj->GetPoint(1), {0, 0, 10});
  ExpectNear(ws.obj->GetPoint(2), {37.5f, 0, 5});
  EXPECT_EQ(tri->mesh.verts[0], Point3(12.5f, 0, 0));  // the scene's object is untouched
}

}  // namespace
