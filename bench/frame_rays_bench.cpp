// The default frame's camera rays, recorded as the renderer sends them to the
// fire at 640 × 480, replayed one thread at a time: queries per second of the
// brute-force caster, the scanline caster, the subdivision tree and the
// ray-tracing library's all-hits query over the same capsules; then the march
// over the same rays, split into hit gathering, the colour fractal (the same
// evaluations, replayed alone: the frame's fractal floor), the palette
// lookups (likewise) and the rest.
// Run from the build's bin/ folder.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "DefaultScene.h"
#include "LibraryAllHits.h"
#include "color/ColorField.h"
#include "color/Noise.h"
#include "fire/Fire.h"
#include "frame/ClassTable.h"
#include "frame/ResourceString.h"
#include "frame/Resources.h"
#include "host/atmospheric.h"
#include "host/builtin.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/module_loader.h"
#include "host/primitives.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "GlowcastModule.h"
#include "LightParams.h"
#include "Resources.h"
#include "render/BruteForceCaster.h"
#include "render/March.h"
#include "render/RayCapsule.h"
#include "render/ScanlineCaster.h"
#include "render/SubdivTree.h"
#include "scene/SceneLoader.h"

namespace {

/// One camera ray as the fire's Shade hands it to its caster.
struct RecordedRay {
  IPoint2 screen;
  Point3 p0, p1;
};

/// Passes every call on to a scanline caster and keeps the rays it serves.
class RecordingCaster : public RayCaster {
 public:
  void init(const FireFrameParams& settings, const FlameSegment* s, int n, const Box3& b,
            int instances) override {
    inner.init(settings, s, n, b, instances);
  }
  SegmentHits* getHits(ShadeContext& sc, const Point3& p0, const Point3& p1) override {
    {
      std::lock_guard guard(lock);
      rays.push_back({sc.ScreenCoord(), p0, p1});
    }
    return inner.getHits(sc, p0, p1);
  }
  void releaseData() override { inner.releaseData(); }
  bool canHandle(ShadeContext& sc, const Point3& p0, const Point3& p1) override {
    return inner.canHandle(sc, p0, p1);
  }
  void cameraChanged(RenderGlobalContext* rc) override {
    if (rc) view = *rc;
    inner.cameraChanged(rc);
  }
  ScanlineCaster inner;
  std::mutex lock;
  std::vector<RecordedRay> rays;
  RenderGlobalContext view;
};

/// The default scene with the modules linked in, one frame rendered with a
/// recording caster, and the fire's segments as that frame built them.
struct RecordedFrame {
  RecordedFrame() {
    ModuleInstance = RegisterLinkedModule("ignirex-bench", IgnirexResources());
    GlowcastInstance = RegisterLinkedModule("glowcast-bench", GlowcastResources());
    RegisterBuiltinClasses();
    RegisterGeometryClasses(TheClassDirectory());
    for (int i = 0; i < IGNIREX_CLASS_COUNT; ++i) TheClassDirectory().Add(IgnirexClassDesc(i), "ignirex-bench");
    TheClassDirectory().Add(GetIgnirexLightDesc(), "glowcast-bench");
    LoadedScene scene = LoadSceneText(DefaultSceneText(), "default.json", std::filesystem::current_path());
    for (Atmospheric* a : scene.environment)
      if (!fire) fire = dynamic_cast<Fire*>(a);
    if (!fire) return;
    recorder = new RecordingCaster;
    fire->replaceRayCaster(0, recorder);
    RenderParams params;
    params.width = 640;
    params.height = 480;
    params.background = scene.render.background;
    params.camera = GetCOREInterface()->GetINodeByName(scene.render.camera);
    Renderer renderer;
    Bitmap image;
    renderer.Render(GetCOREInterface()->GetScene(), 0, params, image);
    // Row by row, left to right, as one render thread shades them.
    rays = recorder->rays;
    std::stable_sort(rays.begin(), rays.end(), [](const RecordedRay& a, const RecordedRay& b) {
      return a.screen.y < b.screen.y || (a.screen.y == b.screen.y && a.screen.x < b.screen.x);
    });
    view = recorder->view;
    // The render's end drops the segments: the same update builds them again.
    Interval valid = FOREVER;
    fire->Update(0, valid);
  }
  const std::vector<FlameSegment>& segments() const { return fire->segments(); }
  int instances() const { return fire->instanceCount(); }

  Fire* fire = nullptr;
  RecordingCaster* recorder = nullptr;  // owned by the fire
  std::vector<RecordedRay> rays;
  RenderGlobalContext view;
};

RecordedFrame& frame() {
  static RecordedFrame* f = new RecordedFrame;  // kept: the scene holds the fire
  return *f;
}

bool ready(benchmark::State& state) {
  if (frame().fire && !frame().rays.empty()) return true;
  state.SkipWithError("the default scene has no fire rays");
  return false;
}

/// Every `stride`-th recorded ray through `caster`, in order; `use` sees
/// each hit list.
template <class Use>
void replay(RayCaster& caster, Use&& use, size_t stride = 1) {
  RecordedFrame& f = frame();
  ShadeContext sc;
  sc.globContext = &f.view;
  for (size_t i = 0; i < f.rays.size(); i += stride) {
    const RecordedRay& r = f.rays[i];
    sc.screen = r.screen;
    SegmentHits* h = caster.getHits(sc, r.p0, r.p1);
    if (!h) continue;
    use(*h);
    h->release();
  }
}

/// Rays per second and hits per ray, over every `stride`-th ray.
void report(benchmark::State& state, double hits, size_t stride = 1) {
  const size_t perIteration = (frame().rays.size() + stride - 1) / stride;
  const double rays = double(state.iterations()) * double(perIteration);
  state.SetItemsProcessed(int64_t(rays));
  state.counters["rays"] = double(frame().rays.size());
  state.counters["segments"] = double(frame().segments().size());
  state.counters["hits/ray"] = hits / rays;
}

template <class Caster>
void runCaster(benchmark::State& state, Caster& caster, bool camera, size_t stride = 1) {
  RecordedFrame& f = frame();
  caster.init(f.fire->frameParams(), f.segments().data(), int(f.segments().size()), f.fire->fireBounds(), f.instances());
  if (camera) caster.cameraChanged(&f.view);
  double hits = 0;
  for (auto _ : state) replay(caster, [&](SegmentHits& h) { hits += h.count; }, stride);
  report(state, hits, stride);
}

/// Every 16th ray: each one tests every segment.
void BM_DefaultFrameBruteForce(benchmark::State& state) {
  if (!ready(state)) return;
  BruteForceCaster caster;
  runCaster(state, caster, false, 16);
}

void BM_DefaultFrameScanline(benchmark::State& state) {
  if (!ready(state)) return;
  ScanlineCaster caster;
  runCaster(state, caster, true);
}

void BM_DefaultFrameSubdivTree(benchmark::State& state) {
  if (!ready(state)) return;
  SubdivTree caster;
  runCaster(state, caster, false);
}

void BM_DefaultFrameLibraryAllHits(benchmark::State& state) {
  if (!ready(state)) return;
  RecordedFrame& f = frame();
  LibraryAllHits library(f.segments());
  std::vector<unsigned> hits;
  double count = 0;
  for (auto _ : state)
    for (const RecordedRay& r : f.rays) {
      const Point3 origin = r.p0 * f.view.camToWorld;
      library.query(origin, r.p1 * f.view.camToWorld - origin, hits);
      count += double(hits.size());
    }
  report(state, count);
}

/// The frame's flame build (every pass) at the frame's time.
void BM_DefaultFrameFlameBuild(benchmark::State& state) {
  if (!ready(state)) return;
  Fire* fire = frame().fire;
  for (auto _ : state) {
    fire->Invalidate();
    fire->Prepare(BUILD_RENDER);
  }
  state.counters["flames"] = fire->flameRecordCount();
  state.counters["threads"] = fire->threadCount();
  // The new build replaced the records the segments point to.
  Interval valid = FOREVER;
  fire->Update(0, valid);
}

/// Cutting the build into capsule segments.
void BM_DefaultFrameSegments(benchmark::State& state) {
  if (!ready(state)) return;
  Fire* fire = frame().fire;
  std::vector<FlameSegment> segments;
  for (auto _ : state) {
    const Box3 box = buildSegments(fire->instances(), fire->instanceCount(), fire->instancePointTotal(),
                                   fire->frameParams(), segments);
    benchmark::DoNotOptimize(box);
  }
  state.counters["segments"] = double(segments.size());
}

/// The casters' per-frame builds: the scanline caster's projection and the tree.
void BM_DefaultFrameScanlineProjection(benchmark::State& state) {
  if (!ready(state)) return;
  RecordedFrame& f = frame();
  ScanlineCaster caster;
  caster.init(f.fire->frameParams(), f.segments().data(), int(f.segments().size()), f.fire->fireBounds(), f.instances());
  for (auto _ : state) caster.cameraChanged(&f.view);
}

void BM_DefaultFrameTreeBuild(benchmark::State& state) {
  if (!ready(state)) return;
  RecordedFrame& f = frame();
  SubdivTree caster;
  SubdivTree::BuildStats stats;
  for (auto _ : state) {
    caster.init(f.fire->frameParams(), f.segments().data(), int(f.segments().size()), f.fire->fireBounds(), f.instances());
    stats = caster.buildStats();
  }
  state.counters["nodes"] = stats.nodes;
  state.counters["leafEntries"] = stats.leafEntries;
  state.counters["exhausted"] = stats.exhausted ? 1 : 0;
}

void BM_DefaultFrameLibraryBuild(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    LibraryAllHits library(frame().segments());
    benchmark::DoNotOptimize(&library);
  }
}

// The march over the recorded rays, with the scanline caster's hits, and the
// parts of it timed alone.
struct MarchParts {
  MarchParts() {
    RecordedFrame& f = frame();
    caster.init(f.fire->frameParams(), f.segments().data(), int(f.segments().size()), f.fire->fireBounds(), f.instances());
    caster.cameraChanged(&f.view);
    cNoise noise;
    replay(caster, [&](SegmentHits& h) {
      MarchResult m;
      marchFire(f.fire->frameParams(), h, noise, false, m, &trace);
    });
  }
  ScanlineCaster caster;
  MarchTrace trace;
};

MarchParts& marchParts() {
  static MarchParts* parts = new MarchParts;
  return *parts;
}

void BM_DefaultFrameMarch(benchmark::State& state) {
  if (!ready(state)) return;
  MarchParts& parts = marchParts();
  const FireFrameParams& p = frame().fire->frameParams();
  cNoise noise;
  for (auto _ : state)
    replay(parts.caster, [&](SegmentHits& h) {
      MarchResult m;
      marchFire(p, h, noise, false, m);
      benchmark::DoNotOptimize(m);
    });
  report(state, 0);
  state.counters["fractals"] = double(parts.trace.fractals.size());
  state.counters["lookups"] = 2.0 * double(parts.trace.lookups.size());
}

/// The same fractal evaluations in the same order, alone.
void BM_DefaultFrameFractalFloor(benchmark::State& state) {
  if (!ready(state)) return;
  MarchParts& parts = marchParts();
  const FireFrameParams& p = frame().fire->frameParams();
  cNoise noise;
  for (auto _ : state)
    for (const MarchTrace::Fractal& e : parts.trace.fractals)
      benchmark::DoNotOptimize(noise.fractal(p.colorFractalType, e.p, e.t, p.colorLevels, p.colorGap, p.colorSmooth));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(parts.trace.fractals.size()));
}

/// The same palette lookups, both pairs per sub-step, alone.
void BM_DefaultFramePaletteLookups(benchmark::State& state) {
  if (!ready(state)) return;
  MarchParts& parts = marchParts();
  const FireFrameParams& p = frame().fire->frameParams();
  for (auto _ : state)
    for (const Point2& e : parts.trace.lookups) {
      const cColorField::Place at = cColorField::placeOf(e.x, e.y);
      benchmark::DoNotOptimize(cColorField::lookup(at, p.palettes[0], p.palettes[1], p.time, 1));
      benchmark::DoNotOptimize(cColorField::lookup(at, p.palettes[2], p.palettes[3], p.time, 1));
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * int64_t(parts.trace.lookups.size()));
}

/// Hit gathering alone: the scanline caster's lists for the same rays.
void BM_DefaultFrameHitGathering(benchmark::State& state) {
  if (!ready(state)) return;
  MarchParts& parts = marchParts();
  double hits = 0;
  for (auto _ : state) replay(parts.caster, [&](SegmentHits& h) { hits += h.count; });
  report(state, hits);
}

}  // namespace

BENCHMARK(BM_DefaultFrameFlameBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultFrameSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultFrameScanlineProjection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultFrameTreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultFrameLibraryBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultFrameBruteForce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultFrameScanline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultFrameSubdivTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultFrameLibraryAllHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultFrameHitGathering)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultFrameMarch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultFrameFractalFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultFramePaletteLookups)->Unit(benchmark::kMillisecond);
