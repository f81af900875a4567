// Binary scene files in the application: every example scene, saved and
// loaded back, renders to the same bits as the JSON scene it came from; a
// damaged file leaves the loaded scene as it was.
#include "scene/BinaryScene.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "SceneTestSession.h"
#include "host/bitmap.h"
#include "host/core.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "host/scene_file.h"
#include "scene/SceneDescription.h"

namespace fs = std::filesystem;

namespace {

/// The image and every G-buffer channel of a frame, as bytes.
std::vector<unsigned char> RenderBytes(const LoadedScene& scene, int frame) {
  Interface* ip = GetCOREInterface();
  RenderParams params;
  params.width = 96;
  params.height = 72;
  params.threads = 2;
  params.background = scene.render.background;
  params.volumes = scene.render.volumes;
  params.camera = scene.render.camera.empty() ? nullptr : ip->GetINodeByName(scene.render.camera);
  Bitmap image;
  Renderer().Render(ip->GetScene(), frame * GetTicksPerFrame(), params, image);
  const auto* pixels = reinterpret_cast<const unsigned char*>(image.Pixels().data());
  std::vector<unsigned char> bytes(pixels, pixels + image.Pixels().size() * sizeof(RGBA));
  for (int bit = 0; bit < 32; ++bit) {
    const uint32_t channel = 1u << bit;
    if (!(image.ChannelsPresent() & channel)) continue;
    const auto* data = static_cast<const unsigned char*>(image.GetChannel(channel));
    bytes.insert(bytes.end(), data, data + size_t(GBufferChannelSize(channel)) * 96 * 72);
  }
  return bytes;
}

/// A file of the test's own in the temporary folder (other test runs may share it).
std::string TempFile(const std::string& name) {
  return ::testing::TempDir() + std::to_string(getpid()) + "-" + name;
}

std::vector<std::string> ExampleScenes() {
  std::vector<std::string> scenes;
  for (const auto& entry : fs::directory_iterator(fs::path(IGNIREX_SOURCE_DIR) / "examples"))
    if (entry.path().extension() == ".json") scenes.push_back(entry.path().string());
  std::sort(scenes.begin(), scenes.end());
  return scenes;
}

TEST(BinaryScene, EveryExampleRendersTheSameAfterSaveAndLoad) {
  if (!FireAvailable()) GTEST_SKIP() << "the fire module is not built";
  const std::vector<std::string> scenes = ExampleScenes();
  ASSERT_FALSE(scenes.empty());
  for (const std::string& json : scenes) {
    SCOPED_TRACE(json);
    const LoadedScene original = LoadSceneFile(json);
    const int frames[] = {original.render.firstFrame, (original.render.firstFrame + original.render.lastFrame) / 2};
    std::vector<std::vector<unsigned char>> expected;
    for (int f : frames) expected.push_back(RenderBytes(original, f));

    const std::string irs = TempFile(fs::path(json).stem().string() + ".irs");
    SaveBinaryScene(original, irs);
    GetCOREInterface()->NewScene();
    const LoadedScene loaded = LoadAnySceneFile(irs);
    EXPECT_EQ(loaded.render.camera, original.render.camera);
    EXPECT_EQ(loaded.render.output, original.render.output);
    EXPECT_EQ(loaded.framesPerSecond, original.framesPerSecond);
    EXPECT_EQ(loaded.render.volumes, original.render.volumes);
    EXPECT_EQ(loaded.nodes.size(), original.nodes.size());
    EXPECT_EQ(loaded.environment.size(), original.environment.size());
    for (size_t i = 0; i < std::size(frames); ++i)
      EXPECT_TRUE(RenderBytes(loaded, frames[i]) == expected[i]) << "frame " << frames[i];
    GetCOREInterface()->NewScene();
    fs::remove(irs);
  }
}

TEST(BinaryScene, DamagedFileKeepsTheLoadedScene) {
  const std::string json = (fs::path(IGNIREX_SOURCE_DIR) / "examples" / "default.json").string();
  const LoadedScene original = LoadSceneFile(json);
  const std::string irs = TempFile("damaged.irs");
  SaveBinaryScene(original, irs);
  fs::resize_file(irs, fs::file_size(irs) / 2);
  Scene* before = &GetCOREInterface()->GetScene();
  const int nodes = before->NumNodes();
  try {
    LoadAnySceneFile(irs);
    ADD_FAILURE() << "loaded";
  } catch (const SceneFileError& e) {
    EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
  }
  EXPECT_EQ(&GetCOREInterface()->GetScene(), before);
  EXPECT_EQ(before->NumNodes(), nodes);
  GetCOREInterface()->NewScene();
  fs::remove(irs);
}

}  // namespace

// Files the reader accepts though a reference is empty: an emitter of the
// fire, a node's object, a node's transform controller. Describing,
// saving and rendering them must not trip over the gap.
TEST(BinaryScene, EmptyReferencesAreDescribedSavedAndRendered) {
  if (!FireAvailable()) GTEST_SKIP() << "the fire module is not built";
  const struct {
    const char* file;
    const char* described;  // what the description says of the gap
  } cases[] = {
      {"emitter_reference_none.irs", "    emitters: (missing), Log 2, Log 3, Log 4, Log 5\n"},
      {"object_reference_none.irs", "  Box: (missing)\n"},
      {"transform_reference_none.irs", "    no transform controller\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const LoadedScene scene = LoadAnySceneFile(Fixture(std::string("damaged/") + c.file));
    const std::string text = DescribeScene(scene);
    EXPECT_NE(text.find(c.described), std::string::npos) << text;
    const std::string saved = TempFile(c.file);
    SaveBinaryScene(scene, saved);
    EXPECT_FALSE(RenderBytes(scene, 0).empty());
    EXPECT_NE(DescribeScene(LoadAnySceneFile(saved)).find(c.described), std::string::npos)
        << "the saved file keeps the gap";
    fs::remove(saved);
  }
  GetCOREInterface()->NewScene();
}
