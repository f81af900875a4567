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
#include "host/stream.h"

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

// A shadow type of six maps that shadows everything seen by the face
// looking down (-Z) and nothing else.
class FaceShadows : public ShadowType {
 public:
  class Face : public ShadowGenerator {
   public:
    int Update(TimeValue, RenderGlobalContext*, const Matrix3& frame, float, float fov, float) override {
      down_ = VectorTransform(frame, Point3(0, 0, -1)).z < -0.99f;
      return fov == PI / 2 ? 1 : 0;
    }
    float Sample(ShadeContext&, const Point3&, const Color&) override { return down_ ? 0.0f : 1.0f; }

   private:
    bool down_ = false;
  };
  bool CanDoOmni() override { return false; }
  ShadowGenerator* CreateShadowGenerator(ObjLightDesc*) override {
    ++made;
    return new Face;
  }
  int made = 0;
};

TEST_F(ShadowScene, OmniLightWithAShadowMapShadowsLikeItsRays) {
  OmniLight* light = Build(true);
  // The box lower (z = 5 to 15): its shadow ends at |x| = 10, inside the
  // light's downward cube face, which reaches |x| = 30 on the ground.
  core->GetINodeByName("Box")->GetTMController()->SetPosition(0, {0, 0, 5});
  const Bitmap rays = Render();
  std::string reason;
  ASSERT_TRUE(light->SetShadowType(new ShadowMapType(256), reason)) << reason;
  const Bitmap map = Render();
  int differ = 0, dark = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      differ += (map.Pixel(x, y).r == 0) != (rays.Pixel(x, y).r == 0);
      dark += map.Pixel(x, y).r == 0;
    }
  EXPECT_GT(dark, 4) << "the box casts a shadow";
  EXPECT_LE(differ, 4) << "only the shadow's edge may fall on other pixels";
  EXPECT_EQ(map.Pixel(18, 9).r, rays.Pixel(18, 9).r) << "in the open";
  // Each face's map answers for its own directions.
  auto* faces = new FaceShadows;
  ASSERT_TRUE(light->SetShadowType(faces, reason));
  const Bitmap byFace = Render();
  EXPECT_EQ(faces->made, 6);
  EXPECT_EQ(byFace.Pixel(14, 9).r, 0.0f) << "x = 22.5 lies in the downward face, which shadows all";
  EXPECT_EQ(byFace.Pixel(18, 9).r, rays.Pixel(18, 9).r) << "x = 42.5 lies in the +X face, which shadows nothing";
}

TEST(LightShadowTypes, DirectionalLightTakesRayTracedShadowsOnly) {
  DirectionalLight light;
  ASSERT_NE(light.GetShadowType(), nullptr);
  EXPECT_TRUE(light.GetShadowType()->CanDoOmni()) << "ray-traced by default";
  auto* map = new ShadowMapType;
  std::string reason;
  EXPECT_FALSE(light.SetShadowType(map, reason));
  EXPECT_NE(reason.find("ray-traced shadows only"), std::string::npos) << reason;
  EXPECT_TRUE(light.GetShadowType()->CanDoOmni());
  map->DeleteThis();
  // A file that hands it one anyway leaves the reference empty (the reader calls that damage).
  light.MakeRefByID(FOREVER, 1, new ShadowMapType);
  EXPECT_EQ(light.GetShadowType(), nullptr);
}

TEST(LightShadowTypes, ExclusionListIsSavedAndLoaded) {
  OmniLight light;
  light.GetExclusionList().SetInclude(true);
  light.GetExclusionList().Add("Wall");
  light.GetExclusionList().Add("Floor");
  ISave save;
  ASSERT_EQ(light.Save(&save), IO_OK);
  OmniLight copy;
  ILoad load(save.Bytes());
  ASSERT_EQ(copy.Load(&load), IO_OK);
  EXPECT_TRUE(copy.GetExclusionList().IsInclude());
  EXPECT_EQ(copy.GetExclusionList().Names(), (std::vector<std::string>{"Wall", "Floor"}));
  // A count past what the chunk holds is damage, not a loop of a billion names.
  std::vector<uint8_t> bytes = save.Bytes();
  bytes[6 + 1] = bytes[6 + 2] = bytes[6 + 3] = 0x7F;
  ILoad damaged(bytes);
  OmniLight other;
  EXPECT_EQ(other.Load(&damaged), IO_ERROR);
  EXPECT_TRUE(other.GetExclusionList().Names().empty());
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
