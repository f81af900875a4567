#include "FuzzSession.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Session.h"
#include "host/diag.h"
#include "host/message_box.h"
#include "scene/BinaryScene.h"

namespace fs = std::filesystem;

namespace {

// The triangle scene inputs may name as "tri.obj".
constexpr char kTriangle[] = "v 0 0 0\nv 10 0 0\nv 10 10 0\nf 1 2 3\n";

void RemoveFolder() {
  std::error_code ec;
  fs::remove_all(FuzzFolder(), ec);
}

}  // namespace

void OpenFuzzSession() {
  static Session* session = [] {
    SetAssertionsQuiet(true);
    SetMessageBoxHandler([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    auto* s = new Session;
    for (const std::string& e : s->loadErrors()) std::fprintf(stderr, "fuzz: %s\n", e.c_str());
    return s;
  }();
  (void)session;
}

const fs::path& FuzzFolder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "ignirex-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("fuzz: mkdtemp");
      std::abort();
    }
    std::atexit(RemoveFolder);
    std::ofstream(fs::path(pattern) / "tri.obj") << kTriangle;
    return fs::path(pattern);
  }();
  return folder;
}

std::string WriteFuzzFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = (FuzzFolder() / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

bool LooksLikeBinaryScene(const uint8_t* data, size_t size) {
  // The header chunk's id, 0x5301, little-endian.
  return size >= 2 && data[0] == 0x01 && data[1] == 0x53;
}

LoadedScene LoadFuzzScene(const uint8_t* data, size_t size) {
  const bool binary = LooksLikeBinaryScene(data, size);
  // Only this input's file is there, so a scene that names the other one as
  // an OBJ file reads the same whatever ran before.
  std::error_code ec;
  fs::remove(FuzzFolder() / (binary ? "fuzz.json" : "fuzz.irs"), ec);
  return LoadAnySceneFile(WriteFuzzFile(binary ? "fuzz.irs" : "fuzz.json", data, size));
}
