// `ignirex preset`: run as a user runs it, with a settings directory of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SceneTestSession.h"
#include "host/atmospheric.h"
#include "host/inifile.h"
#include "scene/BinaryScene.h"
#include "scene/Parameters.h"

namespace fs = std::filesystem;

namespace {
// The program is expected one folder above the plugin directory that the build passes in.
const std::string command = std::string(IGNIREX_PLUGIN_DIR) + "/../ignirex";

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a fresh folder with a scene of two fires and an empty settings folder, and talks
// to the program only through run().
struct PresetCommandTest : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() / ("preset-command-" + std::to_string(getpid()));
    // Clears what an earlier process with the same number may have left, since a leftover preset
    // file would change what "list" prints.
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    // Only the path is set here. The file does not exist until a command or a test writes it,
    // which the first "list" depends on.
    presets = (dir / "config" / "Ignirex.cfg").string();
    // Tall's length runs linearly from 10 at frame 0 to 70 at frame 10, so a preset shows at which
    // frame it was taken. Small sets no parameters, so a preset loaded into it replaces default
    // values.
    std::ofstream(dir / "scene.json") << R"({
  "nodes": [ { "name": "Head", "object": { "class": "sphere" } },
             { "name": "Wick", "object": { "class": "sphere", "radius": 2 } } ],
  "environment": [
    { "class": "Tarvo Ignirex", "name": "Tall", "emitters": "Head",
      "params": { "Length": { "keys": [[0, 10], [10, 70]], "interpolation": "linear" },
                  "Number of flames": 77, "Distortion size": 9 } },
    { "class": "Tarvo Ignirex", "name": "Small", "emitters": "Wick" } ] })";
  }
  void TearDown() override { fs::remove_all(dir); }
  // Runs `ignirex preset <args>`; answers the exit status, with what it wrote in `out`.
  int run(const std::string& args) {
    // The variable is set for this one command, which keeps the user's own presets out of the
    // test. Input from /dev/null means there is no terminal to answer questions, and both output
    // streams go to one file, so `out` holds messages and errors alike.
    const std::string line = "IGNIREX_CONFIG_DIR='" + (dir / "config").string() + "' " + command +
                             " preset " + args + " </dev/null >'" + (dir / "out.txt").string() +
                             "' 2>&1";
    const int status = std::system(line.c_str());
    // The shell empties the file at each run, so `out` holds the text of the latest command only.
    out = ReadAll(dir / "out.txt");
    // std::system answers a wait status that must be decoded. An end other than a normal exit
    // gives -1, which matches neither the 0 nor the 1 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string scene() const { return (dir / "scene.json").string(); }
  fs::path dir;
  std::string presets, out;
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
}  // namespace

TEST_F(PresetCommandTest, SaveListLoadRemove) {
  ASSERT_EQ(run("list"), 0) << out;
  EXPECT_EQ(out, "no presets in " + presets + "\n");

  ASSERT_NE(run(scene() + " Tall"), 0) << "a subcommand is needed";
  // The fire is asked for as "tall" and found as 'Tall'; the message uses the scene's spelling.
  ASSERT_EQ(run("save " + scene() + " 'Tall fire' --fire tall"), 0) << out;
  EXPECT_TRUE(Has(out, "saved preset 'Tall fire' of 'Tall' to " + presets)) << out;
  EXPECT_EQ(IniGetString("Tall fire", "Length", "", presets), "10") << "at time 0";
  ASSERT_EQ(run("save " + scene() + " Swirl --fire Tall --blocks Fractals --frame 5"), 0) << out;
  // With --blocks only the named block's parameters are stored, here 17 entries.
  EXPECT_EQ(IniGetSection("Swirl", presets).size(), 17u);
  // The preset has the same name as one of its parameters, so this also shows that section names
  // and keys are kept apart.
  ASSERT_EQ(run("save " + scene() + " Length --fire Tall --blocks particles --frame 5"), 0) << out;
  // Halfway between the keys: 10 + (70 - 10) * 5 / 10 = 40.
  EXPECT_EQ(IniGetString("Length", "Length", "", presets), "40") << "at frame 5";

  ASSERT_EQ(run("list"), 0);
  // Presets are listed in the order they were saved, not by the alphabet.
  EXPECT_EQ(out, "Tall fire\nSwirl\nLength\n");

  const fs::path irs = dir / "small.irs";
  // Preset names are found without regard to case, while the messages give the stored spelling.
  // The result goes to a file of its own, which is read back below.
  ASSERT_EQ(run("load " + scene() + " 'tall FIRE' --fire Small -o " + irs.string()), 0) << out;
  EXPECT_TRUE(Has(out, "loaded preset 'Tall fire' (all blocks) into 'Small'")) << out;
  EXPECT_TRUE(Has(out, "  Number of flames: 40 -> 77")) << out;
  EXPECT_TRUE(Has(out, "  Distortion size: 5 -> 9")) << out;
  LoadedScene saved = LoadAnySceneFile(irs.string());
  ASSERT_EQ(saved.environment.size(), 2u);
  std::string flames;
  // Fires keep the order of the scene file, so element 1 is Small, the one the preset was loaded
  // into.
  for (const ParamRef& p : ListParameters(saved.environment[1]))
    if (p.name == "Number of flames") flames = ParamValueText(p.block, p.index, 0);
  EXPECT_EQ(flames, "77") << "the written scene holds the preset";
  GetCOREInterface()->NewScene();

  ASSERT_EQ(run("remove swirl"), 0) << out;
  EXPECT_EQ(out, "removed preset 'Swirl' from " + presets + "\n");
  ASSERT_EQ(run("list"), 0);
  EXPECT_EQ(out, "Tall fire\nLength\n");
}

TEST_F(PresetCommandTest, MistakesAreNamed) {
  // One preset must exist, because several messages below list what the file holds or suggest its
  // name.
  ASSERT_EQ(run("save " + scene() + " Tall --fire Tall"), 0);
  struct Case {
    std::string args, message;
  };
  const Case cases[] = {
      {"save " + scene() + " X", "ignirex preset: " + scene() +
                                     " has 2 fires; choose one with --fire (Tall, Small)"},
      {"save " + scene() + " X --fire Smal", "ignirex preset: " + scene() +
                                                 " has no fire 'Smal' — did you mean 'Small'? (fires: Tall, Small)"},
      {"save " + scene() + " 'a]b' --fire Tall", "ignirex preset: a preset name cannot hold ']' or a line break: 'a]b'"},
      {"save " + scene() + " '  ' --fire Tall", "ignirex preset: a preset needs a name"},
      {"save " + scene() + " X --fire Tall --blocks fractal",
       "ignirex preset: unknown block 'fractal' — did you mean 'Fractals'? (blocks: Appearance, Topology "
       "and dynamics, Particles and viewports, Fractals, Color fractal mapping, Miscellaneous)"},
      {"load " + scene() + " Tal --fire Small", "ignirex preset: no preset 'Tal' in " + presets +
                                                     " — did you mean 'Tall'? (it holds: Tall)"},
      {"load " + scene() + " Tall --fire Small -o x.json",
       "ignirex preset: the output must be a binary scene file (.irs), not 'x.json'"},
      {"save " + scene() + " X --fire Tall --frame 99999999", "ignirex preset: frame 99999999 is out of range (-13421772 to 13421772)"},
      {"remove Nothing", "ignirex preset: no preset 'Nothing' in " + presets + " (it holds: Tall)"},
      {"import " + (dir / "none.cfg").string(), "ignirex preset: no presets in " + (dir / "none.cfg").string()},
  };
  for (const Case& c : cases) {
    // Each mistake must end with status 1 and print its message and nothing else, as `out` is
    // compared whole.
    EXPECT_EQ(run(c.args), 1) << c.args;
    EXPECT_EQ(out, c.message + "\n") << c.args;
  }
  // Checked after all the cases, so a failed "save" that still wrote a section, or a "remove" that
  // took one away, would show here.
  EXPECT_EQ(IniSectionNames(presets), (std::vector<std::string>{"Tall"})) << "nothing was written";
}

TEST_F(PresetCommandTest, ImportKeepsExistingPresetsUnlessOverwriting) {
  const std::string source = (dir / "shared.cfg").string();
  // Each Length differs from the 1 stored under Torch below, so the value read later tells which
  // file a preset came from.
  std::ofstream(source) << "[Torch]\nLength=30\n[Candle]\nLength=8\n[Blue]\nLength=20\n";
  std::ofstream(presets) << "[Torch]\nLength=1\n";
  // Not a terminal: the question is answered "no" and shown.
  ASSERT_EQ(run("import " + source), 0) << out;
  EXPECT_TRUE(Has(out, "Ignirex preset exists: The preset 'Torch' already exists. Overwrite? (no)")) << out;
  EXPECT_TRUE(Has(out, "imported 2 of 3 presets from " + source + " into " + presets + ": Candle, Blue")) << out;
  EXPECT_TRUE(Has(out, "kept the existing Torch (--overwrite replaces them)")) << out;
  // The old value proves that Torch was left alone while the other two presets were imported;
  // declining a question does not make the command fail.
  EXPECT_EQ(IniGetString("Torch", "Length", "", presets), "1");

  // A name after the file limits the import to that preset, again without regard to case. With
  // --overwrite the question is not asked, so the old 1 gives way to 30.
  ASSERT_EQ(run("import " + source + " torch --overwrite"), 0) << out;
  EXPECT_FALSE(Has(out, "Overwrite?")) << out;
  EXPECT_EQ(IniGetString("Torch", "Length", "", presets), "30");
  EXPECT_EQ(run("import " + source + " Tourch"), 1);
  EXPECT_TRUE(Has(out, "no preset 'Tourch' in " + source + " — did you mean 'Torch'?")) << out;
}
