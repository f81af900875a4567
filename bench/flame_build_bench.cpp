// The flame build of a plane emitter with 10,000 flames of 16 points and the
// fire's defaults otherwise, with flame attraction off, on, and on with a
// short range, on 1, 2, 4, 8 threads and on every processor. Passes 1 and 2 run on the threads, pass 0
// is serial; the counter "passes12_ms" times passes 1 and 2 alone (from the
// first flame grown to the generator's release), for their parallel efficiency.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "fire/Fire.h"
#include "flames/EmitterFlameGenerator.h"
#include "frame/ClassTable.h"
#include "frame/ResourceString.h"
#include "frame/Resources.h"
#include "host/builtin.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/module_loader.h"
#include "host/node.h"
#include "host/primitives.h"

namespace {

using Clock = std::chrono::steady_clock;

void linkModule() {
  static bool linked = [] {
    ModuleInstance = RegisterLinkedModule("ignirex-linked", IgnirexResources());
    RegisterBuiltinClasses();
    for (int i = 0; i < IGNIREX_CLASS_COUNT; ++i) TheClassDirectory().Add(IgnirexClassDesc(i), "ignirex-linked");
    return true;
  }();
  (void)linked;
}

int allThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n < 1 ? 1 : int(n);
}

// The emitter generator, noting when pass 1 starts and when the build releases it.
class TimedGenerator : public EmitterFlameGenerator {
 public:
  using EmitterFlameGenerator::EmitterFlameGenerator;
  void* newPointContext(FlameRecord& rec) override {
    if (!started_.exchange(true, std::memory_order_relaxed)) pass1Start_ = Clock::now();
    return EmitterFlameGenerator::newPointContext(rec);
  }
  void release(bool deleteEmitter) override {
    if (started_.exchange(false)) passesTime_ = Clock::now() - pass1Start_;
    EmitterFlameGenerator::release(deleteEmitter);
  }
  double passesMs() const { return std::chrono::duration<double, std::milli>(passesTime_).count(); }

 private:
  std::atomic<bool> started_{false};
  Clock::time_point pass1Start_;
  Clock::duration passesTime_{};
};

// range(0): attraction off (0), on (1), or on with a range of 5 units
// (2; the plane is 100 units wide); range(1): thread count, 0 for all.
void BM_PlaneFlameBuild(benchmark::State& state) {
  linkModule();
  Interface* ip = GetCOREInterface();
  ip->NewScene();
  ip->SetTime(0);
  auto* fire = new Fire(false);
  ip->AddAtmosphere(fire);
  fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
  fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 10000);
  fire->SetPBValue(PB_NUMBER_OF_SEGMENTS, 0, 15);
  if (state.range(0) == 0) fire->SetPBValue(PB_FLAME_ATTRACTION_STRENGTH, 0, 0.0f);
  if (state.range(0) == 2) fire->SetPBValue(PB_FLAME_ATTRACTION_RANGE, 0, 5.0f);
  INode* plane = ip->CreateObjectNode(new PlaneObject, "Plane");
  auto* generator = new TimedGenerator(plane, fire);
  generator->seed = fire->GeneratorSeed(0);
  fire->adoptGenerator(generator);
  const int threads = state.range(1) > 0 ? int(state.range(1)) : allThreads();
  fire->setThreadCount(threads);
  fire->LoadFrameParams(0, 1);

  double passesMs = 0;
  for (auto _ : state) {
    fire->Invalidate();
    fire->Prepare(BUILD_RENDER);
    benchmark::DoNotOptimize(fire->flames());
    passesMs += generator->passesMs();
  }
  state.counters["passes12_ms"] = passesMs / double(state.iterations());
  state.counters["flames"] = fire->flameRecordCount();
  state.counters["threads"] = threads;
  ip->NewScene();
}

}  // namespace

BENCHMARK(BM_PlaneFlameBuild)
    ->ArgNames({"attraction", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 2, 4, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
