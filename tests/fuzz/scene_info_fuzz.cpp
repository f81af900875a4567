// Describes whatever scene the loaders accept, as `ignirex info scene`
// does: JSON scenes, and binary scenes (inputs that start with the binary
// header) with the file's summary first. The loaders' refusals are
// expected; a crash, undefined behaviour or any other exception while
// loading or describing is a finding, as is a description that leaves out
// a node of the scene.
#include <string>

#include "FuzzSession.h"
#include "host/core.h"
#include "host/node.h"
#include "host/scene_file.h"
#include "scene/SceneDescription.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OpenFuzzSession();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    if (LooksLikeBinaryScene(data, size)) {
      const SceneFileSummary summary = SummarizeSceneFile(WriteFuzzFile("summary.irs", data, size));
      for (const SceneFileSummary::ClassUse& c : summary.classes) FUZZ_CHECK(c.objects >= 0);
    }
    const LoadedScene scene = LoadFuzzScene(data, size);
    const std::string description = DescribeScene(scene);
    for (INode* n : scene.nodes)
      FUZZ_CHECK(n->GetName().empty() || description.find(n->GetName()) != std::string::npos);
  } catch (const SceneError&) {
  } catch (const SceneFileError&) {
  }
  GetCOREInterface()->NewScene();
  SetTicksPerFrame(160);
  return 0;
}
