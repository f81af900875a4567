// A disk that takes no more (here a file-size limit): every command that
// writes a file fails with the path and the reason, and leaves no file,
// neither the one asked for nor its temporary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CommandLine.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlaneScene = R"({ "render": { "width": 800, "height": 600, "camera": "Top" },
  "nodes": [
    { "name": "Ground", "object": { "class": "plane", "length": 100, "width": 100 } },
    { "name": "Sun", "object": { "class": "directional light" } },
    { "name": "Top", "object": { "class": "ortho camera", "width": 150 }, "transform": { "position": [0, 0, 50] } } ] })";

TEST(FullDisk, EveryWrittenFileFailsWithItsPathAndReasonAndLeavesNothing) {
  const fs::path dir = fs::temp_directory_path() / ("ignirex-full-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "out");
  const std::string scene = (dir / "plane.json").string();
  std::ofstream(scene) << kPlaneScene;
  const std::string fire = std::string(IGNIREX_TEST_DIR) + "/app/fixtures/fire.json";
  const std::string presets = std::string(IGNIREX_SOURCE_DIR) + "/examples/presets/Ignirex.cfg";
  const fs::path out = dir / "out";
  struct Case {
    std::string args, file;
  } cases[] = {
      {"render -q " + scene + " -o", "a.png"},   {"render -q " + scene + " -o", "a.jpg"},
      {"render -q " + scene + " -o", "a.exr"},   {"render -q " + scene + " -o", "a.tif"},
      {"flames " + fire + " --frame 12 -o", "f.json"}, {"flames " + fire + " --frame 12 --obj", "f.obj"},
      {"save " + fire + " -o", "f.irs"},
      {"preset save " + fire + " Mine --file", "p.cfg"},
      {"preset import " + presets + " --file", "p.cfg"},
  };
  for (const Case& c : cases) {
    const std::string path = (out / c.file).string();
    const CommandResult r = RunIgnirex(c.args + " " + path, "ulimit -f 1;");
    EXPECT_EQ(r.exitCode, 1) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find("cannot write " + path + ": File too large"), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_TRUE(fs::is_empty(out)) << c.file;
    // The same command writes the file when the disk takes it.
    EXPECT_EQ(RunIgnirex(c.args + " " + path).exitCode, 0) << c.args;
    EXPECT_TRUE(fs::exists(path)) << c.file;
    fs::remove(path);
  }
  fs::remove_all(dir);
}

}  // namespace
