#include "render/March.h"

#include <algorithm>
#include <cmath>

#include "color/ColorField.h"
#include "color/Noise.h"
#include "fire/FireFrameParams.h"
#include "render/RayCasters.h"

namespace {
// The largest sample index a ray may reach: index differences and the loop's
// last increments stay within an int.
constexpr double MAX_SAMPLE_INDEX = 536870912.0;  // 2^29

// A channel clamped to [0, 1], where NaN counts as 0: a palette colour of 0
// times an emission that overflowed to infinity (0 * inf) adds no light.
float unit(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// The colour c times s, each channel clamped by `unit`. Every emitted and
// absorbed amount passes through here, so the march's colour and
// transmittance stay finite whatever the parameters.
Color scaledUnit(const Color& c, float s) { return Color(unit(c.r * s), unit(c.g * s), unit(c.b * s)); }

float average(const Color& c) { return (c.r + c.g + c.b) / 3; }

bool finite(const Color& c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b); }

// The emitted and the subtracted field's colours at (x, y), as they are
// scaled and clamped. Where each field's two palettes are alike, the blend
// between them is the "Out" colour but for the sign of a zero, which the
// clamp drops, so the angle is not needed: only not-a-number and infinite
// values go the whole way.
void fieldColours(const FireFrameParams& p, float x, float y, Color& emitted, Color& absorbed) {
  if (p.sameBlends && !std::isnan(x) && !std::isnan(y)) {
    const float r = cColorField::radiusOf(x, y);
    emitted = p.palettes[0] ? p.palettes[0]->getColor(r, p.time, PAL_RENDER_SLOT) : Color();
    absorbed = p.palettes[2] ? p.palettes[2]->getColor(r, p.time, PAL_RENDER_SLOT) : Color();
    if (finite(emitted) && finite(absorbed)) return;
  }
  const cColorField::Place at = cColorField::placeOf(x, y);
  emitted = cColorField::lookup(at, p.palettes[0], p.palettes[1], p.time, PAL_RENDER_SLOT);
  absorbed = cColorField::lookup(at, p.palettes[2], p.palettes[3], p.time, PAL_RENDER_SLOT);
}

// Weighted sums of one sample over the flames found there.
struct SampleSums {
  float weight = 0, uf = 0, strength = 0, fadeLen = 0, fadeOut = 0, radial = 0, f = 0;
  Point3 n, rel, q;
};
}  // namespace

float colorTimeAt(const FireFrameParams& p, float x) {
  return p.colorPhase - p.colorShrink * p.mapped(x);
}


bool FireMarch::begin(const FireFrameParams& p, SegmentHits& hits) {
  p_ = &p;
  hits_ = &hits;
  k_ = i1_ = 0;
  next_ = activeCount_ = instanceCount_ = 0;
  prev_ = {};
  depthFound_ = false;
  if (hits.count == 0 || hits.tLast <= hits.tFirst) return false;
  const float len = hits.dir.Length();
  stepParam_ = p.stepSize / len;
  stepLength_ = p.stepSize;
  // A step too fine for the ray (0 included) is widened to the finest one
  // that keeps the ray's stretch of fire within MAX_RAY_SAMPLES samples and
  // its sample indices within MAX_SAMPLE_INDEX.
  const double tFirst = hits.tFirst, tLast = hits.tLast;
  const double finest = std::max((tLast - tFirst) / MAX_RAY_SAMPLES,
                                 std::max(std::fabs(tFirst), std::fabs(tLast)) / MAX_SAMPLE_INDEX);
  if (!(double(stepParam_) >= finest)) {
    stepParam_ = float(finest * 1.000001);
    stepLength_ = stepParam_ * len;
  }
  if (!(stepParam_ > 0) || !std::isfinite(stepParam_)) return false;
  step_ = hits.dir * stepParam_;
  const double first = std::floor(double(hits.tFirst / stepParam_));
  const double last = std::floor(double(hits.tLast / stepParam_));
  if (!(std::fabs(first) <= MAX_SAMPLE_INDEX && std::fabs(last) <= MAX_SAMPLE_INDEX)) return false;
  k_ = int(first);
  i1_ = int(last);
  end_ = hits.tLast / stepParam_;
  if (i1_ - k_ <= 0) {
    finish();
    return false;
  }
  return true;
}

Point3 FireMarch::samplePoint() const { return hits_->origin + step_ * float(k_); }

bool FireMarch::nextSample() {
  SegmentHits& hits = *hits_;
  for (; k_ <= i1_; ++k_) {
    const float t = float(k_) * stepParam_;

    // Hits entering by t join; those left behind leave.
    while (next_ < hits.count && hits.hits[size_t(next_)].tEnter <= t && activeCount_ < MAX_LIST)
      active_[activeCount_++] = next_++;
    int kept = 0;
    for (int a = 0; a < activeCount_; ++a)
      if (hits.hits[size_t(active_[a])].tExit >= t) active_[kept++] = active_[a];
    activeCount_ = kept;

    // Nothing here: end, or skip ahead to the next hit.
    if (activeCount_ == 0) {
      if (next_ >= hits.count || hits.hits[size_t(next_)].tEnter >= HIT_NONE) break;
      const float tEnter = hits.hits[size_t(next_)].tEnter;
      if (tEnter > t + 2 * stepParam_) {
        // Jump over the empty stretch; the sub-step state stays as it is.
        const double skip = std::floor(double(tEnter - t) / stepParam_) - 1;
        if (skip >= 1) k_ += int(std::min(skip, double(i1_ - k_ + 1)));
        continue;
      }
    }

    // The nearest point of every instance among the active hits.
    const Point3 P = samplePoint();
    instanceCount_ = 0;
    for (int a = 0; a < activeCount_; ++a) {
      const int h = active_[a];
      const FlameSegment& s = *hits.hits[size_t(h)].segment;
      float distSq = (P - s.p0).LengthSquared();
      float u = 0;
      const float d1 = (P - s.p1).LengthSquared();
      if (d1 < distSq) distSq = d1, u = 1;
      if (s.lengthSq >= 1e-12f) {
        const float q = (P - s.p0) % s.d;
        if (q >= 0 && q <= s.lengthSq) {
          const float perp = (P - s.p0).LengthSquared() - q * q / s.lengthSq;
          if (perp < distSq) distSq = perp, u = q / s.lengthSq;
        }
      }
      SegmentHits::InstanceSlot& slot = hits.perInstance[size_t(s.instance)];
      if (slot.mark != k_) {
        if (instanceCount_ >= MAX_LIST) continue;
        slot = {k_, h, u, distSq};
        instances_[instanceCount_++] = s.instance;
      } else if (distSq < slot.distSq) {
        slot.hit = h, slot.u = u, slot.distSq = distSq;
      }
    }
    return true;
  }
  finish();
  return false;
}

bool FireMarch::sampleValues(cNoise& noise, MarchTrace* trace, SampleValues& out) {
  const FireFrameParams& p = *p_;
  SegmentHits& hits = *hits_;
  const Point3 P = samplePoint();

  // Each flame's contribution.
  SampleSums sum;
  for (int i = 0; i < instanceCount_; ++i) {
    const SegmentHits::InstanceSlot& slot = hits.perInstance[size_t(instances_[i])];
    const FlameSegment& s = *hits.hits[size_t(slot.hit)].segment;
    const float u = slot.u;
    const float uf = s.u0 + (s.u1 - s.u0) * u;
    const float T = p.flameTimeAt(uf);
    const FlameRecord& rec = *s.record;
    const float r = (1 - uf) * rec.startWidth + uf * rec.endWidth;
    if (slot.distSq >= r * r || T < s.tStart || T > s.tEnd + p.historySpan) continue;
    const float ratio = std::sqrt(slot.distSq / (r * r));
    const float fadeIn = std::min((T - s.tStart) / p.historySpan, 1.0f);
    const float fadeOut = std::min((s.tEnd - T) / p.historySpan + 1, 1.0f);
    const float strength = (s.map0 + u * s.mapDelta) * fadeIn;
    const Point3 n = s.normal0 + s.normalDelta * u;
    const Point3 rel = P - (s.p0 + s.d * u);
    float fadeLen;
    if (uf < p.fadeStart) fadeLen = 1;
    else if (uf < p.fadeEnd) fadeLen = 1 - (uf - p.fadeStart) * p.fadeScale;
    else fadeLen = 0;
    const Point3 Q = (s.frame ? VectorTransform(*s.frame, rel) : rel) + s.noisePos;
    const float edge = 1 - ratio;
    const float weight = strength * fadeLen * fadeOut * edge * edge * edge * (1 - uf) * (1 - uf);
    if (!(weight > 0)) continue;
    // "By value": one fractal per contributing flame (only those count).
    float f = 1;
    if (p.colorInterpolation == 1 && p.colorInvSize > 0) {
      const Point3 at = Q * p.colorInvSize;
      const float time = colorTimeAt(p, uf / strength);
      if (trace) trace->fractals.push_back({at, time});
      f = noise.fractal(p.colorFractalType, at, time, p.colorLevels, p.colorGap, p.colorSmooth);
    }
    sum.weight += weight;
    sum.uf += weight * uf;
    sum.strength += weight * strength;
    sum.fadeLen += weight * fadeLen;
    sum.fadeOut += weight * fadeOut;
    sum.radial += weight * edge;
    sum.n += n * weight;
    sum.rel += rel * weight;
    if (p.colorInterpolation == 1) sum.f += weight * f;
    else sum.q += Q * weight;
  }

  // Averages.
  if (!(sum.weight > 0)) return false;
  const float w = sum.weight;
  const float ufA = sum.uf / w, strengthA = sum.strength / w, fadeLenA = sum.fadeLen / w;
  const float fadeOutA = sum.fadeOut / w, radialA = sum.radial / w;
  const Point3 nA = sum.n / w, relA = sum.rel / w;

  // The sample's values.
  const float lengths = relA.Length() * nA.Length();
  float cosA = lengths > 1e-12f ? (relA % nA) / lengths : 0;
  if (cosA < 0) cosA = 0;
  float F;
  if (p.colorInterpolation == 1) {
    F = sum.f / w;
  } else if (p.colorInvSize > 0) {
    const Point3 at = (sum.q / w) * p.colorInvSize;
    const float time = colorTimeAt(p, ufA / strengthA);
    if (trace) trace->fractals.push_back({at, time});
    F = noise.fractal(p.colorFractalType, at, time, p.colorLevels, p.colorGap, p.colorSmooth);
  } else {
    F = 1;
  }
  const float core = fadeOutA < 1e-12f ? 1 : 1 - (1 - radialA) / fadeOutA;
  float crop = p.cropStart + p.cropDelta * ufA;
  if (crop < 0) crop = 0;
  const float core2 = 1 - (1 - core) * (1 + crop * cosA);
  out.H = clamp(strengthA > 0 ? ufA / strengthA : 1.0f, 0.0f, 1.0f);
  out.D = strengthA * fadeLenA * fadeOutA;
  out.C = clamp(1 - (p.edgeStart + p.edgeDelta * ufA) * (1 - core2), 0.0f, 1.0f);
  out.U = ufA;
  out.F = F;
  out.radial = radialA;
  return true;
}

bool FireMarch::shadeSample(cNoise& noise, Color& color, Color& trans, MarchResult* depth,
                            MarchTrace* trace) {
  const FireFrameParams& p = *p_;
  SampleValues v;
  if (!sampleValues(noise, trace, v)) {
    prev_.valid = false;
    return false;
  }

  // Sub-steps from the previous sample's values to these.
  const int S = p.smoothSteps;
  const float invS = p.invSmoothSteps;
  Previous& prev = prev_;
  if (!prev.valid) prev = {true, v.H, v.U, v.C, v.F, v.D * v.radial * v.radial};
  const float dD = (v.D - prev.D) * invS, dC = (v.C - prev.C) * invS, dH = (v.H - prev.H) * invS;
  const float dU = (v.U - prev.U) * invS, dF = (v.F - prev.F) * invS;
  float pos = float(k_);
  float L = stepLength_ * invS;
  for (int sub = 0; sub < S; ++sub) {
    const float tight = p.tightnessStart + p.tightnessDelta * prev.U;
    const float g = prev.F > 0 ? std::pow(prev.F, tight) : -std::pow(-prev.F, tight);
    const float lo = p.lowBoundStart + p.lowBoundDelta * prev.U;
    const float hi = p.highBoundStart + p.highBoundDelta * prev.U;
    const float fv = clamp((hi - lo) * g / 2 + (hi + lo) / 2, 0.0f, p.clampStart + p.clampDelta * prev.U);
    const float acp = std::max(p.affectColorPosStart + p.affectColorPosDelta * prev.U, 0.0f);
    const float X = clamp(1 - (acp * fv + std::max(1 - acp, 0.0f)) * prev.C, 0.0f, 1.0f);
    const float abr = std::max(p.affectBrightnessStart + p.affectBrightnessDelta * prev.U, 0.0f);
    const float E = (abr * fv + std::max(1 - abr, 0.0f)) * prev.D;
    pos += invS;
    if (pos > end_) L = L * (1 - (pos - end_) * float(S));
    Color emitted, absorbed;
    if (prev.D >= 0) {
      if (trace) trace->lookups.push_back(Point2(X, prev.H));
      Color emittedField, absorbedField;
      fieldColours(p, X, prev.H, emittedField, absorbedField);
      emitted = scaledUnit(emittedField, E * p.brightness * L);
      absorbed = scaledUnit(absorbedField, E * p.density * L);
    }
    const Color oldColor = color, oldTrans = trans;
    color = Color(color.r + emitted.r * trans.r, color.g + emitted.g * trans.g,
                  color.b + emitted.b * trans.b);
    trans = Color(trans.r * (1 - absorbed.r), trans.g * (1 - absorbed.g),
                  trans.b * (1 - absorbed.b));

    // Depth detection: the first sub-step where colour and transmittance
    // cross the thresholds (both 0).
    if (depth && !depthFound_) {
      const float c0 = p.shadeAccumulator[0], t0 = p.shadeAccumulator[1];
      const float cNew = average(color), tNew = average(trans);
      const float cOld = average(oldColor), tOld = average(oldTrans);
      if (cNew > c0 && tNew > t0) {
        float fraction = 0;
        int taken = 0;
        if (cOld <= c0) fraction += (c0 - cOld) / (cNew - cOld), ++taken;
        if (tOld <= t0) fraction += (t0 - tOld) / (tNew - tOld), ++taken;
        if (taken) {
          fraction /= float(taken);
          depthFound_ = depth->depthFound = true;
          const float depthPos = pos - (1 - fraction) * invS;
          depth->depthPoint = hits_->origin + step_ * depthPos;
          depth->heat = prev.H + fraction * dH;
          depth->colorPos = prev.C + fraction * dC;
        }
      }
    }
    prev.D += dD, prev.C += dC, prev.H += dH, prev.U += dU, prev.F += dF;
    if (pos > end_) return true;
  }
  return pos > end_;
}

void marchFire(const FireFrameParams& p, SegmentHits& hits, cNoise& noise, bool detectDepth,
               MarchResult& out, MarchTrace* trace) {
  FireMarch march;
  if (!march.begin(p, hits)) return;
  for (; march.nextSample(); march.advance()) {
    const bool ended = march.shadeSample(noise, out.color, out.trans, detectDepth ? &out : nullptr, trace);
    // Past the end, or opaque.
    if (ended || std::max({out.trans.r, out.trans.g, out.trans.b}) < 0.0001f) break;
  }
}
