// Rendering by the renderer's volume march: a fire alone looks as its own
// Shade makes it look; in fog the two ways differ where the fog lies between
// the camera, the flames and what is behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SceneTestSession.h"
#include "host/bitmap.h"
#include "host/core.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "scene/SceneLoader.h"

namespace {
std::string Example(const std::string& name) {
  return std::string(IGNIREX_SOURCE_DIR) + "/examples/" + name;
}

// Frame 0 of a scene at 96 x 72, with its volumes or the ones given.
Bitmap RenderExample(const std::string& name, RenderVolumes volumes, RenderVolumes* own = nullptr) {
  Interface* core = GetCOREInterface();
  const LoadedScene scene = LoadSceneFile(Example(name));
  if (own) *own = scene.render.volumes;
  RenderParams params;
  params.width = 96;
  params.height = 72;
  params.threads = 3;
  params.background = scene.render.background;
  params.camera = core->GetINodeByName(scene.render.camera);
  params.volumes = volumes;
  Renderer renderer;
  Bitmap bitmap;
  EXPECT_EQ(renderer.Render(core->GetScene(), 0, params, bitmap), RenderStatus::Done);
  core->NewScene();
  return bitmap;
}

float Channel(const RGBA& p, int k) { return k == 0 ? p.r : k == 1 ? p.g : k == 2 ? p.b : p.a; }
}  // namespace

// The fire's Shade clamps its composite to [0, 1]; the march composites in
// linear light. Clamped alike, the images agree to float noise: the march's
// steps run to the end of the flames where Shade stops at opacity.
// The default scene's fire light still takes its colours from the flames.
TEST(VolumeMarch, AFireAloneRendersAsItsShadeDoes) {
  ASSERT_TRUE(FireAvailable());
  for (const char* name : {"campfire.json", "default.json"}) {
    SCOPED_TRACE(name);
    const Bitmap shaded = RenderExample(name, RenderVolumes::Shade);
    const Bitmap marched = RenderExample(name, RenderVolumes::March);
    float worst = 0;
    int bright = 0;
    for (int y = 0; y < shaded.Height(); ++y)
      for (int x = 0; x < shaded.Width(); ++x) {
        for (int k = 0; k < 4; ++k) {
          const float m = Channel(marched.Pixel(x, y), k), s = Channel(shaded.Pixel(x, y), k);
          worst = std::max(worst, std::fabs(std::min(m, 1.0f) - s));
        }
        bright += marched.Pixel(x, y).r > 1;
      }
    EXPECT_LT(worst, 1e-5f);
    EXPECT_GT(bright, 0) << "the march keeps light above 1";
    RecordProperty(std::string("worst clamped difference in ") + name, std::to_string(worst));
  }
}

// The mist lies in front of the flames and behind them: marched, the flames
// are veiled only by the mist before them; shaded one effect after the other,
// the mist veils them over the whole way to the ground behind.
TEST(VolumeMarch, FogFireMarchesByDefaultAndShowsTheFlamesInTheirDepth) {
  ASSERT_TRUE(FireAvailable());
  RenderVolumes own = RenderVolumes::Shade;
  const Bitmap marched = RenderExample("fog-fire.json", RenderVolumes::March, &own);
  EXPECT_EQ(own, RenderVolumes::March);
  const Bitmap shaded = RenderExample("fog-fire.json", RenderVolumes::Shade);
  // The flames' middle, where the ground is far behind them.
  double marchedRed = 0, shadedRed = 0;
  for (int y = 40; y < 50; ++y)
    for (int x = 38; x < 58; ++x) {
      marchedRed += std::min(marched.Pixel(x, y).r, 1.0f);
      shadedRed += shaded.Pixel(x, y).r;
    }
  EXPECT_GT(marchedRed, shadedRed * 1.1);
  // The sky is all mist either way.
  EXPECT_NEAR(marched.Pixel(2, 2).r, shaded.Pixel(2, 2).r, 1e-5f);
}

TEST(VolumeMarch, SceneFilesChooseTheVolumesByName) {
  const std::string head = R"({ "render": { "volumes": )";
  EXPECT_EQ(LoadSceneText(head + R"("march" } })", "v.json", ".").render.volumes,
            RenderVolumes::March);
  EXPECT_EQ(LoadSceneText(head + R"("shade" } })", "v.json", ".").render.volumes,
            RenderVolumes::Shade);
  EXPECT_EQ(LoadSceneText(R"({ "render": {} })", "v.json", ".").render.volumes,
            RenderVolumes::Shade);
  try {
    LoadSceneText(head + R"("marched" } })", "v.json", ".");
    ADD_FAILURE() << "loaded";
  } catch (const SceneError& e) {
    EXPECT_EQ(std::string(e.message()),
              "'volumes' of \"render\" has no choice 'marched' \u2014 did you mean 'march'?");
  }
}
