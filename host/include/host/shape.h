#pragma once
/// \file Shapes: polylines, Bezier splines, and the shape objects built on them
/// (super class SHAPE_CLASS_ID).
///
/// Turning a Bezier spline into a polyline ("steps"): every curved segment is
/// cut into `steps` straight pieces; a straight segment (both of its handles
/// at its knots) stays one piece. A closed polyline does not repeat its first
/// point: it has as many segments as points.

#include <mutex>
#include <vector>

#include "host/math.h"
#include "host/object.h"
#include "host/param_object.h"
#include "host/primitives.h"
#include "host/stream.h"

/// The step count a shape uses unless told otherwise.
constexpr int DEFAULT_SHAPE_STEPS = 6;
/// The most steps a curved segment is cut into.
constexpr int MAX_SHAPE_STEPS = 100;

/// A polyline: points joined by straight segments.
class PolyLine {
 public:
  std::vector<Point3> pts;
  bool closed = false;

  int numPts() const { return int(pts.size()); }
  Point3& operator[](int i) { return pts[i]; }
  const Point3& operator[](int i) const { return pts[i]; }
  void Append(const Point3& p) { pts.push_back(p); }
  void Close() { closed = true; }
  void Open() { closed = false; }
  bool IsClosed() const { return closed; }
  /// k segments for k points when closed, k − 1 when open, none for one point.
  int Segments() const;
  /// Sum of the segment lengths.
  float CurveLength() const;
  Box3 BoundingBox() const;
};

/// A set of polylines.
class PolyShape {
 public:
  std::vector<PolyLine> lines;

  int numLines() const { return int(lines.size()); }
  /// Appends an empty line and returns it.
  PolyLine& NewLine();
  void NewShape() { lines.clear(); }
  Box3 BoundingBox() const;
};

// Knot types: how the handles of a knot relate.
constexpr int KTYPE_AUTO = 0;           ///< smooth handles computed from the neighbours
constexpr int KTYPE_CORNER = 1;         ///< no handles: the knot is a corner
constexpr int KTYPE_BEZIER = 2;         ///< opposite handles
constexpr int KTYPE_BEZIER_CORNER = 3;  ///< independent handles
// Segment types (of the segment leaving a knot).
constexpr int LTYPE_CURVE = 0;
constexpr int LTYPE_LINE = 1;

/// A spline knot: its position and the in and out handles as vectors from it.
class SplineKnot {
 public:
  SplineKnot() = default;
  SplineKnot(int ktype_, int ltype_, const Point3& p_, const Point3& inVec_, const Point3& outVec_)
      : p(p_), inVec(inVec_), outVec(outVec_), ktype(ktype_), ltype(ltype_) {}
  Point3 p, inVec, outVec;
  int ktype = KTYPE_CORNER;
  int ltype = LTYPE_CURVE;

  Point3 InHandle() const { return p + inVec; }
  Point3 OutHandle() const { return p + outVec; }
};

/// A cubic Bezier spline. Segment i runs from knot i to knot i + 1 (to knot 0
/// after the last knot of a closed spline) with control points knot i, its out
/// handle, the next knot's in handle and the next knot.
class Spline3D {
 public:
  std::vector<SplineKnot> knots;
  bool closed = false;

  int KnotCount() const { return int(knots.size()); }
  void AddKnot(const SplineKnot& k) { knots.push_back(k); }
  const SplineKnot& GetKnot(int i) const { return knots[i]; }
  bool IsClosed() const { return closed; }
  void SetClosed(bool on = true) { closed = on; }
  /// Knot count when closed, one less when open, 0 for fewer than two knots.
  int Segments() const;
  /// Whether segment `seg` is a straight line: a line segment, or both of its
  /// inner control points on the segment's end knots.
  bool SegmentIsStraight(int seg) const;
  /// Point of segment `seg` at local parameter u in [0, 1].
  Point3 InterpBezier3D(int seg, float u) const;
  /// Derivative of segment `seg` with respect to u (not normalised).
  Point3 TangentBezier3D(int seg, float u) const;
  /// Point at whole-curve parameter u in [0, 1]: every segment takes an equal share.
  Point3 InterpCurve3D(float u) const;
  /// Unit tangent at whole-curve parameter u.
  Point3 TangentCurve3D(float u) const;
  /// Length of the polyline the spline becomes with `steps`.
  float Length(int steps = DEFAULT_SHAPE_STEPS) const;
  /// The polyline of the spline; `steps` as in the file comment (at least 1).
  void MakePolyLine(PolyLine& line, int steps) const;
  /// Computes the handles of KTYPE_AUTO knots from their neighbours.
  void ComputeAutoHandles();
  Box3 BoundingBox() const;
};

/// A set of Bezier splines and the step count it is drawn with.
class BezierShape {
 public:
  std::vector<Spline3D> splines;
  int steps = DEFAULT_SHAPE_STEPS;

  int SplineCount() const { return int(splines.size()); }
  Spline3D& GetSpline(int i) { return splines[i]; }
  const Spline3D& GetSpline(int i) const { return splines[i]; }
  /// Appends an empty spline and returns it.
  Spline3D& NewSpline();
  void NewShape() { splines.clear(); }
  /// One polyline per spline; `steps` < 0 uses the shape's own step count.
  void MakePolyShape(PolyShape& shape, int steps = -1) const;
  Box3 BoundingBox() const;
  /// Knots, handles and step count as chunks into the current chunk.
  IOResult Save(ISave* isave) const;
  /// Reads what Save wrote; damaged data gives IO_ERROR and leaves the shape as it was.
  IOResult Load(ILoad* iload);
};

/// Fills `shape` with one spline of corner knots joined by straight segments.
void MakeLineShape(BezierShape& shape, const std::vector<Point3>& points, bool closed);

/// The base of the host's shape objects.
class ShapeObject : public Object {
 public:
  SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
  bool IsShapeObject() override { return true; }

  /// The shape at t as polylines; `steps` < 0 uses the shape's built-in step count.
  virtual void MakePolyShape(TimeValue t, PolyShape& shape, int steps = -1) = 0;
  /// The shape at t as Bezier splines (by default corner knots on the polylines).
  virtual void MakeBezier(TimeValue t, BezierShape& shape);
  /// Number of curves (splines or polylines) of the shape at the current time
  /// of its last evaluation.
  virtual int NumberOfCurves() = 0;
  virtual bool CurveClosed(TimeValue t, int curve) = 0;
  /// The built-in step count at t.
  virtual int GetSteps(TimeValue t) { return DEFAULT_SHAPE_STEPS; }

  /// Whether the renderer draws the shape, and how thick.
  bool GetRenderable() const { return renderable_; }
  void SetRenderable(bool on) { renderable_ = on; }
  float GetThickness() const { return thickness_; }
  void SetThickness(float t) { thickness_ = t; }
  bool GetGenUVs() const { return genUVs_; }
  void SetGenUVs(bool on) { genUVs_ = on; }

  Box3 GetDeformBBox(TimeValue t, const Matrix3* tm = nullptr) override;

 protected:
  IOResult SaveShapeSettings(ISave* isave);
  /// Reads the chunk SaveShapeSettings wrote when it is the open one; true when it was.
  bool LoadShapeSettings(ILoad* iload, IOResult& result);

 private:
  bool renderable_ = false;
  float thickness_ = 1.0f;
  bool genUVs_ = false;
};

/// An editable Bezier shape ("line"). Deformable over three points per knot
/// in order: in handle, knot, out handle (absolute positions).
class SplineShape : public ShapeObject {
 public:
  BezierShape shape;

  /// Replaces the shape by one spline of straight segments through `points`.
  void SetLine(const std::vector<Point3>& points, bool closed);

  Class_ID ClassID() override { return splineShapeClassID; }
  void GetClassName(std::string& name) override { name = "line"; }
  void MakePolyShape(TimeValue t, PolyShape& poly, int steps = -1) override;
  void MakeBezier(TimeValue t, BezierShape& out) override { out = shape; }
  int NumberOfCurves() override { return shape.SplineCount(); }
  bool CurveClosed(TimeValue t, int curve) override;
  int GetSteps(TimeValue t) override { return shape.steps; }
  bool CanConvertToType(const Class_ID& type) override;
  Object* ConvertToType(TimeValue t, const Class_ID& type) override;

  bool IsDeformable() override { return true; }
  int NumPoints() override;
  Point3 GetPoint(int i) override;
  void SetPoint(int i, const Point3& p) override;
  Object* ShallowCopy(ChannelMask channels) override;

  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
};

/// A polyline shape: holds its polylines as they are; deformable over their points.
class LinearShape : public ShapeObject {
 public:
  PolyShape shape;

  Class_ID ClassID() override { return linearShapeClassID; }
  void GetClassName(std::string& name) override { name = "linear shape"; }
  /// The polylines themselves; `steps` does not apply.
  void MakePolyShape(TimeValue t, PolyShape& poly, int steps = -1) override { poly = shape; }
  int NumberOfCurves() override { return shape.numLines(); }
  bool CurveClosed(TimeValue t, int curve) override;
  bool CanConvertToType(const Class_ID& type) override;
  Object* ConvertToType(TimeValue t, const Class_ID& type) override;

  bool IsDeformable() override { return true; }
  int NumPoints() override;
  Point3 GetPoint(int i) override;
  void SetPoint(int i, const Point3& p) override;
  Object* ShallowCopy(ChannelMask channels) override;

  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
};

/// A procedural spline shape: builds its Bezier shape from its parameters
/// (the last of which is "steps"), caches it, and converts to a SplineShape.
class SimpleSpline : public ParamObject<ShapeObject> {
 public:
  ObjectState Eval(TimeValue t) override;
  Interval ObjectValidity(TimeValue t) override;
  void MakePolyShape(TimeValue t, PolyShape& poly, int steps = -1) override;
  void MakeBezier(TimeValue t, BezierShape& shape) override;
  int NumberOfCurves() override;
  bool CurveClosed(TimeValue t, int curve) override;
  int GetSteps(TimeValue t) override;
  /// splineShapeClassID, defObjectClassID and the class itself.
  bool CanConvertToType(const Class_ID& type) override;
  /// This object for its own class id, else a new SplineShape the caller owns.
  Object* ConvertToType(TimeValue t, const Class_ID& type) override;
  /// The shape settings (renderable, thickness, mapping); the parameters are the block's.
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;

 protected:
  using ParamObject::ParamObject;
  /// Builds the splines at t; narrows `valid` by the parameters it reads.
  virtual void BuildShape(TimeValue t, BezierShape& shape, Interval& valid) = 0;
  void ParamsChanged() override;

 private:
  // The shape at t with its step count; the caller holds the lock.
  const BezierShape& ShapeAt(TimeValue t);
  std::mutex mutex_;
  BezierShape cache_;
  Interval cacheValid_;
  int lastCurveCount_ = 0;
};

/// A circle of four Bezier knots in XY around the origin, counter-clockwise from +X.
class CircleShape : public SimpleSpline {
 public:
  enum Param { RADIUS, STEPS };
  CircleShape();
  Class_ID ClassID() override { return CIRCLE_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "circle"; }

 protected:
  void BuildShape(TimeValue t, BezierShape& shape, Interval& valid) override;
};

/// An open arc in XY around the origin from angle "from" to "to" (degrees,
/// counter-clockwise from +X; "to" is taken above "from" by whole turns).
class ArcShape : public SimpleSpline {
 public:
  enum Param { RADIUS, FROM, TO, STEPS };
  ArcShape();
  Class_ID ClassID() override { return ARC_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "arc"; }

 protected:
  void BuildShape(TimeValue t, BezierShape& shape, Interval& valid) override;
};

/// A closed rectangle in XY centred on the origin: width along X, length along Y.
class RectangleShape : public SimpleSpline {
 public:
  enum Param { LENGTH, WIDTH, STEPS };
  RectangleShape();
  Class_ID ClassID() override { return RECTANGLE_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "rectangle"; }

 protected:
  void BuildShape(TimeValue t, BezierShape& shape, Interval& valid) override;
};

/// A helix around +Z from the origin: radius "radius1" at the bottom changing
/// linearly to "radius2" at "height", "turns" counter-clockwise turns.
class HelixShape : public SimpleSpline {
 public:
  enum Param { RADIUS1, RADIUS2, HEIGHT, TURNS, STEPS };
  HelixShape();
  Class_ID ClassID() override { return HELIX_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "helix"; }

 protected:
  void BuildShape(TimeValue t, BezierShape& shape, Interval& valid) override;
};
