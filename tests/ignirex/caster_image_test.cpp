// The same fire rendered through the scanline caster, the subdivision tree
// and the brute-force reference.
#include <gtest/gtest.h>

#include "FireFixture.h"
#include "host/bitmap.h"
#include "host/camera.h"
#include "host/primitives.h"
#include "host/renderer.h"
#include "render/BruteForceCaster.h"

namespace {
struct CasterImage : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    auto* log = new CylinderObject;
    log->GetParamBlock()->SetValue(CylinderObject::RADIUS, 0, 5.0f);
    log->GetParamBlock()->SetValue(CylinderObject::HEIGHT, 0, 30.0f);
    INode* emitter = ip->CreateObjectNode(log, "Log");
    INode* target = ip->CreateObjectNode(nullptr, "Target");
    target->SetNodeTM(0, TransMatrix(Point3(0, 0, 30)));
    camera = ip->CreateObjectNode(new PerspectiveCamera, "Cam");
    camera->SetNodeTM(0, TransMatrix(Point3(0, -150, 40)));
    camera->SetLookAtTarget(target);
    fire = addFire();
    fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 80);
    fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
    std::string why;
    ASSERT_TRUE(fire->PickNode("emitters", emitter, why)) << why;
  }
  Bitmap render() {
    RenderParams params;
    params.width = 48;
    params.height = 36;
    params.camera = camera;
    Bitmap out;
    Renderer renderer;
    renderer.Render(ip->GetScene(), 0, params, out);
    return out;
  }
  static float largestDifference(const Bitmap& a, const Bitmap& b) {
    float d = 0;
    for (size_t i = 0; i < a.Pixels().size(); ++i) {
      const RGBA &p = a.Pixels()[i], &q = b.Pixels()[i];
      d = std::max({d, std::fabs(p.r - q.r), std::fabs(p.g - q.g), std::fabs(p.b - q.b),
                    std::fabs(p.a - q.a)});
    }
    return d;
  }
  static float meanDifference(const Bitmap& a, const Bitmap& b) {
    double d = 0;
    for (size_t i = 0; i < a.Pixels().size(); ++i) {
      const RGBA &p = a.Pixels()[i], &q = b.Pixels()[i];
      d += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b);
    }
    return float(d / (3.0 * double(a.Pixels().size())));
  }
  static float brightness(const Bitmap& a) {
    float s = 0;
    for (const RGBA& p : a.Pixels()) s += p.r + p.g + p.b;
    return s;
  }
  INode* camera = nullptr;
  Fire* fire = nullptr;
};
}  // namespace

TEST_F(CasterImage, BothCastersMatchTheBruteForceReference) {
  Bitmap scanline = render();
  ASSERT_GT(brightness(scanline), 1.0f) << "the fire shows";

  fire->SetPBValue(PB_RAYTRACING_DETECTION, 0, DETECTION_ALWAYS_RAYTRACE);
  Bitmap tree = render();

  fire->replaceRayCaster(1, new BruteForceCaster);
  Bitmap brute = render();

  // The scanline caster and the reference march the same ray over the same
  // hits: identical images. The tree cuts the ray at the fire's box; its
  // samples then sit where float rounding puts them, which the march's
  // thresholds turn into differences of about one 8-bit step at most.
  EXPECT_EQ(largestDifference(scanline, brute), 0.0f);
  EXPECT_LT(largestDifference(tree, brute), 1.0f / 255);
  EXPECT_LT(meanDifference(tree, brute), 1e-4f);
}
