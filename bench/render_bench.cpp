// The embedded default scene (a campfire) rendered at 640 × 480: one frame
// per iteration, on every core and on one thread. Each iteration renders
// the next frame of the scene's animation, so each one pays the fire's
// per-frame update as a real sequence does; image writing is left out.
// Run from the build's bin/ folder (the modules are found in bin/plugins).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "DefaultScene.h"
#include "Session.h"
#include "host/atmospheric.h"
#include "host/core.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "host/time.h"
#include "scene/SceneLoader.h"

namespace {

struct DefaultScene {
  DefaultScene() {
    scene = LoadSceneText(DefaultSceneText(), "default.json", std::filesystem::current_path());
    params.width = 640;
    params.height = 480;
    params.background = scene.render.background;
    params.camera = GetCOREInterface()->GetINodeByName(scene.render.camera);
  }
  Session session;
  LoadedScene scene;
  RenderParams params;
};

DefaultScene& TheDefaultScene() {
  static DefaultScene* s = new DefaultScene;  // kept: the modules stay open to the end
  return *s;
}

// Splits a frame's time at the start of its rows: preparing (lights,
// surfaces, the atmospherics' update) and shading.
class RowClock : public RenderObserver {
 public:
  using Clock = std::chrono::steady_clock;
  void RowsBegin(int) override { rowsStart = Clock::now(); }
  Clock::time_point rowsStart;
};

void BM_RenderDefaultScene(benchmark::State& state) {
  DefaultScene& s = TheDefaultScene();
  RenderParams params = s.params;
  params.threads = int(state.range(0));
  Renderer renderer;
  Bitmap image;
  int frame = 0;
  double prepare = 0, shade = 0;
  for (auto _ : state) {
    RowClock clock;
    auto start = RowClock::Clock::now();
    renderer.Render(GetCOREInterface()->GetScene(), frame * GetTicksPerFrame(), params, image, &clock);
    auto end = RowClock::Clock::now();
    prepare += std::chrono::duration<double, std::milli>(clock.rowsStart - start).count();
    shade += std::chrono::duration<double, std::milli>(end - clock.rowsStart).count();
    frame = (frame + 1) % 61;
    benchmark::DoNotOptimize(image.Pixels().data());
  }
  state.counters["threads"] = params.threads;
  state.counters["prepare_ms"] = prepare / double(state.iterations());
  state.counters["rows_ms"] = shade / double(state.iterations());
  state.counters["pixels/s"] = benchmark::Counter(640.0 * 480.0, benchmark::Counter::kIsIterationInvariantRate);
}

// The same frames with the environment switched off: the host's own share
// (camera rays, surfaces, lights).
void BM_RenderDefaultSceneSurfaces(benchmark::State& state) {
  TheDefaultScene();
  Scene& hostScene = GetCOREInterface()->GetScene();
  for (int i = 0; i < hostScene.NumAtmospheric(); ++i) hostScene.GetAtmospheric(i)->SetDisabled(true);
  BM_RenderDefaultScene(state);
  for (int i = 0; i < hostScene.NumAtmospheric(); ++i) hostScene.GetAtmospheric(i)->SetDisabled(false);
}

BENCHMARK(BM_RenderDefaultScene)
    ->Arg(int(std::thread::hardware_concurrency()))
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_RenderDefaultSceneSurfaces)
    ->Arg(int(std::thread::hardware_concurrency()))
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace
