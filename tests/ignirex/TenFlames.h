#pragma once
// Test fixture: ten straight flames standing on the x axis, built by a test
// generator, and a 64 x 48 render context whose camera on -y looks at them.

#include "FireFixture.h"
#include "TestGenerator.h"
#include "host/render.h"

/// A geometric object that is only there to carry a node.
class Lump : public GeomObject {
 public:
  Class_ID ClassID() override { return Class_ID(0x7E57, 1); }
};

struct TenFlames : FireFixture {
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
