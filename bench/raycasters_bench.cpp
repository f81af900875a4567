// Ray queries per second of the scanline caster and the subdivision tree
// against the brute-force query, on the same camera rays over the same
// segments. Counters: candidates (segments a caster looks at per ray) and
// hits (segments the ray passes through) per ray.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "LibraryAllHits.h"
#include "fire/FireFrameParams.h"
#include "host/render.h"
#include "host/renderer.h"
#include "render/BruteForceCaster.h"
#include "render/ScanlineCaster.h"
#include "render/ThreadHits.h"
#include "render/SubdivTree.h"

namespace {

constexpr int WIDTH = 64, HEIGHT = 48;

/// A cloud of rising flames, five segments each, and a camera on it.
struct Scene {
  std::vector<FlameRecord> records;
  std::vector<std::vector<Point3>> points;
  std::vector<std::vector<float>> maps;
  std::vector<std::vector<Point3>> normals;
  std::vector<FlameInstance> instances;
  LiveInterval interval{0, -1, 1, nullptr};
  std::vector<FlameSegment> segments;
  Box3 bounds;
  RenderGlobalContext gc;
  std::vector<Point3> rayEnds;  ///< p1 of each pixel's camera ray, row by row

  /// Flame bases in [-size.x, size.x] × [-size.y, size.y] × [0, size.z].
  Scene(int flames, const Point3& size, const Point3& eye) {
    std::mt19937 rng(1234);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    records.resize(size_t(flames));
    points.resize(size_t(flames));
    maps.resize(size_t(flames));
    normals.resize(size_t(flames));
    int total = 0;
    for (int i = 0; i < flames; ++i) {
      std::vector<Point3>& pts = points[size_t(i)];
      pts.push_back(Point3(uni(-size.x, size.x), uni(-size.y, size.y), uni(0, size.z)));
      for (int k = 1; k < 6; ++k) pts.push_back(pts.back() + Point3(uni(-3, 3), uni(-3, 3), uni(2, 8)));
      maps[size_t(i)].assign(pts.size(), 1.0f);
      normals[size_t(i)].assign(pts.size(), Point3(0, 0, 1));
      FlameRecord& r = records[size_t(i)];
      r = FlameRecord{};
      r.liveIntervals = &interval;
      r.startWidth = uni(1, 3);
      r.endWidth = uni(0.3f, 1.5f);
      r.pointCount = int(pts.size());
      r.points = pts.data();
      r.mapValue = maps[size_t(i)].data();
      r.surfaceNormal = normals[size_t(i)].data();
      r.surfacePoint = pts.data();
      instances.push_back({&r, &interval});
      total += r.pointCount;
    }
    FireFrameParams p;
    p.colorShrink = 0;
    bounds = buildSegments(instances.data(), int(instances.size()), total, p, segments);

    // Looking at the cloud's middle, the host's 60° perspective camera.
    const Point3 target(0, 0, size.z);
    const Point3 forward = (target - eye).Normalize();
    const Point3 right = (forward ^ Point3(0, 0, 1)).Normalize();
    gc.devWidth = WIDTH;
    gc.devHeight = HEIGHT;
    gc.camToWorld = Matrix3(right, -forward ^ right, -forward, eye);
    gc.worldToCam = Inverse(gc.camToWorld);
    gc.xc = 0.5f * WIDTH;
    gc.yc = 0.5f * HEIGHT;
    gc.xscale = -0.5f * WIDTH / std::tan(DegToRad(30));
    gc.yscale = -gc.xscale;
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x) {
        Point3 origin, dir;
        CameraRay(gc, float(x) + 0.5f, float(y) + 0.5f, origin, dir);
        rayEnds.push_back(dir * 5000.0f);
      }
  }
};

/// The scenes by segment count; 20,000 is seen from close by.
Scene& scene(int segments) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  auto& s = scenes[segments];
  if (!s) {
    const int flames = segments / 5;
    if (segments == 20000)
      s = std::make_unique<Scene>(flames, Point3(300, 20, 25), Point3(0, -50, 25));
    else
      s = std::make_unique<Scene>(flames, Point3(50, 50, 25), Point3(0, -170, 40));
  }
  return *s;
}

/// One pass over the image through `caster`, row by row, left to right.
template <class Count>
void shadeImage(RayCaster& caster, Scene& s, Count&& count) {
  ShadeContext sc;
  sc.globContext = &s.gc;
  const Point3 origin;
  for (int y = 0, i = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x, ++i) {
      sc.screen = {x, y};
      SegmentHits* h = caster.getHits(sc, origin, s.rayEnds[size_t(i)]);
      if (!h) continue;
      benchmark::DoNotOptimize(h->tLast);
      count(h);
      h->release();
    }
}

void report(benchmark::State& state, double candidates, double hits) {
  const double rays = double(state.iterations()) * WIDTH * HEIGHT;
  state.SetItemsProcessed(int64_t(rays));
  state.counters["candidates/ray"] = candidates / rays;
  state.counters["hits/ray"] = hits / rays;
}

void BM_BruteForce(benchmark::State& state) {
  Scene& s = scene(int(state.range(0)));
  BruteForceCaster caster;
  caster.init(FireFrameParams(), s.segments.data(), int(s.segments.size()), s.bounds, int(s.instances.size()));
  double hits = 0;
  for (auto _ : state) shadeImage(caster, s, [&](SegmentHits* h) { hits += h->count; });
  report(state, double(state.iterations()) * WIDTH * HEIGHT * double(s.segments.size()), hits);
}

void BM_Scanline(benchmark::State& state) {
  Scene& s = scene(int(state.range(0)));
  ScanlineCaster caster;
  caster.init(FireFrameParams(), s.segments.data(), int(s.segments.size()), s.bounds, int(s.instances.size()));
  double candidates = 0, hits = 0;
  for (auto _ : state) {
    // A new render: the projection is per frame, not per ray.
    state.PauseTiming();
    caster.cameraChanged(&s.gc);
    state.ResumeTiming();
    shadeImage(caster, s, [&](SegmentHits* h) {
      candidates += double(static_cast<ThreadHits*>(h)->candidates);
      hits += h->count;
    });
  }
  report(state, candidates, hits);
}

/// The tree with the fire's default settings (no fire: the defaults).
void BM_SubdivTree(benchmark::State& state) {
  Scene& s = scene(int(state.range(0)));
  SubdivTree caster;
  caster.init(FireFrameParams(), s.segments.data(), int(s.segments.size()), s.bounds, int(s.instances.size()));
  const SubdivTree::BuildStats stats = caster.buildStats();
  state.counters["nodes"] = stats.nodes;
  state.counters["exhausted"] = stats.exhausted ? 1 : 0;
  double candidates = 0, hits = 0;
  for (auto _ : state)
    shadeImage(caster, s, [&](SegmentHits* h) {
      candidates += static_cast<ThreadHits*>(h)->candidates;
      hits += h->count;
    });
  report(state, candidates, hits);
}

/// The ray-tracing library's all-hits query over the same capsules.
void BM_LibraryAllHits(benchmark::State& state) {
  Scene& s = scene(int(state.range(0)));
  LibraryAllHits library(s.segments);
  std::vector<unsigned> hits;
  double count = 0;
  for (auto _ : state)
    for (const Point3& end : s.rayEnds) {
      const Point3 origin = Point3() * s.gc.camToWorld;
      library.query(origin, end * s.gc.camToWorld - origin, hits);
      count += double(hits.size());
    }
  report(state, 0, count);
}

/// The per-frame costs the ray figures leave out.
void BM_ScanlineProjection(benchmark::State& state) {
  Scene& s = scene(int(state.range(0)));
  ScanlineCaster caster;
  caster.init(FireFrameParams(), s.segments.data(), int(s.segments.size()), s.bounds, int(s.instances.size()));
  for (auto _ : state) caster.cameraChanged(&s.gc);
}

void BM_SubdivTreeBuild(benchmark::State& state) {
  Scene& s = scene(int(state.range(0)));
  SubdivTree caster;
  for (auto _ : state) {
    caster.init(FireFrameParams(), s.segments.data(), int(s.segments.size()), s.bounds, int(s.instances.size()));
    benchmark::DoNotOptimize(caster.buildStats().nodes);
  }
}

void BM_LibraryBuild(benchmark::State& state) {
  Scene& s = scene(int(state.range(0)));
  for (auto _ : state) {
    LibraryAllHits library(s.segments);
    benchmark::DoNotOptimize(&library);
  }
}

#define SIZES Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMicrosecond)
// Every ray tests every segment: the largest set would take seconds a pass.
BENCHMARK(BM_BruteForce)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scanline)->SIZES;
BENCHMARK(BM_SubdivTree)->SIZES;
BENCHMARK(BM_LibraryAllHits)->SIZES;
BENCHMARK(BM_ScanlineProjection)->SIZES;
BENCHMARK(BM_SubdivTreeBuild)->SIZES;
BENCHMARK(BM_LibraryBuild)->SIZES;

}  // namespace
