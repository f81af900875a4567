// The flame build of a particle emitter's trails, frame after frame: about
// 1,600 living particles (40 born per frame, 40 frames of life) with trails
// of 16 points, and the trails of the dead rising on.
//
// BM_FramesInOrder builds frames 0 to 60 in order, as a render of the range
// does, and reports the mean build time of frames 1-10, 26-35 and 51-60 and
// the simulation steps each frame took: in order, one. Its argument is how
// many frames before 0 the emission starts: the emitter's ids count every
// particle ever born, and each frame asks every id whether it lives.
// BM_FrameAlone builds frame N by itself (a restart that simulates the whole
// window before it), for comparison.

#include <benchmark/benchmark.h>

#include <chrono>

#include "fire/Fire.h"
#include "flames/ParticleFlameGenerator.h"
#include "frame/ClassTable.h"
#include "frame/ResourceString.h"
#include "frame/Resources.h"
#include "host/builtin.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/module_loader.h"
#include "host/node.h"
#include "host/particles.h"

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

struct EmberScene {
  explicit EmberScene(float emitStart = -100) {
    linkModule();
    Interface* ip = GetCOREInterface();
    ip->NewScene();
    ip->SetTime(0);
    fire = new Fire(false);
    ip->AddAtmosphere(fire);
    fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
    fire->SetPBValue(PB_NUMBER_OF_SEGMENTS, 0, 15);
    fire->setThreadCount(4);
    auto* e = emitter = new ParticleEmitter;
    IParamBlock* pb = e->GetParamBlock();
    pb->SetValue(ParticleEmitter::BIRTH_RATE, 0, 40.0f);
    pb->SetValue(ParticleEmitter::EMIT_START, 0, emitStart);
    pb->SetValue(ParticleEmitter::EMIT_STOP, 0, 1000.0f);
    pb->SetValue(ParticleEmitter::LIFE, 0, 40.0f);
    pb->SetValue(ParticleEmitter::SPEED, 0, 1.5f);
    pb->SetValue(ParticleEmitter::SPREAD, 0, 30.0f);
    pb->SetValue(ParticleEmitter::RADIUS, 0, 10.0f);
    INode* node = ip->CreateObjectNode(e, "Embers");
    std::string why;
    fire->PickNode("emitters", node, why);
  }
  ~EmberScene() { GetCOREInterface()->NewScene(); }
  ParticleFlameGenerator& generator() { return *static_cast<ParticleFlameGenerator*>(fire->generators()[0]); }
  /// Builds frame f as a render does; the build's time in milliseconds.
  double build(int f) {
    const Clock::time_point start = Clock::now();
    const TimeValue t = f * GetTicksPerFrame();
    fire->LoadFrameParams(t, 1);
    fire->Prepare(BUILD_RENDER);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  Fire* fire = nullptr;
  ParticleEmitter* emitter = nullptr;
};

void BM_FramesInOrder(benchmark::State& state) {
  EmberScene scene(-float(state.range(0)));
  double early = 0, middle = 0, late = 0, steps = 0;
  int64_t flames = 0;
  for (auto _ : state) {
    scene.fire->Invalidate();
    scene.build(0);
    const int64_t before = scene.generator().stepsSimulated();
    for (int f = 1; f <= 60; ++f) {
      const double ms = scene.build(f);
      if (f <= 10) early += ms;
      else if (f >= 26 && f <= 35) middle += ms;
      else if (f >= 51) late += ms;
    }
    steps += double(scene.generator().stepsSimulated() - before) / 60;
    flames = scene.fire->flameRecordCount();
  }
  const double n = double(state.iterations()) * 10;
  state.counters["frames_1_10_ms"] = early / n;
  state.counters["frames_26_35_ms"] = middle / n;
  state.counters["frames_51_60_ms"] = late / n;
  state.counters["steps_per_frame"] = steps / double(state.iterations());
  state.counters["flames"] = double(flames);
  state.counters["ids"] = double(scene.emitter->ParticleLife(60 * GetTicksPerFrame(), -1));
}
BENCHMARK(BM_FramesInOrder)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FrameAlone(benchmark::State& state) {
  EmberScene scene;
  const int f = int(state.range(0));
  int64_t steps = 0;
  for (auto _ : state) {
    scene.fire->Invalidate();
    const int64_t before = scene.generator().stepsSimulated();
    scene.build(f);
    steps = scene.generator().stepsSimulated() - before;
  }
  state.counters["steps"] = double(steps);
}
BENCHMARK(BM_FrameAlone)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
