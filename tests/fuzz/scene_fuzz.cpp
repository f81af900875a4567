// Feeds arbitrary bytes to the scene reader, with the host's and the fire
// module's classes registered. A damaged file must be refused with a
// SceneFileError and leave the scene as it was; one that loads must also
// delete cleanly. The sanitizers catch every read outside a buffer, every
// use after free and every undefined operation on the way.
#include <cstddef>
#include <cstdint>

#include "LinkedClasses.h"
#include "host/core.h"
#include "host/diag.h"
#include "host/message_box.h"
#include "host/node.h"
#include "host/scene.h"
#include "host/scene_file.h"

#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) __builtin_trap(); \
  } while (0)

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  registerLinkedClasses();
  SetAssertionsQuiet(true);
  // The version messages are answered at once.
  SetMessageBoxHandler([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Interface* ip = GetCOREInterface();
  ip->NewScene();
  INode* keeper = ip->CreateObjectNode(nullptr, "Keeper");
  Scene* before = &ip->GetScene();
  const int ticks = GetTicksPerFrame();
  try {
    ReadSceneBytes(data, size, "fuzz.irs");
    FUZZ_CHECK(&ip->GetScene() != before);
    // The loaded scene's lists hold what they say.
    Scene& scene = ip->GetScene();
    for (int i = 0; i < scene.NumNodes(); ++i) FUZZ_CHECK(scene.GetNode(i) != nullptr);
  } catch (const SceneFileError&) {
    FUZZ_CHECK(&ip->GetScene() == before);
    FUZZ_CHECK(ip->GetScene().NumNodes() == 1 && ip->GetINodeByName("Keeper") == keeper);
    FUZZ_CHECK(GetTicksPerFrame() == ticks);
  }
  ip->NewScene();
  SetTicksPerFrame(160);
  return 0;
}
