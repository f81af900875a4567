// Numbers on the command line past what the host holds are refused with the
// value: thread counts, frames whose time does not fit the host's ticks.
#include <gtest/gtest.h>

#include <filesystem>

#include "CommandLine.h"

namespace fs = std::filesystem;

// At 160 ticks a frame, which is 30 frames per second, frame 13421772 lies at 2147483520 ticks and
// still fits a signed 32-bit time; the next frame would pass 2147483647.
TEST(CommandLimits, ValuesPastWhatTheHostHoldsAreRefusedWithTheValue) {
  const fs::path dir = fs::temp_directory_path() / ("ignirex-limits-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string fire = std::string(IGNIREX_TEST_DIR) + "/app/fixtures/fire.json";
  const std::string out = " -o " + (dir / "a.png").string();
  struct Case {
    std::string args;
    // The thread counts are expected to end with 105, the frames with 1.
    int exitCode;
    std::string message;
  } cases[] = {
      {"render -q -t 100000" + out, 105, "--threads: Value 100000 not in range 0 to 1024"},
      {"flames " + fire + " -t 100000", 105, "--threads: Value 100000 not in range 0 to 1024"},
      {"render -q --width 8 --height 8 --frames 20000000" + out, 1,
       "ignirex render: --frames: frame 20000000 is out of range (-13421772 to 13421772 at 30 frames per second)"},
      {"flames " + fire + " --frame 2147483647", 1, "frame 2147483647 is beyond the host's time"},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunIgnirex(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    // A refusal has to come before an image is written. The rows share the folder, so a stray file
    // would fail the later ones too.
    EXPECT_TRUE(fs::is_empty(dir)) << c.args;
  }
  fs::remove_all(dir);
}
