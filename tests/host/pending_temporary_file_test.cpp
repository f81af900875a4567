// Temporary files being written are removed by the handler that ends the
// program; files renamed into place, released or never known are not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/checked_file.h"

namespace fs = std::filesystem;

namespace {

// In a child process: once RemovePendingTemporaryFiles has run, the program
// is ending and a later rename waits for that end.
TEST(PendingTemporaryFileDeathTest, TheHandlerRemovesOnlyTheFilesStillBeingWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = fs::temp_directory_path() / ("ignirex-pending-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto make = [&](const char* name) {
    std::ofstream(dir / name) << name;
    return (dir / name).string();
  };
  EXPECT_EXIT(
      {
        const PendingTemporaryFile writing(make("writing.tmp"));
        { const PendingTemporaryFile released(make("released.tmp")); }
        PendingTemporaryFile renamed(make("renamed.tmp"));
        if (!renamed.RenameTo((dir / "renamed").string()).empty()) std::_Exit(10);
        make("unknown.tmp");
        RemovePendingTemporaryFiles();
        int missing = 0;
        for (const char* kept : {"released.tmp", "renamed", "unknown.tmp"})
          missing += !fs::exists(dir / kept);
        std::_Exit(fs::exists(dir / "writing.tmp") ? 20 : missing);
      },
      ::testing::ExitedWithCode(0), "");
  fs::remove_all(dir);
}

}  // namespace
