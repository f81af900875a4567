// Whole frames: the embedded default scene (a campfire) at 640 × 480 and
// 1920 × 1080 on 1, 2, 4, … threads and on every core; every example scene at
// 640 × 480 on every core; and a plain compute loop on the same thread counts,
// whose speed-up is what the frame's speed-up is measured against. Each
// default-scene iteration renders the next frame of the scene's animation, so
// each one pays the fire's per-frame update as a real sequence does; image
// writing is left out. Run from the build's bin/ folder (the modules are
// found in bin/plugins).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DefaultScene.h"
#include "Session.h"
#include "host/atmospheric.h"
#include "host/core.h"
#include "host/noise.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "host/time.h"
#include "scene/SceneLoader.h"

namespace {

int allThreads() { return std::max(1, int(std::thread::hardware_concurrency())); }

Session& TheSession() {
  static Session* s = new Session;  // kept: the modules stay open to the end
  return *s;
}

/// A scene made the host's current one, with its render settings.
struct LoadedFrame {
  explicit LoadedFrame(const LoadedScene& loaded, int width, int height) : scene(loaded) {
    params.width = width;
    params.height = height;
    params.background = scene.render.background;
    params.samples = scene.render.samples;
    params.camera = scene.render.camera.empty() ? nullptr : GetCOREInterface()->GetINodeByName(scene.render.camera);
  }
  LoadedScene scene;
  RenderParams params;
};

// Splits a frame's time at the start of its rows: preparing (lights,
// surfaces, the atmospherics' update) and shading.
class RowClock : public RenderObserver {
 public:
  using Clock = std::chrono::steady_clock;
  void RowsBegin(int) override { rowsStart = Clock::now(); }
  Clock::time_point rowsStart;
};

/// Renders frames first, first + 1, … (wrapping after `frames`) while the state runs.
void RenderFrames(benchmark::State& state, LoadedFrame& f, int threads, int first, int frames) {
  RenderParams params = f.params;
  params.threads = threads;
  Renderer renderer;
  Bitmap image;
  int frame = 0;
  double prepare = 0, shade = 0;
  for (auto _ : state) {
    RowClock clock;
    auto start = RowClock::Clock::now();
    renderer.Render(GetCOREInterface()->GetScene(), (first + frame) * GetTicksPerFrame(), params, image, &clock);
    auto end = RowClock::Clock::now();
    prepare += std::chrono::duration<double, std::milli>(clock.rowsStart - start).count();
    shade += std::chrono::duration<double, std::milli>(end - clock.rowsStart).count();
    frame = (frame + 1) % frames;
    benchmark::DoNotOptimize(image.Pixels().data());
  }
  state.counters["threads"] = threads;
  state.counters["prepare_ms"] = prepare / double(state.iterations());
  state.counters["rows_ms"] = shade / double(state.iterations());
  state.counters["pixels/s"] = benchmark::Counter(double(params.width) * params.height,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// range(0) × range(1): the image size; range(2): threads, 0 for every core.
void BM_RenderDefaultScene(benchmark::State& state) {
  TheSession();
  LoadedFrame f(LoadSceneText(DefaultSceneText(), "default.json", std::filesystem::current_path()),
                int(state.range(0)), int(state.range(1)));
  RenderFrames(state, f, state.range(2) > 0 ? int(state.range(2)) : allThreads(), 0, 61);
}

// The same frames with the environment switched off: the host's own share
// (camera rays, surfaces, lights).
void BM_RenderDefaultSceneSurfaces(benchmark::State& state) {
  TheSession();
  LoadedFrame f(LoadSceneText(DefaultSceneText(), "default.json", std::filesystem::current_path()), 640, 480);
  Scene& hostScene = GetCOREInterface()->GetScene();
  for (int i = 0; i < hostScene.NumAtmospheric(); ++i) hostScene.GetAtmospheric(i)->SetDisabled(true);
  RenderFrames(state, f, state.range(0) > 0 ? int(state.range(0)) : allThreads(), 0, 61);
}

/// An example scene's first frame at 640 × 480 on every core.
void RenderExample(benchmark::State& state, const std::string& path) {
  TheSession();
  try {
    LoadedFrame f(LoadSceneFile(path), 640, 480);
    RenderFrames(state, f, allThreads(), f.scene.render.firstFrame, 1);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

/// A plain compute loop split over the threads: the host noise at a fixed
/// number of points, no memory traffic beyond its tables. Its speed-up from
/// one thread is what this machine gives a perfectly parallel job.
void BM_ComputeLoop(benchmark::State& state) {
  const int threads = state.range(0) > 0 ? int(state.range(0)) : allThreads();
  constexpr int POINTS = 1 << 20;
  for (auto _ : state) {
    std::vector<std::thread> pool;
    std::vector<float> sums(static_cast<size_t>(threads));
    for (int k = 0; k < threads; ++k)
      pool.emplace_back([k, threads, &sums] {
        float sum = 0;
        for (int i = k; i < POINTS; i += threads) {
          const float s = float(i) * 0.001f;
          sum += noise4(Point3(s, 0.5f * s, 0.25f * s), 0.1f * s);
        }
        sums[size_t(k)] = sum;
      });
    for (std::thread& t : pool) t.join();
    benchmark::DoNotOptimize(sums.data());
  }
  state.counters["threads"] = threads;
}

/// 1, 2, 4, … up to every core, and every core (0).
std::vector<int> ThreadCounts() {
  std::vector<int> counts;
  for (int t = 1; t < allThreads(); t *= 2) counts.push_back(t);
  counts.push_back(0);
  return counts;
}

// The compute loop right before the frames of the same thread count, so that
// each pair sees the machine in the same state.
[[maybe_unused]] const bool framesRegistered = [] {
  const int sizes[][2] = {{640, 480}, {1920, 1080}};
  for (int threads : ThreadCounts()) {
    benchmark::RegisterBenchmark("BM_ComputeLoop", BM_ComputeLoop)
        ->ArgName("threads")
        ->Arg(threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const auto& size : sizes)
      benchmark::RegisterBenchmark("BM_RenderDefaultScene", BM_RenderDefaultScene)
          ->ArgNames({"width", "height", "threads"})
          ->Args({size[0], size[1], threads})
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  }
  return true;
}();
BENCHMARK(BM_RenderDefaultSceneSurfaces)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One benchmark per example scene of the source tree.
[[maybe_unused]] const bool examplesRegistered = [] {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(IGNIREX_EXAMPLES_DIR, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    const std::string name = std::filesystem::relative(path, IGNIREX_EXAMPLES_DIR).replace_extension().string();
    benchmark::RegisterBenchmark(("BM_RenderExample/" + name).c_str(), RenderExample, path.string())
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
