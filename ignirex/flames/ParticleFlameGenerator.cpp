/*
 * Turns particles into rising trails of points and serves those trails as flames. prepare carries
 * the simulation, kept between builds, forward frame by frame to the build time: step shifts the
 * points of existing trails up one place, then collect writes the particles' current positions
 * into point 0 and starts new trails. The flame methods rely on prepare having run; they find a
 * record's trail by its index and blend the last two simulated frames. trails_ holds liveCount_
 * entries sorted by particle id, followed by retired ones whose id was taken over.
 */
#include "flames/ParticleFlameGenerator.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "color/Noise.h"
#include "fire/Fire.h"
#include "flames/FlameRandom.h"
#include "flames/ParticleSource.h"
#include "frame/RunningIntegral.h"
#include "host/memory_budget.h"
#include "host/node.h"
#include "host/particles.h"

namespace {
constexpr float NO_SURFACE = 1e15f;
/// The trail array grows by this many entries at a time.
constexpr size_t TRAIL_BLOCK = 500;

int64_t floorToFrame(int64_t t, int64_t tpf) {
  // Division truncates toward zero, so negative times need one frame less: at 160 ticks a frame,
  // -100 gives -160 and not 0.
  const int64_t q = t / tpf;
  return (q * tpf > t ? q - 1 : q) * tpf;
}
}  // namespace

ParticleFlameGenerator::~ParticleFlameGenerator() {
  release(true);
  clearTrails();
  delete source_;
  freeForceFields(forces_);
}

void ParticleFlameGenerator::clearTrails() {
  // Swapping frees the capacity too, so roomForTrail asks the budget again; capacity kept from an
  // earlier point count would pass unasked.
  std::vector<ParticleTrail>().swap(trails_);
  liveCount_ = 0;
}

void ParticleFlameGenerator::restart(int64_t from) {
  clearTrails();
  simTime_ = from;
  simSegments_ = 0;
  ++restarts_;
}

bool ParticleFlameGenerator::stopped() const {
  return refused || fire->progress().skip.load(std::memory_order_relaxed) != 0;
}

void ParticleFlameGenerator::prepare(TimeValue t, float tSec, BuildMode mode, ProgressWindow* progress) {
  prepareTime_ = t;
  prepareTimeSec_ = tSec;
  refused = false;
  collectForceFields(fire->shapeNode(), forces_, t);
  flameFrame_.IdentityMatrix();

  int segments = 0;
  Interval valid = FOREVER;
  fire->GetPBValue(PB_NUMBER_OF_SEGMENTS, t, segments, valid);
  // Widened to 64 bits so that the largest segment count cannot overflow; 10 segments give 11
  // points, and there are at least 2.
  pointCount_ = int32_t(std::clamp<int64_t>(int64_t(segments) + 1, 2, INT32_MAX));
  const int32_t n = pointCount_;

  // The window: the flame's points, a margin, and the time a trail stays
  // visible after its particle was last seen.
  const int64_t tpf = GetTicksPerFrame();
  const FireFrameParams& p = fire->frameParams();
  const float keep = (2 * p.historySpan + p.colorShrink) / 0.001f;
  const double kept = std::clamp(double(keep), -1e15, 1e15);
  // With 160 ticks a frame, 11 points and a kept time of about 1 second, this is about 160 * 16 +
  // 1000 = 3560 ticks. The clamp above keeps the value within what an int64 can hold.
  const int64_t w = tpf * (int64_t(n) + 5) + (kept < 0 ? int64_t(kept) - 1 : int64_t(kept));
  // Trails can only be carried forward, so going back in time starts over, as does another point
  // count, since the arrays are sized by it.
  if (simTime_ == TIME_NegInfinity || t < simTime_ || simSegments_ != n ||
      fire->builtTime() == FIRE_NEVER_BUILT)
    restart(int64_t(t) - w);
  if (int64_t(t) - simTime_ > w) restart(int64_t(t) - w);
  simTime_ = floorToFrame(simTime_, tpf);
  // Simulated times stay within the host's time range.
  const int64_t earliest = floorToFrame(int64_t(TIME_NegInfinity) + 1, tpf) + tpf;
  if (simTime_ < earliest) simTime_ = earliest;

  Object* ref = node ? node->GetObjectRef() : nullptr;
  particles_ = ref ? ref->FindBaseObject() : nullptr;
  particleQueries_ = GetParticleInterface(particles_);
  delete source_;
  source_ = particleQueries_ ? createParticleSource(particles_) : nullptr;
  if (!source_) {
    // The node holds no particle system any more: no trails.
    clearTrails();
    simTime_ = TIME_NegInfinity;
    freeForceFields(forces_);
    return;
  }
  source_->begin(particles_, node, TimeValue(simTime_), mode);

  // Rounded up: 1000 ticks at 160 a frame take 7 steps, which together advance the progress by 50.
  const int64_t steps = simTime_ < t ? (int64_t(t) - simTime_ + tpf - 1) / tpf : 0;
  const float perStep = 50.0f / (float(steps) + 0.00001f);
  // Lives on the stack, so phase_ is valid only within prepare; loadStepParams, and with it step
  // and makeTrail, must not run outside it.
  RunningIntegral phase(*fire, PB_DISTORTION_SPEED);
  phase_ = &phase;
  // Drops parameters cached by an earlier build, which may have had other settings.
  stepParamsTime_ = TIME_NegInfinity;
  // The simulation cannot hold a single trail: refused before it starts.
  refused = !GetMemoryBudget()->Admit(trailBytes(1), trailsWhat(1));
  TimeValue last = TimeValue(simTime_);
  while (simTime_ < t) {
    if (stopped()) {
      simTime_ = TIME_NegInfinity;
      break;
    }
    simTime_ += tpf;
    last = TimeValue(simTime_);
    // step must come first: it carries point 0 up into point 1 before collect overwrites point 0
    // with the new position.
    const bool ok = step(last) && (stopped() || collect(last));
    if (progress) progress->Step(perStep);
    if (!ok) {
      // Refused by the memory budget: nothing half-simulated is kept.
      clearTrails();
      simTime_ = TIME_NegInfinity;
      break;
    }
  }
  simSegments_ = n;
  // The last step may overshoot t. With 160 ticks a frame, t = 1000 and simTime_ = 1120 give 0.75,
  // so atBuildTime takes three quarters of the points at 960 and one quarter of those at 1120.
  fraction_ = simTime_ == TIME_NegInfinity
                  ? 0.0f
                  : std::clamp(float(simTime_ - int64_t(t)) / float(tpf), 0.0f, 1.0f);
  if (refused) {
    clearTrails();
    simTime_ = TIME_NegInfinity;
  }
  phase_ = nullptr;
  source_->end(last);
  delete source_;
  source_ = nullptr;
  freeForceFields(forces_);
}

bool ParticleFlameGenerator::loadStepParams(TimeValue ts) {
  if (stepParamsTime_ == ts) return true;
  Fire::FramePhases phases{0, 0};
  const std::string what = "the particle trails of '" + (node ? node->GetName() : std::string()) + "'";
  if (!phase_->at(ts, phases.distortion, what.c_str())) {
    refused = true;
    return false;
  }
  fire->ReadFrameParams(ts, stepParams_, &phases);
  stepParamsTime_ = ts;
  return true;
}

bool ParticleFlameGenerator::step(TimeValue ts) {
  ++stepsSimulated_;
  // Before the first particle there is nothing to move, and nothing to read.
  if (trails_.empty()) return true;
  if (!loadStepParams(ts)) return false;
  const FireFrameParams& p = stepParams_;

  const int32_t n = pointCount_;
  Point3 dir = fire->GetFlameDirection(ts);
  // A vector with almost no length has no usable direction, so flames then rise along +Z.
  if (dir.Length() < 0.000001f) dir = Point3(0.0f, 0.0f, 0.000001f);
  const Point3 G = Normalize(dir) * fire->GetFlameLength(ts) / float(n);
  const float keep = 2 * p.historySpan + p.colorShrink;

  // Trails no longer updated for longer than the fire shows are dropped; the
  // others keep their order, living ones first.
  size_t kept = 0;
  const int living = liveCount_;
  for (size_t k = 0; k < trails_.size(); ++k) {
    if (float(int64_t(ts) - int64_t(trails_[k].updatedAt)) * 0.001f > keep) {
      if (int(k) < living) --liveCount_;
      continue;
    }
    if (kept != k) trails_[kept] = std::move(trails_[k]);
    ParticleTrail& T = trails_[kept++];
    // Slots beyond the end repeat the last point, so the point about to be added has a place to
    // blend from: three points in an array of five give p0, p1, p2, p2, p2.
    for (int d = n - 1; d >= 0; --d) T.previous[size_t(d)] = T.points[size_t(std::min(d, T.count - 1))];
    T.count = std::min(T.count + 1, n);
    // The lookup point depends on the trail alone: one displacement for all its points.
    Point3 sway;
    if (p.distortionInvSize > 0) {
      const Point3 q = T.noiseOffset * p.distortionInvSize;
      auto sum = [&](const Point3& at) {
        return fractalSum(at, p.distortionPhase, p.distortionLevels, p.distortionGap, p.distortionSmooth);
      };
      sway = Point3(sum(q), sum(q + Point3(30, 0, 0)), sum(q + Point3(0, 30, 0))) * p.distortionStrength;
    }
    // Runs from the top down so that each point reads the one below before that is overwritten.
    for (int d = T.count - 1; d >= 1; --d) {
      const Point3 below = T.points[size_t(d - 1)];
      Point3 P = below;
      // A trail whose particle is gone stops growing from its base. With a length scale of 1 and
      // no sway or forces, a particle last at p0 leaves p0, p0 + G after one step and p0, p0, p0 +
      // 2G after the next: the lower points stay while the rest rises on.
      if (d > T.stepsUnseen) {
        P = P + G * T.lengthScale;
        if (p.distortionInvSize > 0) P = P + sway;
        if (!forces_.empty()) P = P + sumForces(P, P - below, ts, forces_);
      }
      T.points[size_t(d)] = P;
    }
    T.stepsUnseen += 1;
  }
  trails_.resize(kept);
  return true;
}

uint64_t ParticleFlameGenerator::trailBytes(uint64_t trails) const {
  return SaturatingMul(trails, sizeof(ParticleTrail) + 2 * uint64_t(pointCount_) * sizeof(Point3));
}

std::string ParticleFlameGenerator::trailsWhat(uint64_t trails) const {
  return "the trails of " + std::to_string(trails) + (trails == 1 ? " particle of '" : " particles of '") +
         (node ? node->GetName() : std::string()) + "' with 'Number of segments' " +
         std::to_string(pointCount_ - 1);
}

bool ParticleFlameGenerator::roomForTrail() {
  if (trails_.size() < trails_.capacity()) return true;
  // Whole blocks are admitted before they are reserved, so the insert that follows in collect does
  // not reallocate.
  const size_t capacity = trails_.size() + TRAIL_BLOCK;
  if (!GetMemoryBudget()->Admit(trailBytes(capacity), trailsWhat(capacity))) return false;
  trails_.reserve(capacity);
  return true;
}

void ParticleFlameGenerator::makeTrail(ParticleTrail& trail, int32_t id, TimeValue s) {
  trail = ParticleTrail();
  trail.birthTime = trail.lastSeen = s;
  trail.particleId = id;
  // The arrays were admitted with the block of trails that holds this one.
  trail.points.assign(size_t(pointCount_), Point3());
  trail.previous.assign(size_t(pointCount_), Point3());
  trail.count = 1;
  // Not s, or collect would take the new trail as already updated and skip it.
  trail.updatedAt = TIME_NegInfinity;
  trail.stepsUnseen = 0;
  trail.size = particleQueries_->ParticleSize(s, id);
  trail.points[0] = trail.previous[0] = trail.birthPos = particleQueries_->ParticlePosition(s, id);
  FlameRandom rng = FlameRandom::fromSeed(id);
  for (int i = 0; i < 4; ++i) rng.draw();
  const float r5 = rng.draw(), r6 = rng.draw(), r7 = rng.draw();
  trail.noiseOffset = Point3(1000 * r7, 1000 * r6, 1000 * r5);
  const float r8 = rng.draw();
  // A variation of 0.3 and a draw of 0.75 give 1 + 0.3 * 0.5 = 1.15. If the parameters fail to
  // load, refused is set and prepare discards the trail, so the 0 never shows.
  trail.lengthScale = 1 + (loadStepParams(s) ? stepParams_.lengthVariation : 0) * (2 * r8 - 1);
}

bool ParticleFlameGenerator::collect(TimeValue ts) {
  source_->prepare(ts);
  const int32_t c = source_->count(ts);
  bool ok = true;
  for (int32_t i = 0; i < c && ok && !stopped(); ++i) {
    const int32_t id = source_->idOf(i);
    const TimeValue age = particleQueries_->ParticleAge(ts, id);
    // No particle has the id now (not born yet, or dead): nothing to record.
    if (age < 0) continue;
    const auto living = trails_.begin() + liveCount_;
    const auto it = std::lower_bound(trails_.begin(), living, id,
                                     [](const ParticleTrail& tr, int32_t v) { return tr.particleId < v; });
    // Kept as an index because roomForTrail may move the array and invalidate the iterators.
    const size_t at = size_t(it - trails_.begin());
    if (it != living && it->particleId == id) {
      // Younger than the time since the id was last seen: a new particle
      // took the id over. The old trail goes on rising as a retired one.
      if (int64_t(age) < int64_t(ts) - int64_t(it->lastSeen)) {
        // For example, an id last seen at 1600 and aged 100 at 1760 was born in between; the same
        // particle would be at least 160 old.
        if (!(ok = roomForTrail())) break;
        ParticleTrail old = std::move(trails_[at]);
        // Goes in as the first retired trail, past the slot being reused, so trails_[at] still
        // belongs to this id and liveCount_ stays the same.
        trails_.insert(trails_.begin() + liveCount_, std::move(old));
        makeTrail(trails_[at], id, ts);
      }
    } else {
      if (!(ok = roomForTrail())) break;
      ParticleTrail fresh;
      makeTrail(fresh, id, ts);
      trails_.insert(trails_.begin() + long(at), std::move(fresh));
      ++liveCount_;
    }
    ParticleTrail& T = trails_[at];
    // Several listings of one particle (the faces of its mesh) update it once.
    if (T.updatedAt == ts) continue;
    T.points[0] = particleQueries_->ParticlePosition(ts, id);
    T.updatedAt = T.lastSeen = ts;
    T.stepsUnseen = 0;
    T.size = particleQueries_->ParticleSize(ts, id);
  }
  source_->release(ts);
  if (!ok) refused = true;
  return ok;
}

// Each trail counts as one spawned flame; step removes the expired ones, so none is reported as
// killed.
void ParticleFlameGenerator::getCounts(TimeValue, int& killed, int& spawned, float) {
  killed = 0;
  spawned = int(std::min<size_t>(trails_.size(), INT32_MAX));
}

const ParticleTrail* ParticleFlameGenerator::trailOf(const FlameRecord& rec) const {
  const int64_t j = int64_t(rec.index) - firstIndex;
  return j >= 0 && size_t(j) < trails_.size() ? &trails_[size_t(j)] : nullptr;
}

Point3 ParticleFlameGenerator::atBuildTime(const std::vector<Point3>& previous,
                                           const std::vector<Point3>& points, int d) const {
  const float f = fraction_;
  return previous[size_t(d)] * f + points[size_t(d)] * (1 - f);
}

void ParticleFlameGenerator::randomWidths(FlameRecord& rec, float& startWidth, float& endWidth) {
  const ParticleTrail* T = trailOf(rec);
  const float size = T ? T->size : 0;
  standardWidths(rec, startWidth, endWidth);
  startWidth *= size;
  endWidth *= size;
}

int ParticleFlameGenerator::pointsPerFlame(FlameRecord& rec) {
  const ParticleTrail* T = trailOf(rec);
  return T ? T->count : 1;
}

void ParticleFlameGenerator::initFlame(FlameRecord& rec, float[3], Point3& startPos, Point3& emitPoint,
                                       Point3& emitUVW, Point3& normal, Point3& noisePos,
                                       const Matrix3*& frame) {
  // Set before the test so that a record without a trail still gets a normal and a frame.
  normal = Normalize(Point3(1, 1, 1));
  frame = &flameFrame_;
  const ParticleTrail* T = trailOf(rec);
  if (!T) return;
  startPos = atBuildTime(T->previous, T->points, 0);
  emitPoint = emitUVW = T->birthPos;
  noisePos = T->noiseOffset;
  auto* li = new (std::nothrow)
      LiveInterval{0, float(T->birthTime) * 0.001f, float(T->lastSeen) * 0.001f, rec.liveIntervals};
  if (li) rec.liveIntervals = li;
}

void* ParticleFlameGenerator::newPointContext(FlameRecord&) { return new (std::nothrow) int32_t(0); }

Point3 ParticleFlameGenerator::nextPoint(FlameRecord& rec, int i, Point3 current, void*, float& distance,
                                         Point3& surfaceNormal, Point3& surfacePoint) {
  const ParticleTrail* T = trailOf(rec);
  // Asking beyond the last point repeats it.
  const Point3 answer = T ? atBuildTime(T->previous, T->points, std::min(i + 1, T->count - 1)) : current;
  distance = NO_SURFACE;
  surfaceNormal = Point3();
  surfacePoint = answer;
  return answer;
}

// A retired trail and the one that took over its id give the same serial.
int ParticleFlameGenerator::serialOf(FlameRecord& rec) {
  const ParticleTrail* T = trailOf(rec);
  return T ? T->particleId : 0;
}
