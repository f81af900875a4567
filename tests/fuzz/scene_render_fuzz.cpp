// Renders the first frame of whatever scene the loaders accept (JSON, or
// binary for inputs that start with the binary header) as `ignirex render`
// does, but 8 x 6 pixels on one thread and under a small memory budget:
// what the scene's counts would make beyond it is refused through the
// budget, as a user's --max-memory refuses it, so the input itself is not
// edited. Refusals of the loaders, the budget and the renderer are
// expected; a crash, undefined behaviour, another exception or a pixel that
// is not finite is a finding.
#include <cmath>

#include "FuzzSession.h"
#include "host/core.h"
#include "host/memory_budget.h"
#include "host/renderer.h"
#include "host/scene_file.h"

namespace {

constexpr uint64_t kBudget = uint64_t(32) << 20;

// Work the budget refused stops the frame, as the command stops it.
class BudgetObserver : public RenderObserver {
 public:
  bool Cancelled() override { return GetMemoryBudget()->HasRefusal(); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OpenFuzzSession();
  GetMemoryBudget()->SetLimit(kBudget);
  GetCOREInterface()->SetQuietMode(1);
  GetCOREInterface()->SetProcessorCount(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Interface* ip = GetCOREInterface();
  try {
    const LoadedScene scene = LoadFuzzScene(data, size);
    RenderParams params;
    params.width = 8;
    params.height = 6;
    params.threads = 1;
    params.samples = scene.render.samples;
    params.background = scene.render.background;
    if (!scene.render.camera.empty()) params.camera = ip->GetINodeByName(scene.render.camera);
    Bitmap image;
    const TimeValue t = scene.render.firstFrame * GetTicksPerFrame();
    BudgetObserver observer;
    const RenderStatus status = Renderer().Render(ip->GetScene(), t, params, image, &observer);
    // A refused frame is not written; any other must be whole and finite.
    if (!GetMemoryBudget()->TakeRefusal()) {
      FUZZ_CHECK(status == RenderStatus::Done);
      FUZZ_CHECK(image.Width() == 8 && image.Height() == 6);
      for (const RGBA& p : image.Pixels())
        FUZZ_CHECK(std::isfinite(p.r) && std::isfinite(p.g) && std::isfinite(p.b) && std::isfinite(p.a));
    }
  } catch (const SceneError&) {
  } catch (const SceneFileError&) {
  } catch (const RenderError&) {
  }
  GetMemoryBudget()->TakeRefusal();
  ip->NewScene();
  SetTicksPerFrame(160);
  return 0;
}
