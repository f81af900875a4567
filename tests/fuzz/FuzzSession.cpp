#include "FuzzSession.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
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

constexpr char kPrefix[] = "ignirex-fuzz-";

void RemoveFolder() {
  std::error_code ec;
  fs::remove_all(FuzzFolder(), ec);
}

// libFuzzer often ends a process without running exit handlers (a crash,
// a fork-mode job, a timeout): folders of processes that are gone are
// removed by the next one.
void RemoveFoldersOfEndedProcesses(const fs::path& temp) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(temp, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(kPrefix, 0) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + sizeof kPrefix - 1, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == long(getpid())) continue;
    if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
  }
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
    const fs::path temp = fs::temp_directory_path();
    RemoveFoldersOfEndedProcesses(temp);
    const fs::path path = temp / (kPrefix + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(path, ec);
    if (!fs::create_directory(path, ec)) {
      std::fprintf(stderr, "fuzz: cannot make %s: %s\n", path.c_str(), ec.message().c_str());
      std::abort();
    }
    std::atexit(RemoveFolder);
    std::ofstream(path / "tri.obj") << kTriangle;
    return path;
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
