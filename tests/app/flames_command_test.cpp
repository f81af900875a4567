// `ignirex flames`: the flame build of a frame as JSON, run as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Runs the built `ignirex flames` command through the shell and checks its exit status and the
// JSON it writes. runFlames passes the output path, waits for the command and reads the file back
// as text, which the tests compare or parse. Each test works in a temporary directory named after
// its process id, so runs side by side do not meet.
const std::string command = std::string(IGNIREX_PLUGIN_DIR) + "/../ignirex";
const std::string fixture = std::string(IGNIREX_TEST_DIR) + "/app/fixtures/fire.json";

// Runs the command; answers its exit status and what it wrote to the file.
int runFlames(const std::string& args, const fs::path& out, std::string& text) {
  const std::string line = command + " flames " + args + " -o " + out.string() + " 2>/dev/null";
  const int status = std::system(line.c_str());
  // If the command wrote no file, the stream fails to open and `text` ends up empty.
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  // std::system gives a wait status, not the exit code; a command ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(FlamesCommand, WritesEveryRecordTheSameWhateverTheThreads) {
  const fs::path dir = fs::temp_directory_path() / ("flames-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string one, four;
  ASSERT_EQ(runFlames(fixture + " --frame 12 -t 1", dir / "one.json", one), 0);
  ASSERT_EQ(runFlames(fixture + " --frame 12 -t 4", dir / "four.json", four), 0);
  EXPECT_EQ(one, four) << "the build does not depend on the thread count";

  const nlohmann::json build = nlohmann::json::parse(one);
  EXPECT_EQ(build["frame"], 12);
  ASSERT_EQ(build["fires"].size(), 1u);
  const auto& flames = build["fires"][0]["flames"];
  ASSERT_GT(flames.size(), 0u);
  int alive = 0;
  for (const auto& f : flames) {
    // pointCount is the common length of the three arrays, one entry per point.
    const int n = f["pointCount"];
    EXPECT_EQ(f["points"].size(), size_t(n));
    EXPECT_EQ(f["alpha"].size(), size_t(n));
    EXPECT_EQ(f["mapValues"].size(), size_t(n));
    EXPECT_TRUE(f["emitter"] == "Logs" || f["emitter"] == "Twigs") << f["emitter"];
    // Dead flames are written too, so a list that is not empty does not prove that anything burns.
    if (!f["dead"]) ++alive;
  }
  EXPECT_GT(alive, 0);
  fs::remove_all(dir);
}

TEST(FlamesCommand, BadSceneFailsWithoutWriting) {
  const fs::path dir = fs::temp_directory_path() / ("flames-bad-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string text;
  EXPECT_EQ(runFlames(dir.string() + "/missing.json", dir / "out.json", text), 1);
  EXPECT_FALSE(fs::exists(dir / "out.json"));
  fs::remove_all(dir);
}
