// The host's texture side: the XYZ coordinate generator, the standard
// material's colour, map and bump, and maps read by the renderer through the
// shade context on surfaces.
#include "host/texmap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/builtin.h"
#include "host/camera.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/light.h"
#include "host/node.h"
#include "host/primitives.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "host/scene_file.h"

namespace {

// Red where the generator's point has x > 0, blue elsewhere; it can also
// report a fixed height gradient. Counts its updates.
class HalfMap : public Texmap {
 public:
  HalfMap() { MakeRefByID(FOREVER, 0, GetNewDefaultXYZGen()); }
  ~HalfMap() override { DeleteAllRefsFromMe(); }
  Class_ID ClassID() override { return Class_ID(0x7E57, 0x4D41); }
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int) override { return gen_; }
  void SetReference(int, RefTargetHandle target) override { gen_ = dynamic_cast<XYZGen*>(target); }
  XYZGen* GetTheXYZGen() override { return gen_; }
  void Update(TimeValue t, Interval& valid) override {
    ++updates;
    gen_->Update(t, valid);
  }
  AColor EvalColor(ShadeContext& sc) override {
    Point3 p, dp;
    gen_->GetXYZ(sc, p, dp);
    return p.x > 0 ? AColor(1, 0, 0) : AColor(0, 0, 1);
  }
  Point3 EvalNormalPerturb(ShadeContext& sc) override { return sc.doMaps ? gradient : Point3(); }
  int updates = 0;
  Point3 gradient;

 private:
  XYZGen* gen_ = nullptr;
};

struct ShadedPoint : ShadeContext {
  explicit ShadedPoint(const Point3& camera) { point = camera; }
};

// The parameter block of a host object (its reference 0).
IParamBlock* Block(ReferenceTarget* owner) {
  return dynamic_cast<IParamBlock*>(owner->GetReference(0));
}

void SetGen(XYZGen* gen, int system, Point3 offset, Point3 tiling, Point3 angle) {
  IParamBlock* b = Block(gen);
  b->SetValue(0, 0, system);
  b->SetValue(1, 0, offset);
  b->SetValue(2, 0, tiling);
  b->SetValue(3, 0, angle);
  Interval valid = FOREVER;
  gen->Update(0, valid);
}

// A top view (orthographic, width 100, 8 x 8 pixels) of a plane of size 50
// whose object sits at x = 10; a sun straight above.
class TexturedPlane : public ::testing::Test {
 protected:
  TexturedPlane() {
    RegisterBuiltinClasses();
    core->NewScene();
    auto* plane = new PlaneObject;
    plane->GetParamBlock()->SetValue(PlaneObject::LENGTH, 0, 50.0f);
    plane->GetParamBlock()->SetValue(PlaneObject::WIDTH, 0, 50.0f);
    node = core->CreateObjectNode(plane, "Plane");
    node->SetObjOffsetPos(Point3(10, 0, 0));
    auto* cam = new OrthoCamera;
    cam->GetParamBlock()->SetValue(OrthoCamera::WIDTH, 0, 100.0f);
    core->CreateObjectNode(cam, "Top")->GetTMController()->SetPosition(0, {0, 0, 100});
    auto* sun = new DirectionalLight;
    sun->GetParamBlock()->SetValue(HostLight::COLOR, 0, Color(1, 1, 1));
    core->CreateObjectNode(sun);
    mtl = NewStandardMaterial();
    node->SetMtl(mtl);
  }
  ~TexturedPlane() override { core->NewScene(); }
  Bitmap render() {
    RenderParams s;
    s.width = s.height = 8;
    s.threads = 2;
    Bitmap bm;
    EXPECT_EQ(renderer.Render(core->GetScene(), 0, s, bm), RenderStatus::Done);
    return bm;
  }
  ISubMap* slots() { return static_cast<ISubMap*>(mtl->GetInterface(SUBMAP_INTERFACE)); }
  Interface* core = GetCOREInterface();
  Renderer renderer;
  INode* node = nullptr;
  Mtl* mtl = nullptr;
};
}  // namespace

// The generator's point: the shaded point in object or world coordinates,
// rotated (degrees about x, y, z), scaled by the tiling, moved by the offset.
TEST(XYZCoordinates, MapsTheShadedPointInItsSpace) {
  RegisterBuiltinClasses();
  XYZGen* gen = GetNewDefaultXYZGen();
  ShadedPoint sc(Point3(1, 2, 3));  // no render context: camera space is world space
  sc.camToObj.SetTrans(Point3(-10, 0, 0));
  struct Case {
    const char* name;
    int system;
    Point3 offset, tiling, angle, expected;
  };
  const Case cases[] = {
      {"object", 0, {}, {1, 1, 1}, {}, {-9, 2, 3}},
      {"world", 1, {}, {1, 1, 1}, {}, {1, 2, 3}},
      {"offset", 1, {5, 0, -1}, {1, 1, 1}, {}, {6, 2, 2}},
      {"tiling", 1, {}, {2, 0.5f, 1}, {}, {2, 1, 3}},
      {"angle about z", 1, {}, {1, 1, 1}, {0, 0, 90}, {-2, 1, 3}},
      {"all", 1, {1, 1, 1}, {2, 2, 2}, {0, 0, 90}, {-3, 3, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetGen(gen, c.system, c.offset, c.tiling, c.angle);
    Point3 p, dp;
    gen->GetXYZ(sc, p, dp);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-5f);
  }
  gen->Reset();
  Interval valid = FOREVER;
  gen->Update(0, valid);
  Point3 p, dp;
  gen->GetXYZ(sc, p, dp);
  EXPECT_NEAR(p.x, -9, 1e-5f) << "reset: object coordinates, no transform";
  EXPECT_EQ(gen->SuperClassID(), XYZGEN_CLASS_ID);
  gen->DeleteMe();
}

TEST_F(TexturedPlane, TheMaterialsColourShadesTheSurface) {
  Block(mtl)->SetValue(0, 0, Color(0.25f, 0.5f, 1.0f));
  const Bitmap bm = render();
  EXPECT_NEAR(bm.Pixel(3, 3).r, 0.25f, 1e-5f);
  EXPECT_NEAR(bm.Pixel(3, 3).b, 1.0f, 1e-5f);
}

// The map reads the shaded point in the object's coordinates: the object
// sits at x = 10, so the red half starts right of world x = 10.
TEST_F(TexturedPlane, TheDiffuseMapIsReadInTheObjectsCoordinates) {
  auto* map = new HalfMap;
  ASSERT_EQ(slots()->NumSubTexmaps(), 2);
  EXPECT_EQ(slots()->GetSubTexmapSlotName(0), "diffuse map");
  EXPECT_EQ(slots()->GetSubTexmapSlotName(1), "bump map");
  slots()->SetSubTexmap(0, map);
  EXPECT_EQ(slots()->GetSubTexmap(0), map);
  const Bitmap bm = render();
  EXPECT_EQ(map->updates, 1) << "once per frame, before the rows";
  // Pixel x's centre lies at world x = 12.5 (x + 0.5) - 50; the plane spans -15 to 35.
  for (int x = 3; x < 7; ++x) {
    const bool red = (x + 0.5f) * 12.5f - 50 > 10;
    SCOPED_TRACE(x);
    EXPECT_NEAR(bm.Pixel(x, 3).r, red ? 1.0f : 0.0f, 1e-5f);
    EXPECT_NEAR(bm.Pixel(x, 3).b, red ? 0.0f : 1.0f, 1e-5f);
  }
  // Half the map over the grey diffuse colour.
  Block(mtl)->SetValue(1, 0, 0.5f);
  EXPECT_NEAR(render().Pixel(5, 3).r, 0.75f, 1e-5f);
  // In world coordinates the red half starts at world x = 0.
  SetGen(map->GetTheXYZGen(), 1, {}, {1, 1, 1}, {});
  Block(mtl)->SetValue(1, 0, 1.0f);
  const Bitmap world = render();
  EXPECT_NEAR(world.Pixel(4, 3).r, 1.0f, 1e-5f);
  EXPECT_NEAR(world.Pixel(3, 3).r, 0.0f, 1e-5f);
}

// A bump map's gradient along the surface tilts the normal against it: a
// gradient of 1 along x gives a normal 45 degrees over, lit by cos 45 under
// a sun straight above. The gradient's part along the normal tilts nothing.
TEST_F(TexturedPlane, TheBumpMapTiltsTheNormalAgainstTheGradient) {
  auto* map = new HalfMap;
  slots()->SetSubTexmap(1, map);
  Block(mtl)->SetValue(0, 0, Color(1, 1, 1));
  struct Case {
    Point3 gradient;
    float amount, lit;
  };
  const Case cases[] = {{{0, 0, 0}, 1, 1},
                        {{1, 0, 0}, 1, std::sqrt(0.5f)},
                        {{0, 0, 5}, 1, 1},
                        {{1, 0, 0}, 0, 1},
                        {{0.5f, 0, 0}, 2, std::sqrt(0.5f)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gradient.x) + " " + std::to_string(c.gradient.z) + " amount " +
                 std::to_string(c.amount));
    map->gradient = c.gradient;
    Block(mtl)->SetValue(2, 0, c.amount);
    EXPECT_NEAR(render().Pixel(3, 3).r, c.lit, 1e-5f);
  }
}

TEST_F(TexturedPlane, MaterialsAreSavedWithTheScene) {
  RegisterGeometryClasses(TheClassDirectory());
  Block(mtl)->SetValue(0, 0, Color(0.25f, 0.5f, 1.0f));
  const std::vector<uint8_t> bytes = WriteSceneBytes(core->GetScene(), {});
  core->NewScene();
  ReadSceneBytes(bytes.data(), bytes.size(), "mtl.irs");
  INode* loaded = core->GetINodeByName("Plane");
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->GetMtl(), nullptr);
  EXPECT_EQ(loaded->GetMtl()->ClassID(), STANDARD_MATERIAL_CLASS_ID);
  Point3 diffuse;
  Interval valid = FOREVER;
  Block(loaded->GetMtl())->GetValue(0, 0, diffuse, valid);
  EXPECT_EQ(diffuse, Point3(0.25f, 0.5f, 1.0f));
  mtl = loaded->GetMtl();
  const Bitmap bm = render();
  EXPECT_NEAR(bm.Pixel(3, 3).g, 0.5f, 1e-5f);
}

TEST(MaterialClasses, AreRegisteredByName) {
  RegisterBuiltinClasses();
  struct Case {
    const char* name;
    SClass_ID sclass;
  };
  for (const Case& c :
       {Case{"standard", MATERIAL_CLASS_ID}, Case{"XYZ Coordinates", XYZGEN_CLASS_ID}}) {
    ClassDesc* d = TheClassDirectory().FindByName(c.name);
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(d->SuperClassID(), c.sclass) << c.name;
  }
}
