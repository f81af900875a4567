// A fire whose gizmo or emitter is animated, rendered frame after frame
// through the host renderer: every frame shows what that frame's build made.
#include <gtest/gtest.h>

#include "FireFixture.h"
#include "host/bitmap.h"
#include "host/camera.h"
#include "host/primitives.h"
#include "host/renderer.h"
#include "host/transform_control.h"

namespace {
struct AnimatedFireRender : FireFixture {
  /// A log emitting into a box gizmo, a camera looking at them.
  void makeScene() {
    ip->NewScene();
    auto* log = new CylinderObject;
    log->GetParamBlock()->SetValue(CylinderObject::RADIUS, 0, 5.0f);
    log->GetParamBlock()->SetValue(CylinderObject::HEIGHT, 0, 30.0f);
    emitter = ip->CreateObjectNode(log, "Log");
    INode* target = ip->CreateObjectNode(nullptr, "Target");
    target->SetNodeTM(0, TransMatrix(Point3(0, 0, 30)));
    camera = ip->CreateObjectNode(new PerspectiveCamera, "Cam");
    camera->SetNodeTM(0, TransMatrix(Point3(0, -150, 40)));
    camera->SetLookAtTarget(target);
    gizmo = boxGizmo(200, 200, 200);
    gizmo->SetNodeTM(0, TransMatrix(Point3(0, 0, -50)));
    fire = addFire();
    fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 80);
    fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
    std::string why;
    ASSERT_TRUE(fire->PickNode("emitters", emitter, why)) << why;
  }
  /// Keys on the node's position at frames 0 and 10 (positions `a` and `b`).
  static void keyPosition(INode* node, const Point3& a, const Point3& b) {
    TransformController* c = node->GetTMController();
    ASSERT_NE(c, nullptr);
    c->SetKey(TransformController::POSITION, 0, a);
    c->SetKey(TransformController::POSITION, 10 * GetTicksPerFrame(), b);
  }
  Bitmap render(int frame) {
    RenderParams params;
    params.width = 48;
    params.height = 36;
    params.camera = camera;
    Bitmap out;
    Renderer renderer;
    renderer.Render(ip->GetScene(), frame * GetTicksPerFrame(), params, out);
    return out;
  }
  /// Pixels where the fire changes the image: the render against one
  /// without the fire's atmosphere.
  int firePixels(int frame) {
    // The fire first, as the first render of a frame.
    const Bitmap with = render(frame);
    fire->SetPBValue(PB_RENDER_ATMOSPHERE, 0, 0);
    const Bitmap without = render(frame);
    fire->SetPBValue(PB_RENDER_ATMOSPHERE, 0, 1);
    int count = 0;
    for (size_t i = 0; i < with.Pixels().size(); ++i) {
      const RGBA &p = with.Pixels()[i], &q = without.Pixels()[i];
      if (std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.01f) ++count;
    }
    return count;
  }
  INode* emitter = nullptr;
  INode* camera = nullptr;
  INode* gizmo = nullptr;
  Fire* fire = nullptr;
};
}  // namespace

TEST_F(AnimatedFireRender, EveryFrameShowsItsFlames) {
  struct Case {
    const char* what;
    bool keyGizmo, keyEmitter;
  };
  const Case cases[] = {
      {"still gizmo and emitter", false, false},
      {"gizmo with two equal keys", true, false},
      {"emitter moving slowly", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeScene();
    if (c.keyGizmo) keyPosition(gizmo, Point3(0, 0, -50), Point3(0, 0, -50));
    if (c.keyEmitter) keyPosition(emitter, Point3(0, 0, 0), Point3(5, 0, 0));
    fire->AppendGizmo(gizmo);
    const int first = firePixels(0);
    EXPECT_GT(first, 100) << "the fire shows at frame 0";
    for (int frame = 1; frame <= 3; ++frame) {
      // What the build made at that frame: live flames.
      Interval valid = FOREVER;
      fire->Update(frame * GetTicksPerFrame(), valid);
      int live = 0;
      for (int k = 0; k < fire->flameCount(); ++k) live += fire->flame(k)->dead ? 0 : 1;
      EXPECT_GT(live, 40) << "frame " << frame;
      EXPECT_GT(firePixels(frame), first / 2) << "frame " << frame;
    }
  }
}
