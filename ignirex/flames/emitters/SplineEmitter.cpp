/*
 * Births points along straight segments and finds them again as the shape moves. segmentsAt
 * flattens the node's shape into world space; build calls it for the reference and current times,
 * moves the reference to object space and fills length_ from it. emit draws a segment index and a
 * fraction, which positionAt applies to the segments update last traced, or else to the current
 * ones. The lists are matched by index alone, so they must be equally long.
 */
#include "flames/emitters/SplineEmitter.h"

#include <cmath>

#include "flames/FlameRandom.h"
#include "flames/emitters/BusyScope.h"
#include "flames/pipeline/Pipeline.h"
#include "host/node.h"
#include "host/shape.h"

namespace {
/// Segments shorter than this (squared) have no foot point.
constexpr float MIN_SEGMENT_SQ = 1e-12f;

void appendSegments(const PolyLine& line, const Matrix3* tm, std::vector<SplineEmitter::Segment>& out) {
  const int k = line.numPts();
  const int segments = line.Segments();
  for (int i = 0; i < segments; ++i) {
    // The remainder closes the loop: when a line of 4 points reports 4 segments, the last joins
    // point 3 to point 0.
    Point3 p = line[i], q = line[(i + 1) % k];
    if (tm) {
      p = p * *tm;
      q = q * *tm;
    }
    out.push_back({p, q});
  }
}
}  // namespace

bool SplineEmitter::segmentsAt(TimeValue t, std::vector<Segment>& out, Box3* box) {
  BusyScope busy(busyCounter);
  out.clear();
  bool owned = false;
  ObjectState* os = evalNodePipeline(node, t, owned);
  if (!os) return false;
  bool found = false;
  if (os->obj && os->obj->IsShapeObject()) {
    auto* shape = static_cast<ShapeObject*>(os->obj);
    if (box) *box = shape->GetDeformBBox(t, os->GetTM());
    PolyShape poly;
    shape->MakePolyShape(t, poly, -1);
    for (const PolyLine& line : poly.lines) appendSegments(line, os->GetTM(), out);
    found = true;
  }
  if (owned) discardTemp(os->obj, t);
  delete os;
  return found;
}

void SplineEmitter::build(const ObjectState&, INode* n, TimeValue t, int* busy, int original,
                          ProgressWindow* progress, int traced, TimeValue atTime) {
  storeBuildArgs(n, t, busy, original, traced);
  const TimeValue refTime = referenceTime(atTime);
  const bool haveRef = segmentsAt(refTime, reference_, nullptr);
  if (!segmentsAt(t, current_, &localBox)) {
    // Drops a reference that has no current segments to pair with.
    reference_.clear();
    traceable = false;
    return;
  }
  if (!haveRef || reference_.size() != current_.size()) {
    reference_ = current_;
    traceable = false;
  }
  const Matrix3 toObject = Inverse(node->GetObjTMBeforeWSM(refTime));
  for (Segment& s : reference_) {
    s.p = s.p * toObject;
    s.q = s.q * toObject;
  }
  // Measured in object space and added in segment order, so the index that pick returns fits both
  // reference_ and current_.
  for (const Segment& s : reference_) length_.add(sizeOf(s.q - s.p));
  progressStep(progress, 50);
}

void SplineEmitter::nearestPoint(Point3 x, float& signedDist, Point3& outward, Point3& point,
                                 Point3& normal) {
  float best = 1e15f;
  point = Point3();
  auto consider = [&](const Point3& c) {
    const float dSq = (x - c) % (x - c);
    if (dSq < best) {
      best = dSq;
      point = c;
    }
  };
  for (const Segment& s : current_) {
    consider(s.p);
    consider(s.q);
    const Point3 d = s.q - s.p;
    const float lengthSq = d % d;
    // Both ends are already considered, so skipping a tiny segment loses almost nothing and avoids
    // dividing by nearly zero.
    if (lengthSq < MIN_SEGMENT_SQ) continue;
    const float f = ((x - s.p) % d) / lengthSq;
    // For a segment from (0, 0, 0) to (4, 0, 0) and x = (1, 3, 0), f is 4 / 16 = 0.25 and the foot
    // point (1, 0, 0) lies at distance 3.
    if (f > 0 && f < 1) consider(s.p + d * f);
  }
  signedDist = std::sqrt(best);
  // Without segments the vectors are zero and the distance is the root of the starting value,
  // about 3.2e7.
  outward = normal = current_.empty() ? Point3() : x - point;
}

void SplineEmitter::emit(Point3& startPos, Point3& normal, uint64_t& rng, Point3& emitUVW,
                         Point3& emitPoint, float emitParams[3]) {
  const float r0 = FlameRandom::draw(rng);
  const int i = length_.pick(r0 * length_.total);
  if (i < 0) return;
  const float s = FlameRandom::draw(rng);
  const Segment& c = current_[size_t(i)];
  const Segment& r = reference_[size_t(i)];
  startPos = c.p + s * (c.q - c.p);
  emitPoint = r.p + s * (r.q - r.p);
  emitUVW = startPos;
  emitParams[0] = s;
  storeIndex(emitParams[2], i);
  // Separate statements and declarators fix the order of the draws; changing it would give the
  // same seed other directions.
  const float d2 = FlameRandom::draw(rng), d3 = FlameRandom::draw(rng), d4 = FlameRandom::draw(rng);
  const Point3 across(2 * d4 - 1, 2 * d3 - 1, 2 * d2 - 1);
  const Point3 D = c.q - c.p;
  // Removes the part of `across` along D and scales the rest by D's squared length: D = (2, 0, 0)
  // and across = (0.5, 0.5, -1) give (0, 2, -4). The result is not a unit vector, and is zero for
  // a zero-length segment.
  normal = D ^ (across ^ D);
}

void SplineEmitter::update(TimeValue t) {
  if (!(useOriginal && trace && traceable)) {
    hasTraced_ = false;
    return;
  }
  std::vector<Segment> segs;
  // The segment count must still match, or stored indices could name other pieces of the shape.
  if (segmentsAt(t, segs, nullptr) && segs.size() == current_.size()) {
    traced_ = std::move(segs);
    hasTraced_ = true;
  } else {
    hasTraced_ = false;
    traceable = false;
  }
}

Point3 SplineEmitter::positionAt(const float emitParams[3]) {
  // The fraction along the segment is kept, so a point moves with its segment as that stretches or
  // turns.
  const std::vector<Segment>& segs = hasTraced_ ? traced_ : current_;
  const int i = loadIndex(emitParams[2]);
  if (i < 0 || i >= int(segs.size())) return Point3();
  const Segment& s = segs[size_t(i)];
  return s.p + emitParams[0] * (s.q - s.p);
}
