/*
 * Turns the flames held by a generator helper into fire flames that trail a moving spline and
 * shake with noise. prepare has to run first: it refreshes the helper's flame set, samples the
 * spline's past transforms and picks the noise offset that the other methods read. initFlame then
 * gives a flame's base, nextPoint adds up the spline's motion point by point through one context,
 * and advancePoint applies the noise.
 */
#include "flames/ShapeFlameGenerator.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "color/Noise.h"
#include "fire/BuildMemory.h"
#include "fire/Fire.h"
#include "flames/FlameRandom.h"
#include "frame/ClassIds.h"
#include "helpers/IgnirexGen.h"
#include "host/diag.h"
#include "host/node.h"

namespace {
constexpr const char* UNIT = "ShapeGen";
constexpr float NO_SURFACE = 1e15f;

IgnirexGen* helperOf(INode* node) {
  Object* ref = node ? node->GetObjectRef() : nullptr;
  Object* base = ref ? ref->FindBaseObject() : nullptr;
  return base && base->ClassID() == GENERATOR_HELPER_CLASS_ID ? static_cast<IgnirexGen*>(base)
                                                              : nullptr;
}
}  // namespace

ShapeFlameGenerator::ShapeFlameGenerator(INode* node, Fire* fire) : FlameGenerator(node, fire) {
  genObject = helperOf(node);
  if (!genObject) assert1(__LINE__, UNIT, "the node holds no generator helper");
}

ShapeFlameGenerator::~ShapeFlameGenerator() { release(true); }

// Spreads the follow window evenly over the flame: with a window of 1600 and 5 points, point 2
// looks back 1600 * 2 / 4 = 800 and point 4 the full 1600. pointCount_ must be at least 2, or this
// divides by zero.
TimeValue ShapeFlameGenerator::pointTime(int k) const {
  const int64_t follow = fire->frameParams().followMovement;
  return prepareTime - TimeValue((follow * k) / (pointCount_ - 1));
}

void ShapeFlameGenerator::prepare(TimeValue t, float tSec, BuildMode mode, ProgressWindow*) {
  prepareTime = t;
  prepareTimeSec = tSec;
  buildMode_ = mode;
  flameFrame.IdentityMatrix();
  // The node may have been given another object since the generator was made.
  genObject = helperOf(node);
  if (genObject) genObject->updateFlames(t);
  const GenFlameSet* set = genObject ? &genObject->flameSet() : nullptr;
  pointCount_ = set && set->flameCount > 0 ? std::max(set->pointsPerFlame, 2) : 2;
  const int n = pointCount_;
  nodeTM_ = node ? node->GetNodeTM(t) : Matrix3();

  refused = false;
  pastTMs.clear();
  motionTMs.clear();
  const std::string what = "'Number of segments' " + std::to_string(set ? set->segmentCount : 1) +
                           " of generator helper '" + (node ? node->GetName() : std::string()) + "' in " +
                           FirePlace(*fire);
  // The extra entry serves the call of nextPoint for the point after the last, which reads
  // motionTMs[n]. A refusal leaves both tables empty, and nextPoint then adds no motion.
  if (!admitPointArrays(int64_t(n) + 1, uint64_t(n + 1) * 2 * sizeof(Matrix3), what)) return;
  pastTMs.assign(size_t(n + 1), Matrix3());
  motionTMs.assign(size_t(n + 1), Matrix3());
  INode* source = genObject ? genObject->sourceNode() : nullptr;
  for (int k = 0; source && k <= n; ++k) {
    pastTMs[size_t(k)] = source->GetObjectTM(pointTime(k));
    // Carries a world position from the spline's place at sample k - 1 to its place at the older
    // sample k. Equal neighbours keep the identity, which avoids rounding from the inverse.
    if (k >= 1 && !(pastTMs[size_t(k)] == pastTMs[size_t(k - 1)]))
      motionTMs[size_t(k)] = Inverse(pastTMs[size_t(k - 1)]) * pastTMs[size_t(k)];
  }

  noiseOffset = Point3();
  if (fire->frameParams().randomize) {
    FlameRandom rng = FlameRandom::fromSeed(seed);
    for (int i = 0; i < 4; ++i) rng.draw();
    // Named draws fix their order; as constructor arguments they could run in any order and change
    // the offset for the same seed.
    const float r5 = rng.draw(), r6 = rng.draw(), r7 = rng.draw();
    noiseOffset = Point3(1000 * r7, 1000 * r6, 1000 * r5);
  }
}

void ShapeFlameGenerator::release(bool deleteEmitter) {
  pastTMs.clear();
  motionTMs.clear();
  FlameGenerator::release(deleteEmitter);
}

void ShapeFlameGenerator::getCounts(TimeValue, int& killed, int& spawned, float) {
  killed = 0;
  spawned = genObject ? genObject->flameSet().flameCount : 0;
}

int ShapeFlameGenerator::pointsPerFlame(FlameRecord&) {
  return genObject ? genObject->flameSet().segmentCount + 1 : 2;
}

const Point3* ShapeFlameGenerator::helperFlame(const FlameRecord& rec) const {
  if (!genObject) return nullptr;
  const GenFlameSet& set = genObject->flameSet();
  const int j = rec.index - firstIndex;
  return j >= 0 && j < set.flameCount && set.pointsPerFlame == rec.pointCount ? set.flame(j)
                                                                              : nullptr;
}

void ShapeFlameGenerator::initFlame(FlameRecord& rec, float[3], Point3& startPos,
                                    Point3& emitPoint, Point3& emitUVW, Point3& normal,
                                    Point3& noisePos, const Matrix3*& frame) {
  const Point3* pts = helperFlame(rec);
  const Point3 p = pts ? pts[0] : Point3();
  startPos = p * nodeTM_;
  emitPoint = emitUVW = p;
  noisePos = p + noiseOffset;
  normal = Normalize(Point3(1, 1, 1));
  frame = &flameFrame;
}

void* ShapeFlameGenerator::newPointContext(FlameRecord&) { return new (std::nothrow) Point3(); }

Point3 ShapeFlameGenerator::nextPoint(FlameRecord& rec, int i, Point3 current, void* context,
                                      float& distance, Point3& surfaceNormal,
                                      Point3& surfacePoint) {
  const Point3* pts = helperFlame(rec);
  // The point after the last is the base again; the build drops it.
  const int next = i + 1 == rec.pointCount ? 0 : i + 1;
  const Point3 W = pts ? pts[next] * nodeTM_ : current;
  const size_t m = size_t(std::min(i + 1, pointCount_));
  const Point3 E = m < motionTMs.size() ? current * motionTMs[m] - current : Point3();
  // If the spline moved 10 units along x between samples, each motion matrix shifts by -10, so the
  // sum runs -10, -20, -30 and higher points lag further behind. Without a context only this
  // step's shift counts.
  Point3 acc = context ? *static_cast<Point3*>(context) + E : E;
  if (context) *static_cast<Point3*>(context) = acc;
  const Point3 answer = W + acc;
  distance = NO_SURFACE;
  surfaceNormal = Point3();
  surfacePoint = answer;
  return answer;
}

void ShapeFlameGenerator::advancePoint(FlameRecord& rec, int j) {
  const FireFrameParams& p = fire->frameParams();
  const float u = float(j) / float(rec.pointCount - 1);
  const float g = 1 - u;
  // Pins the base and lets the shake set in quickly: the factor is 0 at u = 0, about 0.65 at u =
  // 0.1 (1 - 0.9^10) and 1 at the tip.
  const float distAmp = float(1.0 - std::pow(double(g), 10.0)) * p.distortionStrength;
  const Point3 P0 = fire->pass2Points(rec.index)[j];
  Point3 d;
  if (p.distortionInvSize > 0) {
    const Point3 q = rec.noisePos * p.distortionInvSize;
    // q is the same for the whole flame, so the phase s is what varies the noise from point to
    // point.
    const float s = p.distortionPhase - p.mapped(u) * p.distortionShrink;
    auto sum = [&](const Point3& at) {
      return fractalSum(at, s, p.distortionLevels, p.distortionGap, p.distortionSmooth);
    };
    d = Point3(sum(q), sum(q + Point3(30, 0, 0)), sum(q + Point3(0, 30, 0))) * distAmp;
  }
  rec.points[j] = P0 + d;
}

int ShapeFlameGenerator::serialOf(FlameRecord& rec) {
  // A viewport build spreads the numbers: flame 3 at 25 percent gets 3 * 100 / 25 = 12, where
  // other builds give 3. The lower limit of 1 prevents a division by zero.
  int64_t pct = 100;
  if (buildMode_ == BUILD_VIEWPORT) pct = std::max(fire->frameParams().viewportPercent, 1);
  return int32_t(int64_t(rec.index - firstIndex) * 100 / pct);
}
