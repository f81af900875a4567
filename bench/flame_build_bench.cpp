// The flame build of a plane emitter with 10,000 flames of 16 points and the
// fire's defaults otherwise, with flame attraction off and on, on one thread
// and on every processor. Passes 1 and 2 run on the threads; pass 0 is serial.

#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "fire/Fire.h"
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

// range(0): attraction on (1) or off (0); range(1): thread count, 0 for all.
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
  std::string why;
  INode* plane = ip->CreateObjectNode(new PlaneObject, "Plane");
  if (!fire->PickNode("emitters", plane, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const int threads = state.range(1) > 0 ? int(state.range(1)) : allThreads();
  fire->setThreadCount(threads);
  fire->LoadFrameParams(0, 1);

  for (auto _ : state) {
    fire->Invalidate();
    fire->Prepare(0);
    benchmark::DoNotOptimize(fire->flames());
  }
  state.counters["flames"] = fire->flameRecordCount();
  state.counters["threads"] = threads;
  state.SetItemsProcessed(state.iterations() * int64_t(fire->flameRecordCount()));
  ip->NewScene();
}

}  // namespace

BENCHMARK(BM_PlaneFlameBuild)
    ->ArgNames({"attraction", "threads"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
