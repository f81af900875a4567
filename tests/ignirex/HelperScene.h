#pragma once
// Test fixture: the fire module's classes, a fresh scene, splines and
// generator helpers that pick them.

#include <string>
#include <vector>

#include "FireFixture.h"
#include "helpers/IgnirexGen.h"
#include "host/primitives.h"
#include "host/shape.h"
#include "host/viewport.h"

struct HelperScene : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    static const bool registered = [] {
      RegisterGeometryClasses(TheClassDirectory());
      return true;
    }();
    (void)registered;
  }
  /// A counter-clockwise circle of radius r in the XY plane.
  INode* circle(float r, const char* name = "Circle") {
    auto* c = new CircleShape;
    c->GetParamBlock()->SetValue(CircleShape::RADIUS, 0, r);
    return ip->CreateObjectNode(c, name);
  }
  /// An open line of corner knots.
  INode* line(const std::vector<Point3>& points, const char* name = "Line") {
    auto* s = new SplineShape;
    s->SetLine(points, false);
    return ip->CreateObjectNode(s, name);
  }
  /// A helper in the scene that picked `source` (when given).
  IgnirexGen* helper(INode* source, INode** node = nullptr, const char* name = "Gen") {
    auto* gen = new IgnirexGen(true);
    INode* n = ip->CreateObjectNode(gen, name);
    if (node) *node = n;
    if (source) {
      std::string why;
      EXPECT_TRUE(gen->PickNode("spline", source, why)) << why;
    }
    return gen;
  }
  /// A square view from above: world XY maps to the screen one unit per pixel
  /// around the origin at pixel (100, 100), +Y up.
  static RenderGlobalContext topView() {
    RenderGlobalContext gc;
    gc.devWidth = gc.devHeight = 200;
    gc.projType = PROJ_PARALLEL;
    gc.xc = gc.yc = 100;
    gc.xscale = 1;
    gc.yscale = -1;
    gc.camToWorld = TransMatrix(Point3(0, 0, 1000));
    gc.worldToCam = Inverse(gc.camToWorld);
    return gc;
  }
};
