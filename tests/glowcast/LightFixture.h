#pragma once
// Test fixture: the light module's class in the host's directory, a stand-in
// fire whose flames and shading the test sets, and a render context whose
// camera space is world space.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "GlowcastModule.h"
#include "IgnirexLight.h"
#include "IgnirexLightDesc.h"
#include "LightParams.h"
#include "Resources.h"
#include "host/atmospheric.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/iparamb2.h"
#include "host/module_loader.h"
#include "host/node.h"
#include "host/render.h"
#include "host/scene.h"
#include "shared/FireBuild.h"

inline void linkGlowcastModule() {
  static HINSTANCE module = [] {
    HINSTANCE h = RegisterLinkedModule("glowcast-linked", GlowcastResources());
    GlowcastInstance = h;
    TheClassDirectory().Add(GetIgnirexLightDesc(), "glowcast-linked");
    return h;
  }();
  GlowcastInstance = module;
}

/// A fire as the light sees it: flames of straight points and a shading
/// that adds one colour to every segment.
class StandInFire : public Atmospheric, public IFireBuild {
 public:
  explicit StandInFire(Color emit = Color(1.0f, 0.5f, 0.25f)) : emit(emit) {}
  Class_ID ClassID() override { return FIRE_EFFECT_CLASS_ID; }
  std::string GetName() override { return "Tarvo Ignirex"; }
  void* GetInterface(uint32_t id) override {
    return id == FIRE_BUILD_INTERFACE ? static_cast<IFireBuild*>(this) : Atmospheric::GetInterface(id);
  }
  void Update(TimeValue, Interval&) override { ++updates; }
  void Shade(ShadeContext& sc, const Point3&, const Point3&, Color& color, Color&, bool) override {
    color += emit;
    ++shades;
    lastScreenX = sc.ScreenCoord().x;
  }
  /// A flame of `n` points going up from `base`, one unit apart.
  void addFlame(int serial, int n, const Point3& base = Point3()) {
    points.emplace_back();
    for (int j = 0; j < n; ++j) points.back().push_back(base + Point3(0.0f, 0.0f, float(j)));
    FlameRecord r{};
    r.serial = serial;
    r.pointCount = n;
    records.push_back(r);
    for (size_t k = 0; k < records.size(); ++k) records[k].points = points[k].data();
  }
  int instanceCount() const override { return 0; }
  const FlameInstance* instances() const override { return nullptr; }
  int instancePointTotal() const override { return 0; }
  int flameCount() const override { return int(records.size()); }
  const FlameRecord* flame(int i) const override { return &records[size_t(i)]; }
  INode* flameEmitterNode(int) const override { return nullptr; }

  Color emit;
  int updates = 0;
  std::atomic<int> shades{0};
  std::atomic<int> lastScreenX{0};  // the light may colour on several threads
  std::vector<std::vector<Point3>> points;
  std::vector<FlameRecord> records;
};

/// Answers the cancel query as told.
class TestServices : public RenderServices {
 public:
  bool Occluded(const Point3&, const Point3&) const override { return false; }
  float HitDistance(const Point3&, const Point3&, float maxDist) const override { return maxDist; }
  bool Cancelled() const override { return cancelled; }
  bool cancelled = false;
};

struct LightFixture : ::testing::Test {
  void SetUp() override {
    linkGlowcastModule();
    ip = GetCOREInterface();
    ip->NewScene();
    light = new IgnirexLight;
    node = ip->CreateObjectNode(light, "IgnirexLight_01");
    rgc.devWidth = rgc.devHeight = 64;
    rgc.services = &services;
    sc.globContext = &rgc;
  }
  void TearDown() override {
    if (desc) desc->DeleteThis();
    ip->NewScene();
  }
  IParamBlock2* general() { return light->Block(PB_GENERAL); }
  IParamBlock2* sublight() { return light->Block(PB_SUBLIGHT); }
  IParamBlock2* shadow() { return light->Block(PB_SHADOW); }
  StandInFire* addFire(Color emit = Color(1.0f, 0.5f, 0.25f)) {
    auto* fire = new StandInFire(emit);
    ip->AddAtmosphere(fire);
    light->addLightAtmosphere(fire);
    return fire;
  }
  /// A new descriptor, updated at t.
  IgnirexLightDesc* update(TimeValue t = 0) {
    if (desc) desc->DeleteThis();
    desc = new IgnirexLightDesc(light, node);
    EXPECT_EQ(desc->Update(t, &rgc, true, true), 1);
    desc->UpdateViewDepParams(rgc.worldToCam);
    return desc;
  }
  /// The light at world point p with normal n, as seen from pixel (x, y).
  Color illuminate(const Point3& p, const Point3& n, int x = 3, int y = 4, bool* lit = nullptr) {
    sc.point = p;
    sc.normal = n;
    sc.screen = {x, y};
    Color c;
    Point3 dir(7, 7, 7);
    float dot = 0, coef = 0;
    const bool ok = desc->Illuminate(sc, n, c, dir, dot, coef);
    if (lit) *lit = ok;
    if (ok) {
      EXPECT_EQ(coef, 1.0f);
      EXPECT_EQ(dir, Point3(7, 7, 7)) << "the direction is left alone";
    }
    lastCosineSum = dot;
    return c;
  }
  Interface* ip = nullptr;
  IgnirexLight* light = nullptr;
  INode* node = nullptr;
  IgnirexLightDesc* desc = nullptr;
  TestServices services;
  RenderGlobalContext rgc;
  ShadeContext sc;
  float lastCosineSum = 0;
};
