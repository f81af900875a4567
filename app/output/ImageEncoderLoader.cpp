// Opens the image encoder's shared object on first use.
#include <dlfcn.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <system_error>

#include "output/ImageEncoder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEncoderLibrary = "libignirex_images.so";

struct LoadedEncoder {
  EncodeImageFunction encode = nullptr;
  std::string error;
};

// lib/ beside the command's bin/, from the executable's own path: a relocated
// install finds it there, and so does a sanitizer build, whose dlopen
// interceptor searches without the executable's runpath. Empty when the
// executable's path cannot be read.
fs::path BesideTheExecutable() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().parent_path() / "lib" / kEncoderLibrary;
}

// The library from beside the executable, or else from the library path
// (runpath, LD_LIBRARY_PATH) for installs that keep it elsewhere. Null with
// `error` saying what was tried.
void* OpenEncoderLibrary(std::string& error) {
  const fs::path beside = BesideTheExecutable();
  std::error_code ec;
  if (!beside.empty() && fs::exists(beside, ec)) {
    void* library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) error = dlerror();
    return library;
  }
  void* library = dlopen(kEncoderLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library)
    error = (beside.empty() ? std::string("the executable's path is unknown")
                            : beside.string() + " does not exist") +
            ", and the library path has none (" + dlerror() + ")";
  return library;
}

const LoadedEncoder& Loaded() {
  static std::once_flag once;
  static LoadedEncoder loaded;
  std::call_once(once, [] {
    // Kept open to the end, as the host's library is.
    void* library = OpenEncoderLibrary(loaded.error);
    if (!library) return;
    auto entry = reinterpret_cast<EncodeImageFunction (*)()>(dlsym(library, "IgnirexImageEncoder"));
    if (!entry) {
      loaded.error = dlerror();
      return;
    }
    loaded.encode = entry();
  });
  return loaded;
}

}  // namespace

EncodeImageFunction ImageEncoder() {
  const LoadedEncoder& loaded = Loaded();
  if (!loaded.encode)
    throw OutputError("cannot write images: the image encoder did not load: " + loaded.error);
  return loaded.encode;
}

void StartLoadingImageEncoder() {
  // Waited for at the end of the program at the latest.
  static std::future<void> loading = std::async(std::launch::async, [] { Loaded(); });
}
