/*
 * Evaluates, measures, flattens and stores curves made of cubic Bezier segments between knots. The
 * four control points of a segment are gathered from two neighbouring knots, and both the position
 * and the tangent queries work from them. Flattening turns each spline into a polyline, which also
 * serves to measure its length. A closed curve has one more segment than an open one with the same
 * knots; it is found by wrapping the index and not by repeating the first knot. Loading fills a
 * separate shape and replaces the current one only on success.
 */
#include "host/shape.h"

#include <algorithm>
#include <cmath>

#include "chunk_arrays.h"

namespace {
// Bezier-shape chunks.
constexpr uint16_t BEZ_STEPS_CHUNK = 0x0200;
constexpr uint16_t BEZ_SPLINE_CHUNK = 0x0210;  // holds the two below
constexpr uint16_t SPLINE_CLOSED_CHUNK = 0x0211;
constexpr uint16_t SPLINE_KNOTS_CHUNK = 0x0212;

// Compared with squared lengths, so it stands for a length of one millionth.
constexpr float kTiny = 1e-12f;

// The four control points of segment `seg`.
struct Controls {
  Point3 p0, p1, p2, p3;
  bool line;
};

// The index wraps so that the last segment of a closed spline ends at knot 0. The caller must pass
// a valid segment; with no knots the modulo would divide by zero.
Controls SegmentControls(const Spline3D& s, int seg) {
  const SplineKnot& a = s.knots[seg];
  const SplineKnot& b = s.knots[(seg + 1) % s.KnotCount()];
  return {a.p, a.OutHandle(), b.InHandle(), b.p, a.ltype == LTYPE_LINE};
}

// A line segment ignores its handles and moves evenly with u. Otherwise the Bernstein weights
// apply, which at u = 0.5 are 1/8, 3/8, 3/8 and 1/8.
Point3 Bezier(const Controls& c, float u) {
  if (c.line) return c.p0 + (c.p3 - c.p0) * u;
  const float v = 1 - u;
  return c.p0 * (v * v * v) + c.p1 * (3 * v * v * u) + c.p2 * (3 * v * u * u) + c.p3 * (u * u * u);
}

// Derivative of Bezier by u, not normalized; its length is the speed along the segment.
Point3 BezierTangent(const Controls& c, float u) {
  if (c.line) return c.p3 - c.p0;
  const float v = 1 - u;
  return (c.p1 - c.p0) * (3 * v * v) + (c.p2 - c.p1) * (6 * v * u) + (c.p3 - c.p2) * (3 * u * u);
}
}  // namespace

// ---- PolyLine, PolyShape ---------------------------------------------------

int PolyLine::Segments() const {
  const int n = numPts();
  if (n < 2) return 0;
  return closed ? n : n - 1;
}

float PolyLine::CurveLength() const {
  float total = 0;
  const int n = numPts();
  for (int i = 0; i < Segments(); ++i) total += (pts[(i + 1) % n] - pts[i]).Length();
  return total;
}

Box3 PolyLine::BoundingBox() const {
  Box3 box;
  for (const Point3& p : pts) box += p;
  return box;
}

PolyLine& PolyShape::NewLine() { return lines.emplace_back(); }

Box3 PolyShape::BoundingBox() const {
  Box3 box;
  for (const PolyLine& l : lines) box += l.BoundingBox();
  return box;
}

// ---- Spline3D ----------------------------------------------------------------

int Spline3D::Segments() const {
  const int n = KnotCount();
  if (n < 2) return 0;
  return closed ? n : n - 1;
}

bool Spline3D::SegmentIsStraight(int seg) const {
  const SplineKnot& a = knots[seg];
  const SplineKnot& b = knots[(seg + 1) % KnotCount()];
  // With both facing handles on their knots the curve runs along the chord, so one piece is enough
  // in MakePolyLine even for a curve-type knot.
  return a.ltype == LTYPE_LINE || (a.outVec == Point3() && b.inVec == Point3());
}

Point3 Spline3D::InterpBezier3D(int seg, float u) const {
  // An invalid segment yields the first knot, or the origin if there are no knots. The parameter u
  // itself is not clamped.
  if (seg < 0 || seg >= Segments()) return knots.empty() ? Point3() : knots[0].p;
  return Bezier(SegmentControls(*this, seg), u);
}

Point3 Spline3D::TangentBezier3D(int seg, float u) const {
  if (seg < 0 || seg >= Segments()) return Point3();
  return BezierTangent(SegmentControls(*this, seg), u);
}

namespace {
// Segment and local parameter of a whole-curve parameter.
void CurvePlace(const Spline3D& s, float u, int& seg, float& local) {
  const int n = s.Segments();
  // Each segment takes an equal share of u whatever its length. With 4 segments, u = 0.6 gives x =
  // 2.4, so segment 2 at 0.4; u = 1 is held to segment 3 at 1.0. Callers make sure that there is a
  // segment.
  const float x = clamp(u, 0.0f, 1.0f) * float(n);
  seg = clamp(int(std::floor(x)), 0, n - 1);
  local = x - float(seg);
}
}  // namespace

Point3 Spline3D::InterpCurve3D(float u) const {
  if (Segments() == 0) return knots.empty() ? Point3() : knots[0].p;
  int seg;
  float local;
  CurvePlace(*this, u, seg, local);
  return InterpBezier3D(seg, local);
}

Point3 Spline3D::TangentCurve3D(float u) const {
  if (Segments() == 0) return Point3();
  int seg;
  float local;
  CurvePlace(*this, u, seg, local);
  const Controls c = SegmentControls(*this, seg);
  Point3 d = BezierTangent(c, local);
  // A handle lying on its knot leaves no derivative there: look just beside it.
  if (d.LengthSquared() < kTiny)
    d = Bezier(c, std::min(local + 1e-3f, 1.0f)) - Bezier(c, std::max(local - 1e-3f, 0.0f));
  // If the points beside it coincide as well, the chord of the segment gives the direction.
  if (d.LengthSquared() < kTiny) d = c.p3 - c.p0;
  return d.Normalize();
}

// Sums the chords of the flattened curve, so a bent curve measures slightly short and more steps
// bring it closer.
float Spline3D::Length(int steps) const {
  PolyLine line;
  MakePolyLine(line, steps);
  return line.CurveLength();
}

void Spline3D::MakePolyLine(PolyLine& line, int steps) const {
  line.pts.clear();
  line.closed = closed;
  if (knots.empty()) return;
  // Steps come from files too: beyond the most a shape takes they add nothing.
  const int pieces = std::clamp(steps, 1, MAX_SHAPE_STEPS);
  const int segs = Segments();
  for (int seg = 0; seg < segs; ++seg) {
    const Controls c = SegmentControls(*this, seg);
    const int n = SegmentIsStraight(seg) ? 1 : pieces;
    // The end of a segment is left out because the next one starts there. With 4 steps, 3 knots
    // joined by curves give 2 * 4 + 1 = 9 points when open and 3 * 4 = 12 when closed.
    for (int k = 0; k < n; ++k) line.pts.push_back(k == 0 ? c.p0 : Bezier(c, float(k) / float(n)));
  }
  // An open curve still lacks its end point. A single knot has no segments, so it is added here
  // even if the spline is closed.
  if (!closed || segs == 0) line.pts.push_back(knots.back().p);
}

void Spline3D::ComputeAutoHandles() {
  const int n = KnotCount();
  for (int i = 0; i < n; ++i) {
    SplineKnot& k = knots[i];
    if (k.ktype != KTYPE_AUTO) continue;
    const bool hasPrev = closed || i > 0, hasNext = closed || i < n - 1;
    // A missing neighbour is replaced by the knot itself, so next - prev becomes the one-sided
    // difference at an open end. Only positions are read and only handles written, so the order of
    // the knots does not matter. Knots at 0, 3 and 9 on a line give the middle one handles of 1.5
    // to either side.
    const Point3 prev = hasPrev ? knots[(i + n - 1) % n].p : k.p;
    const Point3 next = hasNext ? knots[(i + 1) % n].p : k.p;
    // Catmull-Rom handles; an open end points at its neighbour.
    const Point3 dir =
        (hasPrev && hasNext) ? (next - prev) * (1.0f / 6.0f) : (next - prev) * (1.0f / 3.0f);
    k.outVec = hasNext ? dir : Point3();
    k.inVec = hasPrev ? -dir : Point3();
  }
}

Box3 Spline3D::BoundingBox() const {
  // The curve lies inside the hull of its knots and handles.
  Box3 box;
  // The box can be larger than the curve, which need not reach its handles.
  for (const SplineKnot& k : knots) {
    box += k.p;
    box += k.InHandle();
    box += k.OutHandle();
  }
  return box;
}

// ---- BezierShape ---------------------------------------------------------------

Spline3D& BezierShape::NewSpline() { return splines.emplace_back(); }

void BezierShape::MakePolyShape(PolyShape& shape, int stepCount) const {
  // A negative count selects the shape's own step setting.
  const int n = stepCount < 0 ? steps : stepCount;
  shape.NewShape();
  for (const Spline3D& s : splines) s.MakePolyLine(shape.NewLine(), n);
}

Box3 BezierShape::BoundingBox() const {
  Box3 box;
  for (const Spline3D& s : splines) box += s.BoundingBox();
  return box;
}

IOResult BezierShape::Save(ISave* isave) const {
  isave->BeginChunk(BEZ_STEPS_CHUNK);
  isave->WriteValue(int32_t(steps));
  isave->EndChunk();
  for (const Spline3D& s : splines) {
    isave->BeginChunk(BEZ_SPLINE_CHUNK);
    isave->BeginChunk(SPLINE_CLOSED_CHUNK);
    isave->WriteValue(int32_t(s.closed));
    isave->EndChunk();
    chunks::WriteArray(isave, SPLINE_KNOTS_CHUNK, s.knots);
    isave->EndChunk();
  }
  return IO_OK;
}

namespace {
IOResult LoadSpline(ILoad* iload, Spline3D& spline) {
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    IOResult r = IO_OK;
    if (iload->CurChunkID() == SPLINE_CLOSED_CHUNK) {
      int32_t closed = 0;
      r = iload->ReadValue(closed);
      spline.closed = closed != 0;
    } else if (iload->CurChunkID() == SPLINE_KNOTS_CHUNK) {
      r = chunks::ReadArray(iload, spline.knots);
    }
    // A chunk with an unknown id is simply closed, so its content is skipped.
    if (r != IO_OK || iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  return res == IO_END ? IO_OK : res;
}
}  // namespace

IOResult BezierShape::Load(ILoad* iload) {
  BezierShape loaded;
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    IOResult r = IO_OK;
    if (iload->CurChunkID() == BEZ_STEPS_CHUNK) {
      int32_t n = 0;
      r = iload->ReadValue(n);
      loaded.steps = n;
    } else if (iload->CurChunkID() == BEZ_SPLINE_CHUNK) {
      r = LoadSpline(iload, loaded.NewSpline());
    }
    if (r != IO_OK || iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  // Only a regular end of the chunks gets past here; on any failure the present shape stays
  // untouched.
  if (res != IO_END) return res;
  *this = std::move(loaded);
  return IO_OK;
}

void MakeLineShape(BezierShape& shape, const std::vector<Point3>& points, bool closed) {
  shape.NewShape();
  Spline3D& s = shape.NewSpline();
  for (const Point3& p : points)
    s.AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_LINE, p, Point3(), Point3()));
  s.SetClosed(closed);
}
