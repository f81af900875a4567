#pragma once
/// \file A running host: the class directory with the built-in classes and
/// every plug-in module found on the plug-in path.

#include <string>
#include <vector>

#include "host/module_loader.h"

class Session {
 public:
  /// Registers the host's built-in classes, then loads the modules of the
  /// plug-in directories: IGNIREX_PLUGIN_PATH
  /// (colon-separated) when set, else "plugins" beside the executable.
  Session();
  ModuleLoader& modules() { return loader_; }
  ClassDirectory& classes() { return TheClassDirectory(); }
  /// Problems met while loading modules (one line each).
  const std::vector<std::string>& loadErrors() const { return errors_; }
  static std::vector<std::string> pluginDirectories();

 private:
  ModuleLoader loader_;
  std::vector<std::string> errors_;
};
