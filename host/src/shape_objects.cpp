/*
 * Implements the scene objects that carry curves: editable Bezier splines, plain polylines and
 * parametric shapes. The first two expose their geometry as one flat list of points for
 * deformation and store it in nested chunks behind the shared render settings. Parametric shapes
 * instead build a Bezier shape on demand and cache it with the time interval it holds for, guarded
 * by a mutex. Conversion may return the object itself or a new one, so callers have to tell the
 * two apart before they dispose of a result.
 */
#include "chunk_arrays.h"
#include "host/shape.h"

namespace {
// Shape-object chunks.
constexpr uint16_t SHAPE_SETTINGS_CHUNK = 0x2100;  // renderable, thickness, mapping
constexpr uint16_t SPLINESHAPE_BEZIER_CHUNK = 0x2110;
constexpr uint16_t LINEARSHAPE_LINE_CHUNK = 0x2120;  // closed flag, then the points
// This chunk and the next are nested inside a line chunk.
constexpr uint16_t LINE_CLOSED_CHUNK = 0x2121;
constexpr uint16_t LINE_POINTS_CHUNK = 0x2122;

// Finds the knot of deformation point i: three points per knot.
SplineKnot* KnotOfPoint(BezierShape& shape, int i, int& which) {
  if (i < 0) return nullptr;
  for (Spline3D& s : shape.splines) {
    const int n = 3 * s.KnotCount();
    // Each spline uses up its share of the index. With splines of 4 and 2 knots, point 14 passes
    // the first 12 and becomes 2, the out handle of knot 0 in the second spline.
    if (i < n) {
      which = i % 3;
      return &s.knots[i / 3];
    }
    i -= n;
  }
  return nullptr;
}

// Numbers the points of all lines in one sequence, in line order. The result points into the shape
// itself, so SetPoint can write through it; an index outside the sequence gives null.
Point3* PointOfLines(PolyShape& shape, int i) {
  if (i < 0) return nullptr;
  for (PolyLine& l : shape.lines) {
    if (i < l.numPts()) return &l.pts[i];
    i -= l.numPts();
  }
  return nullptr;
}
}  // namespace

// ---- ShapeObject -------------------------------------------------------------

void ShapeObject::MakeBezier(TimeValue t, BezierShape& shape) {
  // Goes through the flattened form, so the result has a corner knot at every polyline point and
  // straight segments between them.
  PolyShape poly;
  MakePolyShape(t, poly);
  shape.NewShape();
  for (const PolyLine& line : poly.lines) {
    Spline3D& s = shape.NewSpline();
    for (const Point3& p : line.pts)
      s.AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_LINE, p, Point3(), Point3()));
    s.SetClosed(line.closed);
  }
}

Box3 ShapeObject::GetDeformBBox(TimeValue t, const Matrix3* tm) {
  // Deformable objects use the base class's method; the others are measured on their flattened
  // curves.
  if (IsDeformable()) return Object::GetDeformBBox(t, tm);
  PolyShape poly;
  MakePolyShape(t, poly);
  Box3 box;
  for (const PolyLine& l : poly.lines)
    for (const Point3& p : l.pts) box += tm ? p * *tm : p;
  return box;
}

IOResult ShapeObject::SaveShapeSettings(ISave* isave) {
  isave->BeginChunk(SHAPE_SETTINGS_CHUNK);
  isave->WriteValue(uint8_t(renderable_));
  isave->WriteValue(thickness_);
  isave->WriteValue(uint8_t(genUVs_));
  isave->EndChunk();
  return IO_OK;
}

// Returns whether the open chunk was the settings chunk; success of the read goes into result,
// which is left alone for other chunks. The caller closes the chunk in either case.
bool ShapeObject::LoadShapeSettings(ILoad* iload, IOResult& result) {
  if (iload->CurChunkID() != SHAPE_SETTINGS_CHUNK) return false;
  uint8_t renderable = 0, genUVs = 0;
  float thickness = 0;
  // The reads must keep the order and the types of SaveShapeSettings. The members change only once
  // all three have succeeded.
  result = iload->ReadValue(renderable) == IO_OK && iload->ReadValue(thickness) == IO_OK &&
                   iload->ReadValue(genUVs) == IO_OK
               ? IO_OK
               : IO_ERROR;
  if (result == IO_OK) {
    renderable_ = renderable != 0;
    thickness_ = thickness;
    genUVs_ = genUVs != 0;
  }
  return true;
}

// ---- SplineShape -------------------------------------------------------------

void SplineShape::SetLine(const std::vector<Point3>& points, bool closed) {
  // Kept aside because MakeLineShape starts the shape anew, and the step setting should outlast a
  // change of points.
  const int steps = shape.steps;
  MakeLineShape(shape, points, closed);
  shape.steps = steps;
}

void SplineShape::MakePolyShape(TimeValue, PolyShape& poly, int steps) {
  shape.MakePolyShape(poly, steps);
}

bool SplineShape::CurveClosed(TimeValue, int curve) {
  return curve >= 0 && curve < shape.SplineCount() && shape.splines[curve].closed;
}

bool SplineShape::CanConvertToType(const Class_ID& type) {
  return type == splineShapeClassID || type == defObjectClassID;
}

Object* SplineShape::ConvertToType(TimeValue, const Class_ID& type) {
  // No copy is made: the caller receives this same object.
  return CanConvertToType(type) ? this : nullptr;
}

int SplineShape::NumPoints() {
  int n = 0;
  // Must agree with KnotOfPoint, which assigns in handle, knot and out handle to each knot in that
  // order.
  for (const Spline3D& s : shape.splines) n += 3 * s.KnotCount();
  return n;
}

Point3 SplineShape::GetPoint(int i) {
  int which = 0;
  const SplineKnot* k = KnotOfPoint(shape, i, which);
  if (!k) return Point3();
  // Handles are handed out as positions, although the knot stores them as offsets.
  return which == 0 ? k->InHandle() : which == 1 ? k->p : k->OutHandle();
}

void SplineShape::SetPoint(int i, const Point3& p) {
  int which = 0;
  SplineKnot* k = KnotOfPoint(shape, i, which);
  if (!k) return;
  if (which == 0) {
    k->inVec = p - k->p;
  } else if (which == 2) {
    k->outVec = p - k->p;
  } else {
    // The handles stay where they are, so points may be set in any order.
    const Point3 move = p - k->p;
    // With a knot at 10 and an in handle at 8 the offset is -2; moving the knot to 11 makes it -3,
    // and the handle remains at 8.
    k->inVec -= move;
    k->outVec -= move;
    k->p = p;
  }
}

Object* SplineShape::ShallowCopy(ChannelMask) {
  auto* copy = new SplineShape;
  copy->shape = shape;
  copy->SetRenderable(GetRenderable());
  copy->SetThickness(GetThickness());
  copy->SetGenUVs(GetGenUVs());
  return copy;
}

IOResult SplineShape::Save(ISave* isave) {
  SaveShapeSettings(isave);
  isave->BeginChunk(SPLINESHAPE_BEZIER_CHUNK);
  // The shape's own chunks are nested in this one, so its Load runs until the end of the enclosing
  // chunk.
  IOResult r = shape.Save(isave);
  isave->EndChunk();
  return r;
}

IOResult SplineShape::Load(ILoad* iload) {
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    IOResult r = IO_OK;
    // The settings are tried first. A failure there is kept in r, since the second test is then
    // not reached.
    if (!LoadShapeSettings(iload, r) && iload->CurChunkID() == SPLINESHAPE_BEZIER_CHUNK)
      r = shape.Load(iload);
    if (r != IO_OK || iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  return res == IO_END ? IO_OK : res;
}

// ---- LinearShape -------------------------------------------------------------

bool LinearShape::CurveClosed(TimeValue, int curve) {
  return curve >= 0 && curve < shape.numLines() && shape.lines[curve].closed;
}

bool LinearShape::CanConvertToType(const Class_ID& type) {
  return type == linearShapeClassID || type == splineShapeClassID || type == defObjectClassID;
}

Object* LinearShape::ConvertToType(TimeValue t, const Class_ID& type) {
  // Already a polyline with points to deform, so only a request for a spline creates a new object.
  if (type == linearShapeClassID || type == defObjectClassID) return this;
  if (type != splineShapeClassID) return nullptr;
  auto* spline = new SplineShape;
  MakeBezier(t, spline->shape);
  return spline;
}

int LinearShape::NumPoints() {
  int n = 0;
  for (const PolyLine& l : shape.lines) n += l.numPts();
  return n;
}

Point3 LinearShape::GetPoint(int i) {
  const Point3* p = PointOfLines(shape, i);
  // An index out of range reads as the origin, and SetPoint ignores it.
  return p ? *p : Point3();
}

void LinearShape::SetPoint(int i, const Point3& p) {
  if (Point3* q = PointOfLines(shape, i)) *q = p;
}

Object* LinearShape::ShallowCopy(ChannelMask) {
  auto* copy = new LinearShape;
  copy->shape = shape;
  copy->SetRenderable(GetRenderable());
  copy->SetThickness(GetThickness());
  copy->SetGenUVs(GetGenUVs());
  return copy;
}

IOResult LinearShape::Save(ISave* isave) {
  SaveShapeSettings(isave);
  for (const PolyLine& l : shape.lines) {
    isave->BeginChunk(LINEARSHAPE_LINE_CHUNK);
    isave->BeginChunk(LINE_CLOSED_CHUNK);
    isave->WriteValue(int32_t(l.closed));
    isave->EndChunk();
    chunks::WriteArray(isave, LINE_POINTS_CHUNK, l.pts);
    isave->EndChunk();
  }
  return IO_OK;
}

namespace {
IOResult LoadLine(ILoad* iload, PolyLine& line) {
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    IOResult r = IO_OK;
    if (iload->CurChunkID() == LINE_CLOSED_CHUNK) {
      int32_t closed = 0;
      r = iload->ReadValue(closed);
      line.closed = closed != 0;
    } else if (iload->CurChunkID() == LINE_POINTS_CHUNK) {
      r = chunks::ReadArray(iload, line.pts);
    }
    if (r != IO_OK || iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  return res == IO_END ? IO_OK : res;
}
}  // namespace

IOResult LinearShape::Load(ILoad* iload) {
  PolyShape loaded;
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    IOResult r = IO_OK;
    // NewLine is called only for a line chunk, so settings and unknown chunks add no empty lines.
    if (!LoadShapeSettings(iload, r) && iload->CurChunkID() == LINEARSHAPE_LINE_CHUNK)
      r = LoadLine(iload, loaded.NewLine());
    if (r != IO_OK || iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  if (res != IO_END) return res;
  // The lines are replaced together after a complete read, whereas settings take effect as soon as
  // their chunk is read.
  shape = std::move(loaded);
  return IO_OK;
}

// ---- SimpleSpline ------------------------------------------------------------

const BezierShape& SimpleSpline::ShapeAt(TimeValue t) {
  // Callers hold mutex_ while they call this and for as long as they use the returned reference,
  // because another call may replace the cache.
  if (!cacheValid_.InInterval(t)) {
    // Starts unlimited and is handed to the parameter reads, so that it can be narrowed to the
    // time the result holds for.
    Interval valid = FOREVER;
    BezierShape shape;
    BuildShape(t, shape, valid);
    // The step count is the table's last parameter.
    shape.steps = std::clamp(IntParam(int(ParamTable().size()) - 1, t, valid), 1, MAX_SHAPE_STEPS);
    cache_ = std::move(shape);
    // If the interval does not contain t, the result is kept for that single instant, so the cache
    // is valid for the time just built.
    cacheValid_ = valid.InInterval(t) ? valid : Interval(t, t);
  }
  lastCurveCount_ = cache_.SplineCount();
  return cache_;
}

ObjectState SimpleSpline::Eval(TimeValue t) {
  std::lock_guard lock(mutex_);
  // Fills the cache in advance; the returned state refers to this object and not to the cached
  // shape.
  ShapeAt(t);
  return ObjectState(this);
}

Interval SimpleSpline::ObjectValidity(TimeValue t) {
  std::lock_guard lock(mutex_);
  ShapeAt(t);
  return cacheValid_;
}

void SimpleSpline::MakePolyShape(TimeValue t, PolyShape& poly, int steps) {
  std::lock_guard lock(mutex_);
  // Flattening reads the cache directly, so the lock has to cover it as well.
  ShapeAt(t).MakePolyShape(poly, steps);
}

void SimpleSpline::MakeBezier(TimeValue t, BezierShape& shape) {
  std::lock_guard lock(mutex_);
  // The caller gets its own copy, which later rebuilds do not touch.
  shape = ShapeAt(t);
}

int SimpleSpline::NumberOfCurves() {
  std::lock_guard lock(mutex_);
  // There is no time argument, so the count comes from the latest evaluation. Time 0 is used if
  // the cache is empty or has been invalidated.
  if (cacheValid_.Empty()) ShapeAt(0);
  return lastCurveCount_;
}

bool SimpleSpline::CurveClosed(TimeValue t, int curve) {
  std::lock_guard lock(mutex_);
  const BezierShape& s = ShapeAt(t);
  return curve >= 0 && curve < s.SplineCount() && s.splines[curve].closed;
}

int SimpleSpline::GetSteps(TimeValue t) {
  std::lock_guard lock(mutex_);
  // Taken from the built shape, so the value is already held between 1 and MAX_SHAPE_STEPS.
  return ShapeAt(t).steps;
}

bool SimpleSpline::CanConvertToType(const Class_ID& type) {
  return type == splineShapeClassID || type == defObjectClassID || type == ClassID();
}

Object* SimpleSpline::ConvertToType(TimeValue t, const Class_ID& type) {
  if (type == ClassID()) return this;
  // A deformable object is requested here as a new spline, since the parametric shape itself is
  // returned only for its own class.
  if (type != splineShapeClassID && type != defObjectClassID) return nullptr;
  auto* spline = new SplineShape;
  // MakeBezier takes mutex_ itself, so the lock is not held here.
  MakeBezier(t, spline->shape);
  spline->SetRenderable(GetRenderable());
  spline->SetThickness(GetThickness());
  spline->SetGenUVs(GetGenUVs());
  return spline;
}

void SimpleSpline::ParamsChanged() {
  std::lock_guard lock(mutex_);
  // An empty interval contains no time, so the next ShapeAt rebuilds. The old shape stays in
  // cache_ until then.
  cacheValid_.SetEmpty();
}
