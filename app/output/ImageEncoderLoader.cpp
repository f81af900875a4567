// Opens the image encoder's shared object on first use.
#include <dlfcn.h>

#include <future>
#include <mutex>

#include "output/ImageEncoder.h"

namespace {

constexpr const char* kEncoderLibrary = "libignirex_images.so";

struct LoadedEncoder {
  EncodeImageFunction encode = nullptr;
  std::string error;
};

const LoadedEncoder& Loaded() {
  static std::once_flag once;
  static LoadedEncoder loaded;
  std::call_once(once, [] {
    // Found through the command's own library path (lib/ beside bin/); kept
    // open to the end, as the host's library is.
    void* library = dlopen(kEncoderLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      loaded.error = dlerror();
      return;
    }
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
  if (!loaded.encode) throw OutputError("cannot write images: the image encoder did not load (" + loaded.error + ")");
  return loaded.encode;
}

void StartLoadingImageEncoder() {
  // Waited for at the end of the program at the latest.
  static std::future<void> loading = std::async(std::launch::async, [] { Loaded(); });
}
