#include "IgnirexLightDesc.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "GlowcastModule.h"
#include "IgnirexLight.h"
#include "Resources.h"
#include "SublightSum.h"
#include "Sublights.h"
#include "host/atmospheric.h"
#include "host/core.h"
#include "host/diag.h"
#include "host/memory_budget.h"
#include "host/shadow.h"
#include "host/threads.h"
#include "host/window.h"
#include "shared/ProgressWindow.h"

namespace {
thread_local int lastDraws = 0;

/// A thread's buffers for the sums of Illuminate.
struct Scratch {
  std::vector<int> order;
  std::vector<SublightTerm> add, then;
};

uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A ray of the light's own, through the render's camera space: not a camera
// ray, and outside the image, so the fire keeps no per-pixel record of it.
ShadeContext lightRayContext(const ShadeContext& sc) {
  ShadeContext r;
  r.globContext = sc.globContext;
  r.mode = SCMODE_NORMAL;
  r.rayLevel = sc.rayLevel + 1;
  r.screen = {-1, -1};
  r.point = sc.point;
  r.normal = sc.normal;
  r.view = sc.view;
  return r;
}

// The colour an effect's shading of p0-p1 gives when it starts from black
// with zero transparency.
Color shadeFromBlack(Atmospheric* a, ShadeContext& sc, const Point3& p0, const Point3& p1) {
  Color c, trans;
  a->Shade(sc, p0, p1, c, trans, false);
  return c;
}
}  // namespace

uint64_t SampleRandom::SeedOf(const ShadeContext& sc) {
  uint64_t h = mix(uint64_t(uint32_t(sc.screen.x)) << 32 | uint32_t(sc.screen.y));
  h = mix(h ^ uint64_t(uint32_t(sc.rayLevel)));
  h = mix(h ^ (uint64_t(bitsOf(sc.point.x)) << 32 | bitsOf(sc.point.y)));
  return mix(h ^ bitsOf(sc.point.z));
}

uint32_t SampleRandom::Next() {
  state_ += 0x9E3779B97F4A7C15ull;
  return uint32_t(mix(state_) >> 33);  // 31 bits: never negative as an int
}

int IgnirexLightDesc::LastDraws() { return lastDraws; }

IgnirexLightDesc::IgnirexLightDesc(IgnirexLight* light, INode* node)
    : ObjLightDesc(node), light_(light), lastUpdate_(SUBLIGHTS_NEVER_COLOURED) {}

IgnirexLightDesc::~IgnirexLightDesc() = default;

int IgnirexLightDesc::Update(TimeValue t, RenderGlobalContext* rgc, bool shadows, bool geomChanged) {
  ObjLightDesc::Update(t, rgc, shadows, geomChanged);
  if (t == lastUpdate_) return 1;
  light_->refreshParams(t);
  rgc_ = rgc;
  lastUpdate_ = t;
  light_->markColoursStale();
  SublightBuild build = buildSublights(light_->params(), light_->lightAtmospheres(), t, lightPos);
  if (build.refused)
    DebugPrint("Ignirex Light: %lld sublight samples asked for; at most %lld are made, so none are\n",
               build.wantedSamples, MAX_SUBLIGHT_SAMPLES);
  else
    DebugPrint("Ignirex Light: %zu sublights at %d\n", build.points.size(), int(t));
  {
    std::lock_guard guard(light_->sublightLock);
    light_->sublights = std::move(build.points);
  }
  createShadowGenerators();
  return 1;
}

void IgnirexLightDesc::createShadowGenerators() {
  const LightParamCache& p = light_->params();
  ShadowType* type = light_->GetShadowType();
  if (!p.on || !p.castShadows || !type) return;
  const bool omni = type->CanDoOmni();
  // Shadow maps are memory per sublight and face: the whole set asks the budget first.
  const uint64_t count = SaturatingMul(light_->sublights.size(), omni ? 1 : 6);
  const std::string what = std::to_string(count) + " shadow generators of " +
                           std::to_string(light_->sublights.size()) + " sublights";
  if (!GetMemoryBudget()->Admit(SaturatingMul(count, type->GeneratorBytes()), what)) return;
  for (LightPoint& s : light_->sublights) {
    if (rgc_ && rgc_->UserCancelled()) return;
    for (int face = 0; face < (omni ? 1 : 6); ++face) {
      if (s.shadows[size_t(face)]) continue;
      ShadowGeneratorPtr g(type->CreateShadowGenerator(this));
      if (!g) continue;
      const Matrix3 frame = omni ? TransMatrix(s.position) : CubeFaceFrame(face, s.position);
      // A generator that could not be set up shadows nothing.
      if (g->Update(lastUpdate_, rgc_, frame, 1.0f, PI / 2, p.attenEnd)) s.shadows[size_t(face)] = std::move(g);
    }
  }
}

int IgnirexLightDesc::UpdateViewDepParams(const Matrix3& worldToCam) {
  ObjLightDesc::UpdateViewDepParams(worldToCam);
  for (LightPoint& s : light_->sublights)
    for (ShadowGeneratorPtr& g : s.shadows)
      if (g) g->UpdateViewDepParams(worldToCam);
  return 1;
}

bool IgnirexLightDesc::colourSublight(LightPoint& s, ShadeContext& ray) const {
  const std::vector<Atmospheric*>& fires = light_->lightAtmospheres();
  const Point3 p0 = ray.PointFrom(s.position, REF_WORLD);
  for (size_t k = s.samples.size(); k-- > 0;) {
    LightSample& sample = s.samples[k];
    const Point3 p1 = ray.PointFrom(s.position + sample.vector, REF_WORLD);
    Color sum;
    for (size_t e = fires.size(); e-- > 0;) {
      if (!fires[e]) continue;
      if (rgc_ && rgc_->UserCancelled()) return false;
      sum += shadeFromBlack(fires[e], ray, p0, p1);
    }
    sample.color = sum;
  }
  Color avg;
  for (const LightSample& sample : s.samples) avg += sample.color;
  if (!s.samples.empty()) avg *= 1.0f / float(s.samples.size());
  s.color = avg;
  s.active = (avg.r + avg.g + avg.b) / 3 >= 1e-6f;
  return true;
}

bool IgnirexLightDesc::colourSublights(ShadeContext& sc, TimeValue t) {
  ProgressWindow progress(GlowcastInstance, IDD_GC_PROGRESS);
  if (progress.Open()) SetWindowText(progress.window, "IgnirexLight initialization");
  std::vector<LightPoint>& lights = light_->sublights;
  const size_t total = lights.size();
  size_t samples = 0;
  for (const LightPoint& s : lights) samples += s.samples.size();
  // Every sublight's colour is its own: the render threads, which wait for
  // the colours, are idle, so helpers take sublights from a counter while this
  // thread takes them too and shows the progress. The fires' shading is safe
  // on any thread.
  std::atomic<size_t> next{0}, done{0};
  std::atomic<bool> cancelled{false};
  const ShadeContext ray = lightRayContext(sc);
  auto work = [&] {
    ShadeContext own = ray;
    for (size_t i; !cancelled.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < total;) {
      if (!colourSublight(lights[total - 1 - i], own)) cancelled = true;
      done.fetch_add(1);
    }
  };
  const int processors = std::max(1, GetCOREInterface()->NumberOfProcessors());
  const size_t helpers = samples < MIN_SAMPLES_PER_THREAD ? 0 : std::min(size_t(processors) - 1, samples / MIN_SAMPLES_PER_THREAD);
  std::vector<HANDLE> running;
  for (size_t h = 0; h < helpers; ++h)
    if (HANDLE thread = CreateThread(work)) running.push_back(thread);
  {
    ShadeContext own = ray;
    for (size_t i; !cancelled.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < total;) {
      if (i % 5 == 0) progress.Set(float(done.load()) / float(total) * 100.0f);
      if (!colourSublight(lights[total - 1 - i], own)) cancelled = true;
      done.fetch_add(1);
    }
  }
  for (HANDLE thread : running) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  if (cancelled) return false;  // the window closes with `progress`
  light_->sublightTable.build(lights);
  light_->colourTime.store(t, std::memory_order_release);
  return true;
}

Color IgnirexLightDesc::traceEmission(const ShadeContext& sc, const LightPoint& s, const Point3& pointCam) const {
  ShadeContext ray = lightRayContext(sc);
  const Point3 p0 = ray.PointFrom(s.position, REF_WORLD);
  const std::vector<Atmospheric*>& fires = light_->lightAtmospheres();
  Color sum;
  for (size_t e = fires.size(); e-- > 0;)
    if (fires[e]) sum += shadeFromBlack(fires[e], ray, p0, pointCam);
  return sum;
}

void IgnirexLightDesc::filterThroughShadowAtmospheres(const ShadeContext& sc, const LightPoint& s,
                                                      const Point3& pointCam, Color& light) const {
  ShadeContext ray = lightRayContext(sc);
  const Point3 p0 = ray.PointFrom(s.position, REF_WORLD);
  const std::vector<Atmospheric*>& list = light_->shadowAtmospheres();
  for (size_t e = list.size(); e-- > 0;) {
    if (!list[e]) continue;
    Color k, tr(1.0f, 1.0f, 1.0f);
    list[e]->Shade(ray, p0, pointCam, k, tr, false);
    for (int c = 0; c < 3; ++c) light[c] = light[c] * tr[c] + (1 - tr[c]) * light[c] * k[c];
  }
}

void IgnirexLightDesc::sumOneByOne(ShadeContext& sc, const Point3& P, const Point3& Nw, const int* perm, int m,
                                   Color& A, float& cosSum) const {
  const LightParamCache& p = light_->params();
  const std::vector<LightPoint>& lights = light_->sublights;
  const int N = int(lights.size());
  const bool omniShadows = light_->GetShadowType() && light_->GetShadowType()->CanDoOmni();
  const Color shadowTerm = p.shadowColor * p.shadowDensity;
  for (int q = m - 1; q >= 0; --q) {
    const LightPoint& s = lights[size_t(perm[q])];
    if (!s.active) continue;
    const Point3 d = P - s.position;
    const float dist = d.Length();
    if (!(dist < p.attenEnd)) continue;
    float c = -DotProd(d, Nw) / dist;
    if (!(c > 0)) continue;
    c = 1 - (1 - c) * p.shadeStrength / 100;
    if (!(c >= 1e-6f)) continue;
    if (!p.shade) c = 1;
    cosSum += c;
    if (dist > p.attenStart) c *= 1 - (dist - p.attenStart) / (p.attenEnd - p.attenStart);

    float f = 1;
    if (p.castShadows) {
      const int face = omniShadows ? 0 : CubeFaceOf(d);
      if (ShadowGenerator* g = s.shadows[size_t(face)].get()) f = g->Sample(sc, sc.P(), s.color);
    }
    const float c0 = f * c;
    // A sublight in full shadow adds only the shadow colour: its light would
    // be scaled by 0, so its emission is not traced.
    if (!(c0 != 0)) {
      A = A + shadowTerm;
      continue;
    }

    Color L;
    if (p.emitType == EMIT_RAYTRACED) {
      L = traceEmission(sc, s, sc.P());
    } else if (p.blur >= 1e-6f) {
      float weights = 0;
      for (const LightSample& sample : s.samples) {
        const float w = std::pow((DotProd(d, sample.vector) / (dist * sample.length) + 1) * 0.5f, p.blur);
        if (!(w > 0)) continue;
        L += sample.color * w;
        weights += w;
      }
      L = weights > 0 ? L * (1.0f / weights) : Color();
    } else {
      L = s.color;
    }
    L = p.correction == CORRECT_SUB ? L - p.colorOffset : L + p.colorOffset;

    if (p.shadowAtmosOn && c0 > 1e-6f && !light_->shadowAtmospheres().empty())
      filterThroughShadowAtmospheres(sc, s, sc.P(), L);
    L = L * c0;
    const float w = c0 * float(N) / float(m);
    A = A + L * w + shadowTerm * (1 - w);
  }
}

bool IgnirexLightDesc::Illuminate(ShadeContext& sc, const Point3& normal, Color& color, Point3&,
                                  float& dot_nl, float& diffuseCoef) {
  lastDraws = 0;
  const LightParamCache& p = light_->params();
  if (!p.on) return false;
  // The frame's first shading point colours the sublights; the others wait
  // for it, and after it take no lock.
  if (light_->colourTime.load(std::memory_order_acquire) != lastUpdate_) {
    // The light's lock, not this descriptor's: descriptors of one light on
    // several nodes share its sublights, and only one may colour them.
    std::lock_guard guard(light_->sublightLock);
    if (light_->colourTime.load(std::memory_order_relaxed) != lastUpdate_ && !colourSublights(sc, lastUpdate_))
      return false;
  }

  const std::vector<LightPoint>& lights = light_->sublights;
  const Point3 P = sc.PointTo(sc.P(), REF_WORLD);
  const Point3 Nw = sc.VectorTo(normal, REF_WORLD).Normalize();
  const int N = int(lights.size());
  // A file's dithering outside 0..1 counts as the nearer end (NaN as none),
  // so that m stays within the sublights.
  const float dither = p.dither >= 0 ? std::min(p.dither, 1.0f) : 0.0f;
  const int m = int(std::floor((1.0f - dither) * float(N)));
  // The sublights' order for this point and the terms of the sum, in buffers
  // of the thread's own.
  thread_local Scratch scratch;
  std::vector<int>& perm = scratch.order;
  perm.resize(size_t(N));
  for (int q = 0; q < N; ++q) perm[size_t(q)] = q;
  if (m > 0 && m < N) {
    SampleRandom random(SampleRandom::SeedOf(sc));
    const Remainder modN{uint32_t(N)};
    for (int q = 0; q < m; ++q) {
      const int k = int(modN.of(random.Next()));
      std::swap(perm[size_t(q)], perm[size_t(k)]);
    }
    lastDraws = m;
  }

  const Color shadowTerm = p.shadowColor * p.shadowDensity;
  float cosSum = 0;
  Color A;
  // Cached colours that no shadow or filter changes per point: every
  // sublight's terms at once, then their sum in the drawn order.
  const SublightTable& table = light_->sublightTable;
  const bool cachedOnly = p.emitType != EMIT_RAYTRACED && !(p.blur >= 1e-6f) && !p.castShadows &&
                          !(p.shadowAtmosOn && !light_->shadowAtmospheres().empty());
  if (cachedOnly && table.count == N) {
    if (m > 0) {
      scratch.add.resize(table.x.size());
      scratch.then.resize(table.x.size());
      const SublightPoint at{P, Nw, shadowTerm, N, m};
      const bool then = sublightTerms(table, p, at, scratch.add.data(), scratch.then.data());
      sumSublightTerms(scratch.add.data(), then ? scratch.then.data() : nullptr, perm.data(), m, A, cosSum);
    }
  } else {
    sumOneByOne(sc, P, Nw, perm.data(), m, A, cosSum);
  }
  const float k = p.effectiveMultiplier;
  // A NaN from a scene's odd values becomes black, never a pixel.
  auto unit = [](float v) { return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f; };
  color = Color(unit(A.r * k), unit(A.g * k), unit(A.b * k));
  dot_nl = cosSum;
  diffuseCoef = 1.0f;
  return true;
}
