/*
 * Grows flames from a surface or shape node in two passes. Prepare comes first and fills the
 * per-point tables of growth steps and emitter motion that both passes index. In the first pass
 * initFlame places a flame and nextPoint extends it point by point, noting the nearest surface. In
 * the second, advancePoint displaces those points by distortion, attraction and space warps, then
 * holds them outside the surface. Attraction couples the flames, so its per-point slices are made
 * once and shared, on first use, between threads.
 */
#include "flames/EmitterFlameGenerator.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "color/Noise.h"
#include "fire/BuildMemory.h"
#include "fire/Fire.h"
#include "flames/FlameRandom.h"
#include "flames/emitters/FlameEmitter.h"
#include "host/memory_budget.h"
#include "host/node.h"
#include "host/texmap.h"

namespace {
/// Distance reported when no surface was searched.
constexpr float NO_SURFACE = 1e15f;
/// Shorter surface vectors are left unnormalised.
constexpr float MIN_SURFACE_VECTOR = 1e-9f;

Point3 normalizedIfLong(const Point3& v) {
  return v.Length() > MIN_SURFACE_VECTOR ? Normalize(v) : v;
}
}  // namespace

EmitterFlameGenerator::~EmitterFlameGenerator() { release(true); }

// Point k shows the emitter as it was follow × k / (n - 1) ticks before the build time. With
// followMovement 4800 and 5 points, point 2 lies 2400 ticks back. The product is 64-bit so that it
// cannot overflow, and flamePointCount must be at least 2.
TimeValue EmitterFlameGenerator::pointTime(int k) const {
  const int64_t follow = fire->frameParams().followMovement;
  return prepareTime - TimeValue((follow * k) / (flamePointCount - 1));
}

// Remembers one time only. The returned reference changes with the next call for another time, so
// copy it to keep it.
const Matrix3& EmitterFlameGenerator::objectTMAt(TimeValue t) {
  if (t != cachedTMTime_) {
    cachedTM_ = node ? node->GetObjTMBeforeWSM(t) : Matrix3();
    cachedTMTime_ = t;
  }
  return cachedTM_;
}

void EmitterFlameGenerator::prepare(TimeValue t, float tSec, BuildMode mode, ProgressWindow* progress) {
  FireFrameParams& p = fire->frameParams();
  prepareTime = t;
  prepareTimeSec = tSec;
  cachedTMTime_ = TIME_NegInfinity;  // the scene may have changed since the last build
  objectTMBeforeWarps = objectTMAt(t);
  objectTMBeforeWarpsInverse = Inverse(objectTMBeforeWarps);

  collectSpaceWarps(node, emitterWarps);

  int segments = 0;
  Interval valid = FOREVER;
  fire->GetPBValue(PB_NUMBER_OF_SEGMENTS, t, segments, valid);
  // At least two points, because the code divides by the point count less one.
  const int64_t points = std::max<int64_t>(int64_t(segments) + 1, 2);
  refused = false;
  freeBuildArrays();
  // The generator's arrays, and at least one flame: a build that cannot hold
  // a single flame is refused before the long per-point work below.
  constexpr uint64_t perPoint =
      sizeof(Point3) + 2 * sizeof(Matrix3) + sizeof(AttractionSlice) + sizeof(std::once_flag);
  const uint64_t bytes =
      SaturatingAdd(SaturatingMul(uint64_t(points + 1), perPoint),
                    FlameBytes(points, p.traceEmitter == 1, mode == BUILD_RENDER, ShadingThreads()));
  // A refused build still leaves two points, which keeps those divisions valid. The tables hold
  // one entry more than there are points, hence points + 1.
  if (!admitPointArrays(points + 1, bytes, segmentsPlace(segments, "emitter"))) {
    flamePointCount = 2;
    return;
  }
  flamePointCount = int(points);
  const int n = flamePointCount;

  delete emitter;
  emitter = createEmitter(node, t, fire->busyCounter(), p.useOriginalObject, progress,
                          p.traceEmitter, p.atTime);
  // Geometry that cannot be followed through time switches tracing off for
  // the rest of this build, for every generator after this one too.
  if (emitter && !emitter->traceable) p.traceEmitter = 0;

  INode* shape = fire->shapeNode();
  // Viewport builds drop the shape node's warps, and advancePoint then skips its warp step. Force
  // fields are collected in both modes.
  if (mode == BUILD_VIEWPORT) shapeWarps.clear();
  else collectSpaceWarps(shape, shapeWarps);
  collectForceFields(shape, shapeForces, t);

  growthSteps.assign(size_t(n + 1), Point3());
  pastTMs.assign(size_t(n + 1), Matrix3());
  motionTMs.assign(size_t(n + 1), Matrix3());
  attraction_.assign(size_t(n), AttractionSlice());
  // A once_flag can be neither copied nor moved, so these sit in a plain array. They are made anew
  // for each build, as a used flag would keep the old slice.
  attractionOnce_.reset(new (std::nothrow) std::once_flag[size_t(n)]);
  if (!attractionOnce_) {
    freeBuildArrays();
    GetMemoryBudget()->ReportFailure(uint64_t(n) * sizeof(std::once_flag), segmentsPlace(segments, "emitter"));
    refused = true;
    flamePointCount = 2;
    return;
  }
  Point3 previous;
  // Runs to n inclusive: nextPoint reads the motion into point i + 1, even for the last i.
  for (int k = 0; k <= n; ++k) {
    const TimeValue tk = pointTime(k);
    if (node) {
      pastTMs[size_t(k)] = node->GetObjectTM(tk);
      // Equal transforms move nothing; the product would only be close to the identity.
      if (k >= 1 && !(pastTMs[size_t(k)] == pastTMs[size_t(k - 1)]))
        motionTMs[size_t(k)] = Inverse(pastTMs[size_t(k - 1)]) * pastTMs[size_t(k)];
    }
    Point3 d = fire->GetFlameDirection(tk);
    // A zero direction cannot be normalised, so it becomes straight up.
    if (d.Length() < 0.000001f) d = Point3(0.0f, 0.0f, 0.000001f);
    const Point3 v = Normalize(d) * fire->GetFlameLength(tk) / float(n - 1);
    // The steps add up so that point k + 1 lies (k + 1) × v from the start, with v taken at time
    // k. For v = 1 then 2 the steps are 1 and 2 × 2 - 1 × 1 = 3, together 4. A constant v gives v
    // every time.
    growthSteps[size_t(k)] = float(k + 1) * v - float(k) * previous;
    previous = v;
  }

  buildMode = mode;
  lastTraceTime = TIME_NegInfinity;

  noiseOffset = Point3();
  if (p.randomize) {
    FlameRandom rng = FlameRandom::fromSeed(seed);
    // The number and order of draws fix the offset for a given seed; changing either moves the
    // noise of existing scenes.
    for (int i = 0; i < 4; ++i) rng.draw();
    const float r5 = rng.draw(), r6 = rng.draw(), r7 = rng.draw();
    noiseOffset = Point3(1000 * r7, 1000 * r6, 1000 * r5);
  }
}

void EmitterFlameGenerator::freeBuildArrays() {
  growthSteps.clear();
  pastTMs.clear();
  motionTMs.clear();
  attraction_.clear();
  attractionOnce_.reset();
}

// The first caller for index j builds the slice and any others wait for it. It is not refreshed
// until the next prepare, so the alpha, surface factor and pass-2 point of every flame at j must
// be final before the first call.
const AttractionSlice& EmitterFlameGenerator::attractionSlice(int j) {
  static const AttractionSlice none;
  if (!attractionOnce_ || size_t(j) >= attraction_.size()) return none;  // allocation failed
  std::call_once(attractionOnce_[size_t(j)], [this, j] {
    AttractionSlice& slice = attraction_[size_t(j)];
    const FlameRecord* flames = fire->flames();
    for (int k = 0, count = fire->flameRecordCount(); k < count; ++k) {
      const FlameRecord& other = flames[k];
      if (other.dead || other.pointCount <= j) continue;
      const float wk = other.alpha[j] * other.surfaceFactor[j];
      // Written this way round so that a NaN weight is left out as well.
      if (!(wk > 0)) continue;
      slice.add(fire->pass2Points(k)[j], wk);
    }
    slice.finish(fire->frameParams().attractionRangeSq);
  });
  return attraction_[size_t(j)];
}

// Clearing the pointer after the delete lets release run again, as the destructor does. With
// deleteEmitter false the emitter survives for further use.
void EmitterFlameGenerator::release(bool deleteEmitter) {
  shapeWarps.clear();
  emitterWarps.clear();
  freeForceFields(shapeForces);
  freeBuildArrays();
  if (deleteEmitter) {
    delete emitter;
    emitter = nullptr;
  }
  FlameGenerator::release(deleteEmitter);
}

void EmitterFlameGenerator::getCounts(TimeValue t, int& killed, int& spawned, float share) {
  // An emitter with nothing to emit from (no emitter, no area, no length)
  // gets no flames, whatever its share.
  if (!emitter || !(emitter->size() > 0)) {
    killed = spawned = 0;
    return;
  }
  countsFromRates(t, share, killed, spawned);
}

void EmitterFlameGenerator::getCountSeries(const TimeValue* times, int64_t count, float share,
                                           int32_t* killed, int32_t* spawned) {
  if (!emitter || !(emitter->size() > 0)) {
    std::fill(killed, killed + count, 0);
    std::fill(spawned, spawned + count, 0);
    return;
  }
  countSeriesFromRates(times, count, share, killed, spawned);
}

// The emitter overwrites these defaults where it can. The frame handed out points at a member, so
// it follows the next prepare and lives only as long as the generator.
void EmitterFlameGenerator::initFlame(FlameRecord& rec, float emitParams[3], Point3& startPos,
                                      Point3& emitPoint, Point3& emitUVW, Point3& normal,
                                      Point3& noisePos, const Matrix3*& frame) {
  // Where the emitter picks no place, a flame rises from the node's pivot.
  emitParams[0] = emitParams[1] = emitParams[2] = 0;
  startPos = objectTMBeforeWarps.GetTrans();
  emitPoint = Point3();
  emitUVW = startPos;
  normal = Point3(0, 0, 1);
  if (emitter) emitter->emit(startPos, normal, rec.rng, emitUVW, emitPoint, emitParams);
  normal = Normalize(normal);
  noisePos = emitPoint + noiseOffset;
  frame = &objectTMBeforeWarpsInverse;
}

void EmitterFlameGenerator::beginStep(int, TimeValue t, TimeValue) {
  if (Texmap* map = fire->texmap()) {
    // A viewport build reads the map outside any render: it is told of one
    // around its update.
    if (buildMode == BUILD_VIEWPORT) map->RenderBegin(t, 0);
    Interval valid = FOREVER;
    map->Update(t, valid);
    map->LoadMapFiles(t);
    if (buildMode == BUILD_VIEWPORT) map->RenderEnd(t);
  }
  // Without emitter warps this undoes the object transform, so stepValue samples the map in object
  // space. With warps the position stays in world space. It must match the time passed to
  // stepValue.
  stepTM = emitterWarps.empty() ? Inverse(objectTMAt(t)) : Matrix3();
}

// A traced emitter is moved to t once and then serves all flames of that step; calls that
// alternate between times would update it on each call.
Point3 EmitterFlameGenerator::tracePosition(FlameRecord& rec, Point3 p, TimeValue t) {
  const FireFrameParams& fp = fire->frameParams();
  if (fp.traceEmitter && fp.useOriginalObject && emitter) {
    if (t != lastTraceTime) {
      emitter->update(t);
      lastTraceTime = t;
    }
    return emitter->positionAt(rec.emitParams);
  }
  return p * objectTMAt(t);
}

float EmitterFlameGenerator::stepValue(FlameRecord& rec, TimeValue t) {
  Texmap* map = fire->texmap();
  if (!map) return 1.0f;
  mapContext.point = tracePosition(rec, rec.emitPoint, t) * stepTM;
  mapContext.time = t;
  mapContext.node = node;
  mapContext.objectBox = emitter ? emitter->localBox : Box3();
  mapContext.uvw = rec.emitUVW;
  return map->EvalMono(mapContext);
}

// One length factor per flame, drawn between 1 - lv and 1 + lv: a variation of 0.2 and a draw of
// 0.5 give 1.0. Null on failed allocation, which nextPoint reads as 1.
void* EmitterFlameGenerator::newPointContext(FlameRecord& rec) {
  const float lv = fire->frameParams().lengthVariation;
  const float hi = 1 + lv, lo = 1 - lv;
  const float r = FlameRandom::draw(rec.rng);
  return new (std::nothrow) float((hi - lo) * r + lo);
}

// Adds growth, forces and emitter motion into one step S, then bends S along the nearest surface.
// It reads points[i - 1], so points must be made in ascending order.
Point3 EmitterFlameGenerator::nextPoint(FlameRecord& rec, int i, Point3 current, void* context,
                                        float& distance, Point3& surfaceNormal,
                                        Point3& surfacePoint) {
  const FireFrameParams& p = fire->frameParams();
  const int n = flamePointCount;
  const float lengthScale = context ? *static_cast<float*>(context) : 1.0f;

  const float u = float(i) / float(n - 1);
  const TimeValue ti = wholeCount(fire->FlameTimeAt(u) / 0.001f);
  Point3 D = growthSteps[size_t(i)];

  const Point3 prev = i == 0 ? Point3() : current - rec.points[i - 1];
  const Point3 F = sumForces(current, prev, ti, shapeForces);
  D = D + 16.0f * F / float(n - 1);

  Point3 E;
  if (!p.traceEmitter) {
    // How far the emitter's own motion carries this point between the times of points i and i + 1.
    E = current * motionTMs[size_t(i + 1)] - current;
  } else if (i + 1 < n && rec.tracedPos) {
    E = rec.tracedPos[i + 1] - rec.tracedPos[i];
  }
  // Growth gives way to fast motion: a shift of 3 at followStrength 1 leaves a quarter of D.
  const float k = 1 / (E.Length() * p.followStrength + 1);
  Point3 S = (E + k * D) * lengthScale;

  // Null means that no deflector was nearer than the emitter; advancePoint then clips against the
  // emitter.
  rec.surfaceObject[i] = nullptr;
  Point3 N(0, 0, 1), Q, M;
  float d = NO_SURFACE;
  // The surface search is made only if some setting uses its result. Otherwise the distance stays
  // at NO_SURFACE.
  const bool search = p.clipAgainstEmitter != 0 || p.closeToEmitter != 0 || p.cropStart != 0 ||
                      p.cropDelta != 0 || p.attractionStrength != 0;
  if (search) {
    if (emitter) emitter->nearestPoint(current, d, N, Q, M);
    for (const Fire::Deflector& def : fire->deflectors()) {
      if (!def.emitter) continue;
      float dd;
      Point3 n2, q2, m2;
      def.emitter->nearestPoint(current, dd, n2, q2, m2);
      if (dd < d) {
        d = dd;
        N = n2;
        Q = q2;
        M = m2;
        rec.surfaceObject[i] = def.emitter;
      }
    }
    N = normalizedIfLong(N);
    M = normalizedIfLong(M);
    const float c = M % N;
    // Blends by the squared cosine between the two normals: parallel ones keep M, perpendicular
    // ones give N.
    M = Normalize(N * (1 - c * c) + M * (c * c));
  }

  // The part of S along the surface, with M as the reference normal.
  const Point3 T = (N ^ ((M ^ S) ^ M)) ^ N;

  // A step leaving the surface is turned towards it. At a cosine of 0.5 and closeToEmitter 2, S
  // keeps a weight of 0.25 and T gets 0.75. With closeToEmitter 0 the weight is 1 and S is
  // unchanged.
  const float leaving = N % Normalize(S);
  if (leaving > 0) {
    const float w = float(std::pow(double(leaving), double(p.closeToEmitter)));
    S = w * S + (1 - w) * T;
  }

  // The initial push fades along the flame: full at i = 0, a fifth at i = 4 with 16 points.
  S = S + rec.normal * p.initialSpeed / (float(int64_t(n) * i) / 16 + 1);

  if (p.clipAgainstEmitter) {
    // h is the height of the next point over the surface's tangent plane. Below it the step runs
    // along the surface only; at 0.2 above, half of it does. Both cases meet at h = 0, so there is
    // no jump.
    const float h = N % (current + S - Q);
    if (h < 0) {
      S = T;
    } else {
      const float a = 1 / (5 * h + 1);
      S = a * T + (1 - a) * S;
    }
  }

  distance = d;
  surfaceNormal = N;
  surfacePoint = Q;
  return current + S;
}

// Moves point j from its pass-2 position. Call it in ascending j for a flame, because the
// attraction accumulator carries over from point to point.
void EmitterFlameGenerator::advancePoint(FlameRecord& rec, int j) {
  const FireFrameParams& p = fire->frameParams();
  const int n = flamePointCount;
  const float u = float(j) / float(n - 1);
  const float g = 1 - u;
  const TimeValue tj = pointTime(j);
  // Both ramps are 0 at the root, which keeps it in place, and rise at different rates: halfway up
  // a1 is about 0.999 and a2 0.875.
  const float a1 = float(1.0 - std::pow(double(g), 10.0));
  const float distAmp = a1 * p.distortionStrength;
  const float a2 = float(1.0 - std::pow(double(g), 3.0));
  const float attrAmp = a2 * p.attractionStrength;

  const Point3 P0 = fire->pass2Points(rec.index)[j];
  Point3 disp;

  if (p.distortionInvSize > 0) {
    const Point3 q = rec.noisePos * p.distortionInvSize;
    const float s = p.distortionPhase - p.mapped(u) * p.distortionShrink;
    auto sum = [&](const Point3& at) {
      return fractalSum(at, s, p.distortionLevels, p.distortionGap, p.distortionSmooth);
    };
    // Sampling the same noise 30 units apart gives three components that differ.
    Point3 d = Point3(sum(q), sum(q + Point3(30, 0, 0)), sum(q + Point3(0, 30, 0))) * distAmp;
    if (p.closeToEmitter > 0) {
      Point3 nrm = rec.surfaceNormal[j];
      // Without pass-1 data the normal is looked up again at the distorted point, which costs a
      // surface search per point.
      if (p.usePass1Data == 0 && emitter) {
        float dist;
        Point3 outward, point, normal;
        emitter->nearestPoint(P0 + d, dist, outward, point, normal);
        nrm = Normalize(outward);
      }
      const float w = float(std::pow(double(rec.surfaceFactor[j]), double(p.closeToEmitter)));
      // Near the surface the part of the distortion across it fades out.
      if (std::isfinite(w)) d = ((nrm ^ d) ^ nrm) + nrm * (nrm % d) * w;
    }
    disp = disp + d;
  }

  const Point3 B = P0 + disp;

  Point3 A;
  if (attrAmp != 0) {
    float W = 0;
    attractionSlice(j).pull(B, p.attractionRangeSq, A, W);
    // Turns the sum into a weighted mean offset. With no flame in range A stays zero.
    if (W > 0) A = A / W;
  }
  const Point3 pull = A * attrAmp;
  Point3& acc = fire->pass2Accumulator(rec.index);
  // Older pull decays as the new one is added. A steady pull of length 1 gives 1, 1.5, 1.75 and so
  // on towards 2, while a zero pull leaves the accumulator as it was.
  acc = acc / (pull % pull + 1) + pull;
  disp = disp + acc;

  if (!shapeWarps.empty()) {
    Point3 warped;
    {
      // The warp objects are shared by the flames, so they are evaluated by one thread at a time.
      std::lock_guard<std::mutex> guard(lock);
      warped = deformPoint(B, tj, shapeWarps);
    }
    disp = disp + (warped - B) * a1;
  }

  Point3 moved = P0 + disp;

  if (p.clipAgainstEmitter) {
    if (p.usePass1Data == 0) {
      FlameEmitter* surface = rec.surfaceObject[j] ? rec.surfaceObject[j] : emitter;
      float at;
      Point3 hitNormal;
      if (surface && surface->intersectRay(P0, disp, at, hitNormal) && at >= -1 && at <= 1)
        moved = P0 + disp * at;
    } else {
      const Point3 nrm = rec.surfaceNormal[j], sp = rec.surfacePoint[j];
      const float h1 = (moved - sp) % nrm;
      if (h1 < 0) {
        const float h0 = (P0 - sp) % nrm;
        const float den = h0 - h1;
        if (std::fabs(den) > 1e-9f) {
          // Stops the move where it crosses the plane: from height 2 to -1, s is 2/3. A point that
          // started below the plane gets an s outside 0 to 1 and stays at P0.
          const float s = h0 / den;
          moved = s >= 0 && s <= 1 ? P0 + disp * s : P0;
        }
      }
    }
  }
  rec.points[j] = moved;
}

// Gives a thinned viewport flame the serial of its counterpart in the full set. At 50 percent with
// serialBase 200, flame 3 becomes (100 + 3) × 100 / 50 = 206. The lower limit of 1 keeps the
// divisor from being zero.
int EmitterFlameGenerator::serialOf(FlameRecord& rec) {
  int64_t pct = 100;
  if (buildMode == BUILD_VIEWPORT) pct = std::max(fire->frameParams().viewportPercent, 1);
  const int64_t j = rec.index - firstIndex;
  return int32_t(((int64_t(serialBase) * pct) / 100 + j) * 100 / pct);
}

// -1 tells a missing emitter apart from one of size zero.
float EmitterFlameGenerator::weight() { return emitter ? emitter->size() : -1.0f; }
