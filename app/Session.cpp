/*
 * Fills the host's class directory at start-up: built-in and geometry classes first, then the
 * modules of each plug-in directory in path order, loaded through `loader_` into that same
 * directory. A missing directory or a module's problem becomes a line in `errors_` for the caller
 * to print, and the remaining directories are still tried.
 */
#include "Session.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host/builtin.h"
#include "host/primitives.h"

namespace fs = std::filesystem;

std::vector<std::string> Session::pluginDirectories() {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("IGNIREX_PLUGIN_PATH"); env && *env) {
    std::string s = env;
    size_t start = 0;
    // Empty parts are dropped: "/a::/b" gives "/a" and "/b". After the last part `end` is
    // s.size(), so `start` moves past it and the loop ends.
    while (start <= s.size()) {
      size_t end = s.find(':', start);
      if (end == std::string::npos) end = s.size();
      if (end > start) dirs.push_back(s.substr(start, end - start));
      start = end + 1;
    }
    return dirs;
  }
  // Reached when the variable is unset or empty. If the link cannot be read the list stays empty
  // and only the host's own classes are available.
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) dirs.push_back((exe.parent_path() / "plugins").string());
  return dirs;
}

Session::Session() : loader_(TheClassDirectory()) {
  // The host's own classes first; registering them again adds nothing.
  RegisterBuiltinClasses();
  RegisterGeometryClasses(TheClassDirectory());
  for (const std::string& dir : pluginDirectories()) {
    if (!fs::is_directory(dir)) {
      errors_.push_back("plug-in directory " + dir + " does not exist");
      continue;
    }
    for (std::string& e : loader_.LoadDirectory(dir)) errors_.push_back(std::move(e));
  }
}
