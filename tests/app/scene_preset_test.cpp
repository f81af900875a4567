// "preset" on a fire entry of a scene file: loaded before the entry's params.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SceneTestSession.h"
#include "host/atmospheric.h"
#include "host/inifile.h"
#include "scene/Parameters.h"
#include "scene/SceneLoader.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a scratch folder holding a small preset file, and builds scene text around the
// one piece of JSON under test. A test passes that piece to load and reads parameters back through
// value, or passes it to error and compares the whole message. Loading fills the host's current
// scene, so TearDown empties that as well as removing the folder.
struct ScenePresetTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(FireAvailable()) << "the Fire class cannot be created in this build";
    dir = fs::temp_directory_path() / ("scene-preset-" + std::to_string(getpid()));
    fs::create_directories(dir / "presets");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before a test loads it. [Broken] has a Length that is not a number, for the error case.
    std::ofstream(dir / "presets" / "fires.cfg")
        << "[Torch]\nLength=35\nNumber of flames=120\nBrightness=0.35\n"
           "palUp=2 (0 0 0 0) (1 0 0 1)\n"
           "[Broken]\nLength=tall\n";
  }
  void TearDown() override {
    GetCOREInterface()->NewScene();
    fs::remove_all(dir);
  }
  // A scene whose one fire has `entry` added to its members.
  LoadedScene load(const std::string& entry) {
    const std::string text = R"({ "nodes": [ { "name": "Head", "object": { "class": "sphere" } } ],
  "environment": [ { "class": "Tarvo Ignirex", "name": "Fire", "emitters": "Head",
    )" + entry + R"( } ] })";
    // scene.json is never written; its path is only passed along with the text.
    return LoadSceneText(text, (dir / "scene.json").string(), dir);
  }
  std::string value(const LoadedScene& scene, const std::string& name) {
    for (const ParamRef& p : ListParameters(scene.environment.at(0)))
      if (p.name == name) return ParamValueText(p.block, p.index, 0);
    // An unknown name gives a text that fails the comparison.
    return "?";
  }
  // The message of the error a scene gives, with its line and column.
  std::string error(const std::string& entry) {
    try {
      load(entry);
    } catch (const SceneError& e) {
      return std::to_string(e.line()) + ":" + std::to_string(e.column()) + ": " + e.message();
    }
    // No expected message equals this word, so a scene that loads by mistake fails its case.
    return "loaded";
  }
  fs::path dir;
};

}  // namespace

TEST_F(ScenePresetTest, ThePresetComesBeforeTheEntrysParams) {
  // "torch" finds [Torch], so case does not matter. Brightness is 0.35 in the preset and ends as
  // 0.5 from params.
  LoadedScene scene = load(R"("preset": { "file": "presets/fires.cfg", "name": "torch" },
    "params": { "Brightness": 0.5 })");
  EXPECT_EQ(value(scene, "Length"), "35");
  EXPECT_EQ(value(scene, "Number of flames"), "120");
  EXPECT_EQ(value(scene, "Brightness"), "0.5") << "the entry's own value wins";
  EXPECT_EQ(value(scene, "Step size"), "1") << "what the preset lacks keeps its default";
}

TEST_F(ScenePresetTest, OnlyTheNamedBlocks) {
  // "particles" is enough to pick the block whose full name is "Particles and viewports". The
  // preset's 120 flames and 0.35 brightness are left out.
  LoadedScene scene = load(R"("preset": { "file": "presets/fires.cfg", "name": "Torch",
    "blocks": ["particles"] })");
  EXPECT_EQ(value(scene, "Length"), "35");
  EXPECT_EQ(value(scene, "Number of flames"), "40") << "block 1 was not named";
  EXPECT_EQ(value(scene, "Brightness"), "0.2");
}

TEST_F(ScenePresetTest, ErrorsNameTheirPlace) {
  const std::string file = (dir / "presets" / "fires.cfg").string();
  struct Case {
    const char* entry;
    std::string message;
  };
  // Columns count from 1. With the entry at column 5, the preset's brace is at 15 and the file
  // value at 25; that value takes 19 characters with its quotes, which puts the name value at 54.
  const Case cases[] = {
      {R"("preset": { "file": "presets/fires.cfg", "name": "Torhc" })",
       "3:54: no preset 'Torhc' in " + file + " — did you mean 'Torch'? (it holds: Torch, Broken)"},
      {R"("preset": { "file": "presets/none.cfg", "name": "Torch" })",
       "3:25: cannot read the preset file '" + (dir / "presets" / "none.cfg").string() + "'"},
      {R"("preset": { "file": "presets/fires.cfg", "name": "Torch", "blocks": ["Fractal"] })",
       "3:74: unknown block 'Fractal' — did you mean 'Fractals'? (blocks: Appearance, Topology and "
       "dynamics, Particles and viewports, Fractals, Color fractal mapping, Miscellaneous)"},
      {R"("preset": { "file": "presets/fires.cfg", "name": "Broken" })",
       "3:54: the preset 'Broken' in " + file +
           " has values that do not read, for 'Fire' (Tarvo Ignirex): Length: 'tall'"},
      {R"("preset": { "file": "presets/fires.cfg" })", "3:15: a preset needs \"name\""},
      {R"("preset": { "name": "Torch", "flie": "x" })",
       "3:34: unknown key 'flie' in a preset — did you mean 'file'?"},
      {R"("preset": "Torch")", "3:15: expected an object for a preset, found a string (\"Torch\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(error(c.entry), c.message) << c.entry;
}

TEST(ExamplePresets, EveryShippedPresetIsWholeAndItsSceneLoads) {
  ASSERT_TRUE(FireAvailable());
  const fs::path dir = fs::path(IGNIREX_SOURCE_DIR) / "examples" / "presets";
  const std::string file = (dir / "Ignirex.cfg").string();
  const std::vector<std::string> names = IniSectionNames(file);
  // Vectors compare in order, so moving a section within the file fails here too.
  EXPECT_EQ(names, (std::vector<std::string>{"Campfire", "Torch", "Candle", "Blue gas flame", "Burst"}));
  for (const std::string& name : names)
    EXPECT_EQ(IniGetSection(name, file).size(), 79u) << name << ": every block with the palettes";
  int scenes = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().string());
    LoadedScene scene = LoadSceneFile(entry.path().string());  // a preset that does not read fails here
    ASSERT_EQ(scene.environment.size(), 1u);
    ++scenes;
    GetCOREInterface()->NewScene();
  }
  // Without this count, a folder with no scene files would pass.
  EXPECT_EQ(scenes, 5);
}
