// Feeds arbitrary text to the JSON scene loader with the modules the
// command opens. A scene it refuses must say where (SceneError) and leave
// an empty scene, the frame rate and animate mode as they were; one it
// accepts must list only objects the host's scene holds. Any other
// exception, a crash or undefined behaviour is a finding.
#include <string_view>

#include "FuzzSession.h"
#include "host/core.h"
#include "host/node.h"
#include "host/paramblock.h"
#include "host/scene.h"
#include "scene/SceneLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OpenFuzzSession();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Interface* ip = GetCOREInterface();
  const int ticks = GetTicksPerFrame();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const LoadedScene loaded = LoadSceneText(text, "fuzz.json", FuzzFolder());
    Scene& scene = ip->GetScene();
    for (INode* n : loaded.nodes) FUZZ_CHECK(n && ip->GetINodeByName(n->GetName()) == n);
    FUZZ_CHECK(int(loaded.environment.size()) == scene.NumAtmospheric());
    for (size_t i = 0; i < loaded.environment.size(); ++i)
      FUZZ_CHECK(loaded.environment[i] == scene.GetAtmospheric(int(i)));
    FUZZ_CHECK(int(loaded.effects.size()) == scene.NumEffects());
    FUZZ_CHECK(loaded.render.firstFrame <= loaded.render.lastFrame);
    FUZZ_CHECK(loaded.render.width > 0 && loaded.render.height > 0);
  } catch (const SceneError& e) {
    FUZZ_CHECK(e.file() == "fuzz.json" && !e.message().empty());
    FUZZ_CHECK(ip->GetScene().NumNodes() == 0 && ip->GetScene().NumAtmospheric() == 0);
    FUZZ_CHECK(GetTicksPerFrame() == ticks && !AnimateOn());
  }
  ip->NewScene();
  SetTicksPerFrame(160);
  return 0;
}
