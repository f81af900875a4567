// The host's directories: where plug-ins keep their settings.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/core.h"

namespace {
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string PlugCfgDir() {
  std::string dir = Env("IGNIREX_CONFIG_DIR");
  if (dir.empty()) {
    std::string base = Env("XDG_CONFIG_HOME");
    // The base directory specification: a relative value is to be ignored.
    if (base.empty() || base.front() != '/') {
      std::string home = Env("HOME");
      base = (home.empty() ? std::string(".") : home) + "/.config";
    }
    dir = base + "/ignirex";
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::error_code ignored;  // a directory that cannot be made fails the writes instead
  std::filesystem::create_directories(dir, ignored);
  return dir;
}
}  // namespace

std::string Interface::GetDir(int which) {
  try {
    return which == APP_PLUGCFG_DIR ? PlugCfgDir() : std::string();
  } catch (...) {
    return {};
  }
}
