// The image encoder's shared object is opened from lib/ beside the command's
// own folder wherever the command is, with the library path as a fallback,
// and a command that cannot open it says which file it tried and why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CommandLine.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBuiltLib = fs::path(IGNIREX_PLUGIN_DIR) / ".." / ".." / "lib";

enum class Encoder { Built, Missing, Damaged };

// A copy of the built command in `root` (bin/ignirex, bin/plugins, lib/ with
// the host library) whose lib/ holds the built encoder, none or a damaged one.
std::string InstallAt(const fs::path& root, Encoder encoder) {
  fs::create_directories(root / "bin");
  fs::create_directories(root / "lib");
  std::error_code ec;
  // A hard link is a copy for /proc/self/exe, and costs nothing.
  fs::create_hard_link(IgnirexCommand(), root / "bin" / "ignirex", ec);
  if (ec) fs::copy_file(IgnirexCommand(), root / "bin" / "ignirex");
  fs::create_directory_symlink(fs::canonical(IGNIREX_PLUGIN_DIR), root / "bin" / "plugins");
  fs::create_symlink(fs::canonical(kBuiltLib / "libignirex_host.so"),
                     root / "lib" / "libignirex_host.so");
  const fs::path library = root / "lib" / "libignirex_images.so";
  if (encoder == Encoder::Built)
    fs::create_symlink(fs::canonical(kBuiltLib / "libignirex_images.so"), library);
  if (encoder == Encoder::Damaged) std::ofstream(library) << "not a shared object\n";
  return (root / "bin" / "ignirex").string();
}

TEST(EncoderLoading, ARelocatedCommandOpensItsOwnEncoderOrSaysWhichFileFailed) {
  const fs::path dir =
      fs::temp_directory_path() / ("ignirex-relocated-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const fs::path missing = dir / "missing" / "lib" / "libignirex_images.so";
  const fs::path damaged = dir / "damaged" / "lib" / "libignirex_images.so";
  struct Case {
    const char* name;
    Encoder encoder;
    std::string prefix;   // the environment
    std::string message;  // empty: the image is written
  } cases[] = {
      {"whole", Encoder::Built, "unset LD_LIBRARY_PATH;", ""},
      {"missing", Encoder::Missing, "unset LD_LIBRARY_PATH;",
       "cannot write images: the image encoder did not load: " + missing.string() +
           " does not exist, and the library path has none (libignirex_images.so: cannot open "
           "shared object file"},
      {"on-the-library-path", Encoder::Missing,
       "export LD_LIBRARY_PATH=" + fs::canonical(kBuiltLib).string() + ";", ""},
      {"damaged", Encoder::Damaged, "unset LD_LIBRARY_PATH;",
       "cannot write images: the image encoder did not load: " + damaged.string() + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir / c.name;
    const std::string command = InstallAt(root, c.encoder);
    const fs::path image = root / "out.png";
    const CommandResult r =
        RunCommand(command, "render -q --width 16 --height 12 -o " + image.string(), c.prefix);
    if (c.message.empty()) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_TRUE(fs::exists(image));
    } else {
      EXPECT_EQ(r.exitCode, 1) << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(image));
    }
  }
  fs::remove_all(dir);
}

}  // namespace
