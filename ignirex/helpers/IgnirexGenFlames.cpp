// The generator helper's flames: fetching the picked splines, sampling them
// ("Original spline") or growing combs on them ("Sub-splines").
#include <cmath>
#include <new>
#include <string>

#include "helpers/IgnirexGen.h"
#include "host/core.h"
#include "host/memory_budget.h"
#include "host/node.h"

namespace {

constexpr float DEG = PI / 180.0f;

/// The frame's starting normal: the tangent at the curve's start crossed with +Z.
Point3 startNormal(const Spline3D& spline) {
  // A start tangent along +X gives a normal along -Y.
  return spline.TangentCurve3D(0.0f) ^ Point3(0, 0, 1);
}

bool segmentIsCorner(const Spline3D& spline, int seg) {
  const int count = spline.KnotCount();
  const int end = seg + 1 < count ? seg + 1 : 0;  // after the last knot of a closed spline: knot 0
  return spline.GetKnot(seg).ktype == KTYPE_CORNER && spline.GetKnot(end).ktype == KTYPE_CORNER;
}

}  // namespace

float wrapUnit(float u) {
  if (!std::isfinite(u)) return 0.0f;
  // Whole turns off: the same as adding or subtracting 1 until in range.
  float w = u - std::floor(u);
  // A tiny negative u such as -1e-9 comes out of the subtraction rounded to exactly 1, which is
  // outside the range. An ordinary -0.25 gives 0.75.
  return w >= 1.0f ? 0.0f : w;
}

// N and p are both input and output, so growCombs can go on from where the previous flame's walk
// stopped. Steps are always whole, so p may end a little beyond target. On a closed curve, passing
// 1 wraps p and makes that step the last.
void transportNormal(const Spline3D& spline, Point3& N, float& p, float step, float target) {
  Point3 To = spline.TangentCurve3D(p);
  N = Normalize(N);
  // Written as negations so that a NaN also returns here, and so does a zero step, which would
  // never reach the target.
  if (!(p < target) || !(step > 0)) return;
  const int S = spline.Segments();
  const bool closed = spline.IsClosed();
  bool last = false;
  do {
    p += step;
    if (p >= 1.0f) {
      if (!closed) return;  // an open curve ends here; N is not turned for this step
      p = wrapUnit(p);
      last = true;
    }
    const Point3 Tn = spline.TangentCurve3D(p);
    int seg = int(std::floor(float(S) * p));
    // Keeps the index within the segments. With no segments it ends at 0, and the corner test
    // below is skipped.
    if (seg >= S) seg = S - 1;
    if (seg < 0) seg = 0;
    // A straight segment between corner knots does not turn the frame.
    if (S > 0 && segmentIsCorner(spline, seg)) continue;
    // To moves on only when N is turned. Angles too small to act on therefore add up until they
    // count, and a turn after a straight segment is measured from the last tangent used.
    const float m = To.Length() * Tn.Length();
    const Point3 axis = To ^ Tn;
    const float sinA = m > 1e-6f ? axis.Length() / m : 0.0f;
    if (sinA > 1e-6f) {
      const Point3 a = axis / axis.Length();
      const float cosA = To % Tn;
      const Point3 e1 = Normalize(a ^ N);
      const Point3 e2 = Normalize(a ^ e1);
      // Rotates N about a, the axis that carries the old tangent into the new one. The part along
      // a stays; the rest lies along e2 and turns in the plane of e1 and e2. The cross products in
      // the next line then remove whatever component along Tn is left, so N stays perpendicular to
      // the curve.
      const Point3 turned = a * (a % N) + (e2 % N) * (e2 * cosA - e1 * sinA);
      N = Normalize((Tn ^ turned) ^ Tn);
      To = Tn;
    }
  } while (p < target && !last);
}

// Fills splines_ from the picked object at t, either by converting a shape or by taking another
// helper's flames. sourceNode_ must not be null; rebuildFlames checks that first.
bool IgnirexGen::fetchSplines(TimeValue t) {
  splines_.NewShape();
  const ObjectState& os = sourceNode_->EvalWorldState(t);
  Object* obj = os.obj;
  if (!obj) return false;
  if (obj->SuperClassID() == SHAPE_CLASS_ID && obj->CanConvertToType(splineShapeClassID)) {
    Object* converted = obj->ConvertToType(t, splineShapeClassID);
    if (auto* shape = dynamic_cast<ShapeObject*>(converted)) shape->MakeBezier(t, splines_);
    // The conversion may return the object itself, which still belongs to the scene; only a
    // separate result is deleted.
    if (converted && converted != obj) converted->DeleteMe();
  } else if (obj->ClassID() == ClassID() && obj != this) {
    static_cast<IgnirexGen*>(obj)->exportAsShape(splines_);
  }
  // A spline without a segment has nowhere for flames to go.
  std::vector<Spline3D>& list = splines_.splines;
  // Going from the back, an erase does not shift the entries still to be visited.
  for (size_t i = list.size(); i-- > 0;)
    if (list[i].Segments() < 1) list.erase(list.begin() + long(i));
  return true;
}

// Sizes flames_ for the splines in splines_: 3 splines with 10 flames of 5 segments make 30 flames
// of 6 points, 180 points in all. The counts are 64-bit so that large parameters are refused
// rather than wrapped around.
bool IgnirexGen::allocateFlames(int perSpline) {
  const int64_t splines = splines_.SplineCount();
  const int64_t count = int64_t(perSpline) * splines;
  const int64_t points = int64_t(params_.numberOfSegments) + 1;
  // The parameters come from scene files unchecked: refuse what cannot fit.
  const uint64_t bytes = SaturatingMul(SaturatingMul(uint64_t(count), uint64_t(points)), sizeof(Point3));
  INode* node = ownNode();
  const std::string what = "the " + std::to_string(count) + " flames of " +
                           std::to_string(points) + " points ('Number of flames' " +
                           std::to_string(perSpline) + ", 'Number of segments' " +
                           std::to_string(params_.numberOfSegments) + ") of generator helper " +
                           (node ? "'" + node->GetName() + "'" : std::string("IgnirexGen"));
  if (count > INT32_MAX || !GetMemoryBudget()->Admit(bytes, what)) return false;
  // Filled as a local first, so flames_ gets its counts only once the storage exists.
  std::vector<Point3> storage;
  storage.resize(size_t(count * points));
  flames_.points = std::move(storage);
  flames_.flamesPerSpline = perSpline;
  flames_.flameCount = int(count);
  flames_.segmentCount = params_.numberOfSegments;
  flames_.pointsPerFlame = int(points);
  flames_.totalPoints = count * points;
  return true;
}

void IgnirexGen::rebuildFlames(TimeValue t) {
  if (building_) return;  // the picked object asked for this helper while it is being read
  if (!sourceNode_) {
    flames_.clear();
    computeBox();
    return;
  }
  // Up only while the parameters and the source are read, when calls can come back to this helper.
  // Meanwhile this method and NotifyRefChanged both return at once.
  building_ = true;
  refreshParams(t);
  flames_.clear();
  fetchSplines(t);
  building_ = false;
  // A segment count below 1 (possible from a file) is taken as 1.
  if (params_.numberOfSegments < 1) params_.numberOfSegments = 1;
  if (params_.generationType == 0) {
    if (allocateFlames(1)) sampleSplines();
  } else if (params_.numberOfFlames >= 1) {
    if (allocateFlames(params_.numberOfFlames)) growCombs();
  }
  // Set even if the source gave nothing or the allocation was refused, so updateFlames does not
  // try again at the same time.
  lastBuildTime_ = t;
  computeBox();
}

// Spreads n + 1 points evenly over the segments, not over arc length. With 3 segments and n = 2
// the step is 1.5: the points fall at the start, halfway along segment 1, and at the end, where
// seg reaches 3 and is set back to segment 2 at 1.0.
void IgnirexGen::sampleSplines() {
  const int n = params_.numberOfSegments;
  for (int s = 0; s < splines_.SplineCount(); ++s) {
    const Spline3D& spline = splines_.GetSpline(s);
    const int S = spline.Segments();
    const float step = float(S) / float(n);
    Point3* out = flames_.flame(s);
    int seg = 0;
    float local = 0.0f;
    for (int k = 0; k <= n; ++k) {
      while (local >= 1.0f) {
        local -= 1.0f;
        ++seg;
      }
      if (seg >= S) {
        seg = S - 1;
        local = 1.0f;
      }
      out[k] = spline.InterpBezier3D(seg, local);
      local += step;
    }
  }
}

// Walks u along each spline in steps of 1/F from the phase, carries the normal along, and grows
// one flame per step. Length, bend and rotation are updated from flame to flame.
void IgnirexGen::growCombs() {
  const GenParams& g = params_;
  const int F = g.numberOfFlames;
  const int n = g.numberOfSegments;
  const float du = 1.0f / float(F);
  const float nf = float(n);
  for (int s = 0; s < splines_.SplineCount(); ++s) {
    const Spline3D& spline = splines_.GetSpline(s);
    float u = wrapUnit(g.phase);
    float L = g.length, bu = 0.0f, bv = 0.0f, ru = g.rotateU, rv = g.rotateV;
    Point3 N = startNormal(spline);
    float p = 0.0f;
    transportNormal(spline, N, p, du, u);
    for (int j = 0; j < F; ++j) {
      // With phase 0.75 and 4 flames, u runs 0.75, 1.0, 0.25, 0.5; the 1.0 wraps to 0. The normal
      // cannot be carried backwards, so it starts afresh from the beginning of the spline.
      if (u >= 1.0f) {
        u = wrapUnit(u);
        N = startNormal(spline);
        p = 0.0f;
        transportNormal(spline, N, p, du, u);
      }
      transportNormal(spline, N, p, du, u);
      const Point3 P = spline.InterpCurve3D(u);
      const Point3 T = spline.TangentCurve3D(u);
      const Point3 B = g.swapNormals ? N : -1.0f * N;
      const Point3 W = T ^ B;
      const float segment = L / nf;
      float fu = bu, fv = bv, scale = 1.0f;
      Point3* out = flames_.flame(s * F + j);
      Point3 current = P;
      for (int k = 0; k <= n; ++k) {
        out[k] = current;
        const float kf = float(k);
        // a1 leans the flame toward the tangent and a2 swings it around the tangent from B toward
        // W. With "Bend U" 90, 5 segments and the rest 0, the segments leave at 0, 18, 36, 54 and
        // 72 degrees.
        const float a1 = (kf * fu / nf + kf * g.bendU / nf + ru) * DEG;
        const float a2 = (kf * fv / nf + kf * g.bendV / nf + rv) * DEG;
        const Point3 V = B * std::cos(a2) + W * std::sin(a2);
        const Point3 D = V * std::cos(a1) + T * std::sin(a1);
        current = current + D * (scale * segment);
        // The flame bend steps grow with k and are multiplied by k again in the angles, so their
        // effect rises with the square of the distance along the flame.
        fu += g.flameBendUStep / nf;
        fv += g.flameBendVStep / nf;
        scale += g.flameLengthStep / nf;
      }
      u += du;
      // The length step is shared out over the comb, while the bend steps are added whole for each
      // flame. With 10 flames and both at 5, the last flame is 4.5 longer and bends 45 degrees
      // more than the first.
      L += g.splineLengthStep / float(F);
      bu += g.splineBendUStep;
      bv += g.splineBendVStep;
      ru += g.uTurns * 360.0f / float(F);
      rv += g.vTurns * 360.0f / float(F);
    }
  }
}

void IgnirexGen::computeBox() {
  // Starts from a small cube, so a helper without flames still has a box with some extent.
  localBox_ = Box3(Point3(-0.1f, -0.1f, -0.1f), Point3(0.1f, 0.1f, 0.1f));
  for (const Point3& p : flames_.points) localBox_ += p;
}

// Replaces the shape's content. As all knots are corners, transportNormal leaves the normal
// unturned when another helper grows a comb on these splines.
void IgnirexGen::exportAsShape(BezierShape& shape) const {
  shape.NewShape();
  for (int j = 0; j < flames_.flameCount; ++j) {
    Spline3D& spline = shape.NewSpline();
    const Point3* pts = flames_.flame(j);
    for (int k = 0; k < flames_.pointsPerFlame; ++k)
      spline.AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_LINE, pts[k], Point3(), Point3()));
  }
}

void IgnirexGen::updateFlames(TimeValue t) {
  // Comes before the time test, so even stale flames stay as they are until the interaction ends.
  if (params_.smartUpdate && (GetCOREInterface()->GetHostState() & HOST_STATE_INTERACTING)) return;
  if (t == lastBuildTime_) return;
  rebuildFlames(t);
}
