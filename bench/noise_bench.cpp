// The fractal's cost where it is spent: a ray march evaluates the Plasmatic
// fractal at many nearby points (its corner cache hits), while scattered points
// hash every corner afresh; Turbulence is the octave sum of the host noise.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "color/Noise.h"
#include "host/noise.h"

namespace {

constexpr int kPoints = 4096;

struct Point4 {
  float v[4];
};

// Steps of 0.01 along a slanted ray, the spacing of a fine shading march.
std::vector<Point4> RayMarch() {
  std::vector<Point4> points(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    float s = 0.01f * float(i);
    points[i] = {{0.3f + 0.8f * s, -1.7f + 0.5f * s, 2.2f + 0.3f * s, 0.25f}};
  }
  return points;
}

// Points spread over a 200-unit box, so consecutive points share no cell.
std::vector<Point4> Scattered() {
  std::vector<Point4> points(kPoints);
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1 << 24) * 200.0f - 100.0f;
  };
  for (Point4& p : points) p = {{next(), next(), next(), next()}};
  return points;
}

void RunPlasma(benchmark::State& state, const std::vector<Point4>& points) {
  auto noise = std::make_unique<cNoise>();
  const float levels = float(state.range(0));
  for (auto _ : state) {
    float sum = 0;
    for (const Point4& p : points) sum += noise->plasma(p.v, levels, 0.8f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

void BM_PlasmaRayMarch(benchmark::State& state) { RunPlasma(state, RayMarch()); }
void BM_PlasmaScattered(benchmark::State& state) { RunPlasma(state, Scattered()); }

void BM_TurbulenceRayMarch(benchmark::State& state) {
  auto noise = std::make_unique<cNoise>();
  const std::vector<Point4> points = RayMarch();
  const float levels = float(state.range(0));
  for (auto _ : state) {
    float sum = 0;
    for (const Point4& p : points) {
      sum += noise->fractal(FRACTAL_TURBULENCE, Point3(p.v[0], p.v[1], p.v[2]), p.v[3], levels,
                            2.0f, 0.8f);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

void BM_Noise4(benchmark::State& state) {
  const std::vector<Point4> points = Scattered();
  for (auto _ : state) {
    float sum = 0;
    for (const Point4& p : points) sum += noise4(Point3(p.v[0], p.v[1], p.v[2]), p.v[3]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

}  // namespace

BENCHMARK(BM_PlasmaRayMarch)->Arg(3)->Arg(8);
BENCHMARK(BM_PlasmaScattered)->Arg(3)->Arg(8);
BENCHMARK(BM_TurbulenceRayMarch)->Arg(3)->Arg(8);
BENCHMARK(BM_Noise4);
