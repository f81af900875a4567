// Particle systems in scene files: a cache's file found beside the scene,
// its faults reported at both places, and the particle examples giving a
// frame rendered alone the same image as after the frames before it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "SceneTestSession.h"
#include "host/bitmap.h"
#include "host/core.h"
#include "host/node.h"
#include "host/particle_cache.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "scene/BinaryScene.h"
#include "scene/ObjectData.h"
#include "scene/SceneError.h"
#include "scene/SceneLoader.h"

namespace fs = std::filesystem;

namespace {

/// A folder of the test's own with a cache file in it.
struct CacheFolder {
  // The process number in the folder's name keeps test processes that run at the same time apart.
  // The stream is a temporary, so the file is written out and closed before the constructor ends
  // and a load can read it at once.
  explicit CacheFolder(const std::string& csv) {
    dir = fs::path(::testing::TempDir()) / ("particles-" + std::to_string(getpid()));
    fs::create_directories(dir / "caches");
    std::ofstream(dir / "caches" / "sparks.csv") << csv;
  }
  // Runs on an early return from a failed ASSERT too.
  // ABinarySceneWhoseCacheFileIsGoneLoadsWithAWarning also relies on it to make the cache file
  // disappear.
  ~CacheFolder() { fs::remove_all(dir); }
  fs::path dir;
};

const char* kScene = R"({
  "nodes": [
    { "name": "Sparks", "object": { "class": "particle cache", "file": "caches/sparks.csv" } }
  ]
})";

// Draws the nodes of the core interface's current scene; `scene` supplies only the background and
// the camera's name. The caller must therefore pass the scene that was loaded last and not yet
// cleared.
std::vector<unsigned char> RenderBytes(const LoadedScene& scene, int frame) {
  Interface* ip = GetCOREInterface();
  RenderParams params;
  params.width = 96;
  params.height = 72;
  params.threads = 2;
  params.background = scene.render.background;
  params.camera = ip->GetINodeByName(scene.render.camera);
  Bitmap image;
  Renderer().Render(ip->GetScene(), frame * GetTicksPerFrame(), params, image);
  // The pixels are copied out as raw bytes because the bitmap ends with this function, and because
  // two images are to count as equal only when every bit agrees.
  const auto* pixels = reinterpret_cast<const unsigned char*>(image.Pixels().data());
  return std::vector<unsigned char>(pixels, pixels + image.Pixels().size() * sizeof(RGBA));
}

}  // namespace

TEST(ParticleScene, ACachesFileIsReadFromTheScenesFolder) {
  CacheFolder folder("frame,id,x,y,z\n3,7,0,0,0\n3,8,1,0,0\n4,8,2,0,0\n");
  const LoadedScene s = LoadSceneText(kScene, "sparks.json", folder.dir);
  ASSERT_EQ(s.nodes.size(), 1u);
  auto* cache = dynamic_cast<ParticleCache*>(s.nodes[0]->GetObjectRef());
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->ParticleLife(0, -1), 2);
  EXPECT_EQ(fs::path(cache->FilePath()), fs::absolute(folder.dir / "caches" / "sparks.csv").lexically_normal());
  // Three rows hold two ids: 7 in frame 3, and 8 in frames 3 and 4. The text counts the ids, not
  // the rows.
  EXPECT_EQ(DescribeObjectData(cache), "2 particles in frames 3 to 4 from 'sparks.csv'");
  // The loaded nodes belong to a scene shared by the tests of one process, so each test that loads
  // one clears it. The faulty-file test below counts nodes and expects none.
  GetCOREInterface()->NewScene();
}

TEST(ParticleScene, AFaultyCacheFileFailsAtItsNameWithTheFilesLine) {
  CacheFolder folder("frame,id,x,y,z\n0,1,0,0,0\n0,1,5,0,0\n");
  try {
    LoadSceneText(kScene, "sparks.json", folder.dir);
    FAIL() << "loaded";
  } catch (const SceneError& e) {
    const std::string cachePath = fs::absolute(folder.dir / "caches" / "sparks.csv").lexically_normal().string();
    // The message carries two places, first the file name's in the scene and then the faulty row's
    // in the cache file.
    EXPECT_EQ(std::string(e.what()),
              "sparks.json:3:72: " + cachePath + ":3: particle 1 appears twice in frame 0 (first at line 2)");
  }
  EXPECT_EQ(GetCOREInterface()->GetScene().NumNodes(), 0) << "nothing half-loaded";
}

TEST(ParticleScene, ACacheWithoutAFileIsAnError) {
  try {
    LoadSceneText(R"({ "nodes": [ { "name": "C", "object": { "class": "particle cache" } } ] })", "c.json", ".");
    FAIL() << "loaded";
  } catch (const SceneError& e) {
    EXPECT_NE(std::string(e.what()).find("\"file\""), std::string::npos) << e.what();
  }
}

TEST(ParticleScene, ABinarySceneWhoseCacheFileIsGoneLoadsWithAWarning) {
  // Lies beside the cache folder, not in it, so that it outlives the folder and can be loaded
  // again afterwards.
  const fs::path irs = fs::path(::testing::TempDir()) / ("particles-" + std::to_string(getpid()) + ".irs");
  {
    // The inner block sets the folder's lifetime: the first reload happens while the cache file
    // exists, the second after the closing brace has removed it.
    CacheFolder folder("frame,id,x,y,z\n0,1,0,0,0\n");
    SaveBinaryScene(LoadSceneText(kScene, "sparks.json", folder.dir), irs.string());
    // Clears the scene that was saved, so what is checked next comes from the binary file alone.
    GetCOREInterface()->NewScene();
    const LoadedScene again = LoadAnySceneFile(irs.string());
    EXPECT_TRUE(again.warnings.empty());
    auto* cache = dynamic_cast<ParticleCache*>(again.nodes.at(0)->GetObjectRef());
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->ParticleLife(0, -1), 1) << "read again from the saved path";
    GetCOREInterface()->NewScene();
  }
  const LoadedScene gone = LoadAnySceneFile(irs.string());
  ASSERT_EQ(gone.warnings.size(), 1u);
  EXPECT_NE(gone.warnings[0].find("'Sparks' (particle cache) has no particles: "), std::string::npos)
      << gone.warnings[0];
  EXPECT_NE(gone.warnings[0].find("not a readable regular file"), std::string::npos) << gone.warnings[0];
  GetCOREInterface()->NewScene();
  fs::remove(irs);
}

TEST(ParticleScene, AFrameOfTheParticleExamplesRendersAloneAsAfterTheFramesBefore) {
  if (!FireAvailable()) GTEST_SKIP() << "the fire module is not built";
  for (const char* example : {"torch-embers.json", "cache-swirl.json"}) {
    SCOPED_TRACE(example);
    const std::string path = (fs::path(IGNIREX_SOURCE_DIR) / "examples" / example).string();
    const int N = 14;
    LoadedScene scene = LoadSceneFile(path);
    std::vector<unsigned char> inOrder;
    // Each pass replaces the bytes of the one before, so after the loop only frame 14 is left,
    // drawn after frames 0 to 13.
    for (int f = 0; f <= N; ++f) inOrder = RenderBytes(scene, f);
    // Clearing and loading again gives the single render a simulation that has seen no earlier
    // frame; without it both images would come from the same run of frames.
    GetCOREInterface()->NewScene();
    scene = LoadSceneFile(path);
    // Compared inside EXPECT_TRUE, so a difference does not print the image's bytes.
    EXPECT_TRUE(RenderBytes(scene, N) == inOrder);
    GetCOREInterface()->NewScene();
  }
}
