// The march through a campfire-sized fire: the whole march against the same
// march without the colour fractal, so the difference is the fractal's share.
// Run: build/bin/march_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "color/ColorField.h"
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
#include "host/scene.h"
#include "render/March.h"
#include "render/RayCasters.h"

namespace {
// Hit lists held by value in marchRays' vector and marched again on each iteration, so release()
// leaves them as they are.
class AllHits : public SegmentHits {
 public:
  void release() override {}
};

// A fire of 300 flames on a cylinder, built at frame 10; rays across it.
struct Campfire {
  // Order matters: the classes are registered before the scene is filled, and the log has its node
  // before the fire picks it as emitter.
  Campfire() {
    ModuleInstance = RegisterLinkedModule("ignirex-bench", IgnirexResources());
    RegisterBuiltinClasses();
    for (int i = 0; i < IGNIREX_CLASS_COUNT; ++i) TheClassDirectory().Add(IgnirexClassDesc(i), "bench");
    Interface* ip = GetCOREInterface();
    ip->NewScene();
    auto* log = new CylinderObject;
    log->GetParamBlock()->SetValue(CylinderObject::RADIUS, 0, 6.0f);
    log->GetParamBlock()->SetValue(CylinderObject::HEIGHT, 0, 40.0f);
    INode* node = ip->CreateObjectNode(log, "Log");
    fire = new Fire(false);
    ip->AddAtmosphere(fire);
    fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 300);
    fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
    std::string why;
    fire->PickNode("emitters", node, why);
    Interval valid = FOREVER;
    // The bounds below and the segments that fill() reads are taken after this update, which needs
    // the parameters and the picked log in place.
    fire->Update(10 * GetTicksPerFrame(), valid);
    const Box3& b = fire->fireBounds();
    // A grid of horizontal rays through the fire's box.
    for (int i = 0; i < 32; ++i)
      for (int j = 0; j < 32; ++j) {
        // Rays pass through cell centres: i = 0 lies 1/64 of the way across the box and i = 31
        // lies 63/64, so none runs along a face.
        Point3 o(b.pmin.x - 1, b.pmin.y + (b.pmax.y - b.pmin.y) * (i + 0.5f) / 32,
                 b.pmin.z + (b.pmax.z - b.pmin.z) * (j + 0.5f) / 32);
        // The vector is not normalised: it is the box's width plus 2, from one unit before the
        // near face to one unit past the far one.
        rays.push_back({o, Point3(b.pmax.x - b.pmin.x + 2, 0.0f, 0.0f)});
      }
  }
  // Enters every segment as a candidate instead of asking a caster, which keeps casting out of the
  // figures. The entries point into the fire's own segments, so the fire must not be rebuilt while
  // they are in use.
  void fill(AllHits& hits, const Point3& o, const Point3& d) const {
    const auto& segs = fire->segments();
    hits.hits.clear();
    for (const FlameSegment& s : segs) hits.hits.push_back({&s, 0, 0, 0});
    hits.count = int(hits.hits.size());
    hits.perInstance.assign(size_t(fire->instanceCount()), {0, 0, 0, 0});
    hits.origin = o;
    hits.dir = d;
    hits.collect();
  }
  Fire* fire;
  std::vector<std::pair<Point3, Point3>> rays;
};

// Built on the first call and shared by the three benchmarks, outside their timed loops.
Campfire& campfire() {
  static Campfire c;
  return c;
}

void marchRays(benchmark::State& state, bool withFractal, int fractalType) {
  Campfire& c = campfire();
  FireFrameParams p = c.fire->frameParams();
  p.colorFractalType = fractalType;
  // p is a copy, so switching the fractal off here does not reach the other benchmarks.
  if (!withFractal) p.colorInvSize = 0;
  cNoise noise;
  std::vector<AllHits> hits(c.rays.size());
  for (size_t r = 0; r < c.rays.size(); ++r) c.fill(hits[r], c.rays[r].first, c.rays[r].second);
  for (auto _ : state) {
    for (AllHits& h : hits) {
      MarchResult m;
      marchFire(p, h, noise, false, m);
      benchmark::DoNotOptimize(m);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(hits.size()));
  state.counters["segments"] = double(c.fire->segments().size());
}

void BM_MarchTurbulence(benchmark::State& s) { marchRays(s, true, 0); }
void BM_MarchPlasmatic(benchmark::State& s) { marchRays(s, true, 1); }
void BM_MarchWithoutFractal(benchmark::State& s) { marchRays(s, false, 0); }
}  // namespace

BENCHMARK(BM_MarchTurbulence)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarchPlasmatic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarchWithoutFractal)->Unit(benchmark::kMillisecond);
