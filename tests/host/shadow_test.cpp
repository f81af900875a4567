// Shadows: the host's lights through the scene's surfaces, the two shadow
// generators against an analytic occluder, and include/exclude lists.
#include <gtest/gtest.h>

#include "host/camera.h"
#include "host/core.h"
#include "host/light.h"
#include "host/node.h"
#include "host/primitives.h"
#include "host/render.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "host/shadow.h"

namespace {

class ShadowScene : public ::testing::Test {
 protected:
  ShadowScene() { core->NewScene(); }
  ~ShadowScene() override { core->NewScene(); }

  // A ground plane, a 10-unit box floating from z = 15 to 25 over the
  // origin, a camera looking straight down and an omni light at (0, 0, 30).
  OmniLight* Build(bool shadows) {
    auto* plane = new PlaneObject;
    plane->GetParamBlock()->SetValue(PlaneObject::LENGTH, 0, 100.0f);
    plane->GetParamBlock()->SetValue(PlaneObject::WIDTH, 0, 100.0f);
    core->CreateObjectNode(plane, "Ground")->SetWireColor(0xFFFFFF);
    auto* box = new BoxObject;
    for (int p : {BoxObject::LENGTH, BoxObject::WIDTH, BoxObject::HEIGHT}) box->GetParamBlock()->SetValue(p, 0, 10.0f);
    core->CreateObjectNode(box, "Box")->GetTMController()->SetPosition(0, {0, 0, 15});
    auto* cam = new OrthoCamera;
    cam->GetParamBlock()->SetValue(OrthoCamera::WIDTH, 0, 100.0f);
    core->CreateObjectNode(cam, "Top")->GetTMController()->SetPosition(0, {0, 0, 100});
    auto* light = new OmniLight;
    light->SetShadow(shadows);
    core->CreateObjectNode(light, "Lamp")->GetTMController()->SetPosition(0, {0, 0, 30});
    return light;
  }
  // Ground pixels of a 20 x 20 render (5 units each): x = 7.5 lies in the
  // box's shadow yet outside its footprint; x = 42.5 is in the open.
  Bitmap Render() {
    RenderParams s;
    s.width = s.height = 20;
    s.threads = 2;
    Bitmap bm;
    EXPECT_EQ(Renderer().Render(core->GetScene(), 0, s, bm), RenderStatus::Done);
    return bm;
  }
  Interface* core = GetCOREInterface();
};

TEST_F(ShadowScene, OmniLightCastsRayTracedShadowsOnlyWhenAsked) {
  OmniLight* light = Build(true);
  Bitmap lit = Render();
  EXPECT_EQ(lit.Pixel(11, 9).r, 0.0f) << "in the box's shadow";
  EXPECT_GT(lit.Pixel(18, 9).r, 0.05f) << "in the open";
  EXPECT_GT(lit.Pixel(10, 10).r, 0.5f) << "the box's own top faces the light";
  light->SetShadow(false);
  Bitmap plain = Render();
  EXPECT_GT(plain.Pixel(11, 9).r, 0.1f);
  EXPECT_EQ(plain.Pixel(18, 9).r, lit.Pixel(18, 9).r);
}

TEST_F(ShadowScene, ExclusionListLeavesNodesUnlit) {
  OmniLight* light = Build(false);
  light->GetExclusionList().Add("Ground");
  Bitmap excluded = Render();
  EXPECT_EQ(excluded.Pixel(18, 9).r, 0.0f);
  EXPECT_GT(excluded.Pixel(10, 10).r, 0.5f);
  light->GetExclusionList().SetInclude(true);  // now only the ground
  Bitmap included = Render();
  EXPECT_GT(included.Pixel(18, 9).r, 0.05f);
  EXPECT_EQ(included.Pixel(10, 10).r, 0.0f);
}

// A ground at z = 0 and, over x < 0 only, a roof at z = 5.
class HalfRoof : public RenderServices {
 public:
  float HitDistance(const Point3& o, const Point3& d, float maxDist) const override {
    for (float z : {5.0f, 0.0f}) {
      if (d.z == 0) continue;
      const float t = (z - o.z) / d.z;
      const Point3 p = o + d * t;
      if (t > 1e-4f && t < maxDist && (z == 0 || p.x < 0)) return t;
    }
    return maxDist;
  }
  bool Occluded(const Point3& from, const Point3& to) const override {
    const Point3 d = to - from;
    const float length = d.Length();
    return HitDistance(from, d / length, length) < length * (1 - 1e-5f);
  }
  bool Cancelled() const override { return false; }
};

class Generators : public ::testing::TestWithParam<bool> {};

TEST_P(Generators, AgreeWithTheOccluderBelowTheLight) {
  HalfRoof roof;
  RenderGlobalContext rgc;  // camera space is world space
  rgc.services = &roof;
  ShadowType* type = GetParam() ? static_cast<ShadowType*>(new ShadowMapType(128)) : new RayTracedShadowType;
  ShadowGenerator* g = type->CreateShadowGenerator(nullptr);
  Matrix3 frame;  // looks down -Z from (0, 0, 10)
  frame.SetTrans({0, 0, 10});
  ASSERT_EQ(g->Update(0, &rgc, frame, 1.0f, PI / 2, 100.0f), 1);
  g->UpdateViewDepParams(rgc.worldToCam);
  ShadeContext sc;
  sc.globContext = &rgc;
  const Color white(1.0f, 1.0f, 1.0f);
  for (float x : {-8.0f, -3.0f, -1.0f}) EXPECT_EQ(g->Sample(sc, {x, 2, 0}, white), 0.0f) << x;
  for (float x : {1.0f, 3.0f, 8.0f}) EXPECT_EQ(g->Sample(sc, {x, 2, 0}, white), 1.0f) << x;
  EXPECT_EQ(g->Sample(sc, {-3, 2, 6}, white), 1.0f) << "above the roof";
  g->DeleteThis();
  type->DeleteThis();
}
INSTANTIATE_TEST_SUITE_P(RayTracedAndMap, Generators, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ShadowMap" : "RayTraced"; });

}  // namespace
