/*
 * Checks which folder GetDir returns for APP_PLUGCFG_DIR as three environment variables vary, and
 * that the folder exists afterwards. Each table row sets its variables through EnvVar guards, asks
 * for the directory and lets the guards restore the environment before the next row. The folders
 * lie under a base path that carries the process id, so parallel runs do not share it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/core.h"

namespace {

// Sets an environment variable for one test and restores it after.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old value is copied because setenv may invalidate the pointer getenv returned. A
    // variable that was unset leaves old_ without a value, which is not the same as one set to "".
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard.
  const char* name_;
  std::optional<std::string> old_;
};

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(Directories, PlugInConfigurationDirectory) {
  const std::string base = ::testing::TempDir() + "dirs_test_" + std::to_string(getpid());
  std::system(("rm -rf '" + base + "'").c_str());
  Interface* ip = GetCOREInterface();
  struct Case {
    const char *override_, *xdg, *home, *expected;
  };
  const std::string b = base;
  const std::string cfg = b + "/cfg", slashed = cfg + "//", xdg = b + "/xdg",
                    home = b + "/home";
  const Case cases[] = {
      {cfg.c_str(), xdg.c_str(), home.c_str(), "/cfg"},      // the override wins
      {slashed.c_str(), nullptr, home.c_str(), "/cfg"},  // without trailing slashes
      {nullptr, xdg.c_str(), home.c_str(), "/xdg/ignirex"},
      {nullptr, "relative", home.c_str(), "/home/.config/ignirex"},  // a relative one is ignored
      {nullptr, nullptr, home.c_str(), "/home/.config/ignirex"},
  };
  for (const Case& c : cases) {
    EnvVar o("IGNIREX_CONFIG_DIR", c.override_), x("XDG_CONFIG_HOME", c.xdg),
        h("HOME", c.home);
    const std::string dir = ip->GetDir(APP_PLUGCFG_DIR);
    EXPECT_EQ(dir, b + c.expected);
    EXPECT_TRUE(IsDirectory(dir)) << dir << " is made when missing";
  }
  EXPECT_EQ(ip->GetDir(1), "") << "no other directory";
  std::system(("rm -rf '" + base + "'").c_str());
}

}  // namespace
