/*
 * Opens plug-in shared objects, reads the classes they offer through a fixed set of exported
 * functions, and enters those classes in a directory under the module's file name. A library has
 * to pass the export check and the version check before a record of it is made. From then on one
 * HostModule pointer is owned by the loader, listed in a process-wide registry and passed to the
 * module's entry function as its handle. Unloading takes these steps back and closes the library
 * last. Modules linked into the host join the same registry but have no library to close.
 */
#include "host/module_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace {
using EntryFn = int (*)(HINSTANCE, unsigned long, void*);
using DescriptionFn = const char* (*)();
using NumberFn = int (*)();
using ClassDescFn = ClassDesc* (*)(int);
using VersionFn = unsigned long (*)();
using ResourcesFn = const LibResourceTable* (*)();

// Held only around access to the list, not while a module's entry function runs, so that function
// may call FindModule without deadlocking.
std::mutex registryMutex;
std::vector<HostModule*> registry;  // every module loaded by any loader

template <class F>
F Symbol(void* handle, const char* name) {
  return reinterpret_cast<F>(dlsym(handle, name));
}
}  // namespace

// The handle is only compared, never dereferenced, so a stale one simply gives null.
HostModule* FindModule(HINSTANCE h) {
  std::lock_guard lock(registryMutex);
  return std::find(registry.begin(), registry.end(), h) != registry.end() ? h : nullptr;
}

// Unloads in reverse load order; Unload shrinks modules_, which ends the loop.
ModuleLoader::~ModuleLoader() {
  while (!modules_.empty()) Unload(modules_.back().get());
}

HostModule* ModuleLoader::Load(const std::string& path, std::string& error) {
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL keeps the
  // equally named exports of different modules apart.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = dlerror();
    return nullptr;
  }
  auto entry = Symbol<EntryFn>(handle, "LibMain");
  auto description = Symbol<DescriptionFn>(handle, "LibDescription");
  auto number = Symbol<NumberFn>(handle, "LibNumberClasses");
  auto classDesc = Symbol<ClassDescFn>(handle, "LibClassDesc");
  auto version = Symbol<VersionFn>(handle, "LibVersion");
  auto resources = Symbol<ResourcesFn>(handle, "LibResources");
  // LibMain and LibResources are optional and may stay null.
  if (!description || !number || !classDesc || !version) {
    error = path + ": not a plug-in module (LibDescription, LibNumberClasses, LibClassDesc and "
                   "LibVersion must all be exported)";
    dlclose(handle);
    return nullptr;
  }
  if (version() != HOST_SDK_VERSION) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s: module version 0x%08lX, the host needs 0x%08lX",
                  path.c_str(), version(), HOST_SDK_VERSION);
    error = buf;
    dlclose(handle);
    return nullptr;
  }
  auto m = std::make_unique<HostModule>();
  m->path = path;
  m->fileName = std::filesystem::path(path).filename().string();
  m->handle = handle;
  m->entry = entry;
  m->resources = resources ? resources() : nullptr;
  {
    // Registered before the entry call, so the module can already be found by its handle from
    // there.
    std::lock_guard lock(registryMutex);
    registry.push_back(m.get());
  }
  if (entry) entry(m.get(), DLL_PROCESS_ATTACH, nullptr);
  const char* d = description();
  m->description = d ? d : "";
  m->version = version();
  m->classCount = number();
  for (int i = 0; i < m->classCount; ++i)
    if (ClassDesc* cd = classDesc(i)) directory_.Add(cd, m->fileName);
  modules_.push_back(std::move(m));
  return modules_.back().get();
}

std::vector<std::string> ModuleLoader::LoadDirectory(const std::string& dir) {
  std::vector<std::string> errors;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".so") files.push_back(e.path());
  if (ec) errors.push_back(dir + ": " + ec.message());
  // Directory order is unspecified; sorting makes the load order repeatable.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::string error;
    if (!Load(f.string(), error)) errors.push_back(error);
  }
  return errors;
}

void ModuleLoader::Unload(HostModule* module) {
  auto it = std::find_if(modules_.begin(), modules_.end(),
                         [&](const auto& m) { return m.get() == module; });
  if (it == modules_.end()) return;
  // The class entries came from the library, so they go while it is still mapped.
  directory_.RemoveModule(module->fileName);
  if (module->entry) module->entry(module, DLL_PROCESS_DETACH, nullptr);
  {
    std::lock_guard lock(registryMutex);
    registry.erase(std::remove(registry.begin(), registry.end(), module), registry.end());
  }
  dlclose(module->handle);
  // Destroys the HostModule: `module` dangles from here on.
  modules_.erase(it);
}

HINSTANCE RegisterLinkedModule(const std::string& name, const LibResourceTable* resources) {
  static std::vector<std::unique_ptr<HostModule>> linked;
  auto m = std::make_unique<HostModule>();
  m->path = m->fileName = name;
  m->resources = resources;
  std::lock_guard lock(registryMutex);
  registry.push_back(m.get());
  linked.push_back(std::move(m));
  return linked.back().get();
}
