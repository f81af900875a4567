#pragma once
/// \file Loads plug-in modules with dlopen and registers their classes.

#include <memory>
#include <string>
#include <vector>

#include "host/class_directory.h"
#include "host/plugin.h"

/// One module the host has opened.
struct HostModule {
  std::string path;
  std::string fileName;
  void* handle = nullptr;  ///< from dlopen
  std::string description;
  unsigned long version = 0;
  int classCount = 0;
  const LibResourceTable* resources = nullptr;
  int (*entry)(HINSTANCE, unsigned long, void*) = nullptr;
};

class ModuleLoader {
 public:
  explicit ModuleLoader(ClassDirectory& directory) : directory_(directory) {}
  ~ModuleLoader();  ///< detaches and closes every module

  /// Opens a module, calls its entry point with process attach, checks its
  /// version and registers its classes. Returns null and sets `error` on failure.
  HostModule* Load(const std::string& path, std::string& error);
  /// Loads every "*.so" of a directory in name order; errors are collected.
  std::vector<std::string> LoadDirectory(const std::string& dir);
  /// Detaches (entry point with process detach), unregisters and closes it.
  void Unload(HostModule* module);
  const std::vector<std::unique_ptr<HostModule>>& Modules() const { return modules_; }

 private:
  ClassDirectory& directory_;
  std::vector<std::unique_ptr<HostModule>> modules_;
};

/// Looks a module up by handle among those loaded (null when unknown).
HostModule* FindModule(HINSTANCE h);

/// Registers a module that is linked into the running program rather than
/// opened from a file (tests use it), so its resources can be loaded.
HINSTANCE RegisterLinkedModule(const std::string& name, const LibResourceTable* resources);
