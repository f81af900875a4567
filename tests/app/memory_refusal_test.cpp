// Work the memory budget cannot take is refused by the command with the
// value, its place and the estimate; nothing of the frame is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CommandLine.h"

namespace fs = std::filesystem;

namespace {

// A box of 1000 segments a side: about 12 million triangles once built.
constexpr const char* kBoxScene = R"({ "render": { "width": 8, "height": 8, "camera": "Top" },
  "nodes": [
    { "name": "Box", "object": { "class": "box", "length": 10, "width": 10, "height": 10, "segments": 1000 } },
    { "name": "Top", "object": { "class": "ortho camera", "width": 150 }, "transform": { "position": [0, 0, 50] } } ] })";

TEST(MemoryRefusal, PastTheBudgetTheCommandSaysWhatAndWritesNothing) {
  const fs::path dir = fs::temp_directory_path() / ("ignirex-memory-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "out");
  std::ofstream(dir / "box.json") << kBoxScene;
  const std::string render = "render " + (dir / "box.json").string() + " -o " + (dir / "out" / "a.png").string();
  struct Case {
    std::string args, prefix;
    int exitCode;
    std::string message;
  } cases[] = {
      {render + " --width 4000 --height 4000 --max-memory 64M", "", 1,
       "ignirex render: the image of 4000x4000 pixels (--width and --height) needs about 6"},
      {render + " --height 1000000 --max-memory 64M", "", 1,
       "the image of 1000000x1000000 pixels (--height 1000000 and the aspect ratio of "},
      // Samples multiply what a frame holds: the budget names them.
      {render + " --width 2000 --samples 16 --max-memory 1G", "", 1,
       "the image of 2000x2000 pixels at 16x16 samples (--width 2000 and the aspect ratio of "},
      {render + " --samples 1000", "", 1,
       "--samples 1000 is more than the 16 samples per pixel side"},
      // The fire's own records at the sample grid ask the budget too.
      {"render -o " + (dir / "out" / "a.png").string() +
           " --width 100 --samples 16 --max-memory 80M",
       "", 1,
       "ignirex render: frame 0: the pixel records of Campfire for 1600x1200 samples needs about "
       "90 MiB"},
      {render + " --max-memory 64M", "", 1,
       "ignirex render: frame 0: 'segments' 1000 of a box needs about 2.9 GiB, more than the "
       "memory budget of "
       "64 MiB (--max-memory)"},
      {render + " --max-memory 4X", "", 105,
       "--max-memory: '4X' is not a size like 4G, 512M or 800000"},
      // Admitted by the budget, yet more than the process may have: still a message, never an
      // abort.
      {render + " --max-memory 1T --width 30000 --height 30000", "ulimit -v 3000000;", 1,
       "ignirex render: out of memory in frame 0: an allocation failed"},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunIgnirex(c.args, c.prefix);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_TRUE(fs::is_empty(dir / "out")) << c.args;
  }
  fs::remove_all(dir);
}

}  // namespace
