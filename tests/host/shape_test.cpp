/*
 * Tests shapes as curves, as polylines and as objects: segment counts, sampling of Bezier splines,
 * the circle, arc, rectangle and helix, deformation, conversion, copying and streaming. The usual
 * path is to set parameters by name, let the shape build a PolyShape or BezierShape, and compare
 * its points with values found by geometry. Zigzag lines serve where the exact points must survive
 * a conversion or a round trip.
 */
#include "host/shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The tolerance applies to each axis by itself, not to the distance between the points.
void ExpectNear(const Point3& a, const Point3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Gives (0, 0), (1, 1), (2, 0), (3, 1) and so on at z = 0. Neighbouring segments never line up, so
// a lost point would change the curve, and each segment is sqrt(2) long.
std::vector<Point3> Zigzag(int n) {
  std::vector<Point3> pts;
  for (int i = 0; i < n; ++i) pts.emplace_back(float(i), float(i % 2), 0.0f);
  return pts;
}

// SetValue differs for float and int, so the stored type picks the call, and a fraction is cut off
// for a parameter that is not a float. A failed ASSERT returns from this helper only; the calling
// test runs on.
void SetParam(ParamObject<ShapeObject>& shape, const char* name, float v) {
  IParamBlock* pb = shape.GetParamBlock();
  int i = FindParamByName(pb, name);
  ASSERT_GE(i, 0) << name;
  if (pb->GetParameterType(i) == TYPE_FLOAT)
    pb->SetValue(i, 0, v);
  else
    pb->SetValue(i, 0, int(v));
}

TEST(PolyLine, SegmentCounts) {
  PolyLine line;
  // No points and one point both give 0 segments, so the count is not simply points minus one.
  EXPECT_EQ(line.Segments(), 0);
  line.pts = Zigzag(1);
  EXPECT_EQ(line.Segments(), 0);
  line.pts = Zigzag(8);
  EXPECT_EQ(line.Segments(), 7);
  // Closing adds a segment from the last point to the first without storing another point.
  line.Close();
  EXPECT_EQ(line.Segments(), 8);
  EXPECT_NEAR(line.CurveLength(), 7 * std::sqrt(2.0f) + std::sqrt(50.0f),
              1e-5f);  // closing (7, 1) to (0, 0)
}

TEST(ShapeToPolyline, ClosedCircleOfFourKnotsWithTwoSteps) {
  CircleShape circle;
  SetParam(circle, "radius", 10);
  PolyShape poly;
  circle.MakePolyShape(0, poly, 2);
  ASSERT_EQ(poly.numLines(), 1);
  const PolyLine& line = poly.lines[0];
  EXPECT_TRUE(line.IsClosed());
  // Four arcs of two steps give 4 * 2 = 8 points; the end of the last arc is the first point again
  // and is not stored.
  ASSERT_EQ(line.numPts(), 8);
  EXPECT_EQ(line.Segments(), 8);
  for (int i = 0; i < 8; ++i) {
    // The middle of a symmetric quarter arc lies on its bisector, so points fall every 45 degrees.
    // The tolerance below is 0.03 % of radius 10, which is 0.003.
    const float a = float(i) * PI / 4;
    // Four Bezier arcs stay within 0.03 % of the circle.
    ExpectNear(line[i], Point3(10 * std::cos(a), 10 * std::sin(a), 0.0f), 3e-3f);
  }
}

TEST(ShapeToPolyline, BuiltInStepsComeFromTheStepsParameter) {
  CircleShape circle;
  PolyShape poly;
  circle.MakePolyShape(0, poly);
  EXPECT_EQ(poly.lines[0].numPts(), 4 * DEFAULT_SHAPE_STEPS);
  SetParam(circle, "steps", 3);
  EXPECT_EQ(circle.GetSteps(0), 3);
  circle.MakePolyShape(0, poly);
  EXPECT_EQ(poly.lines[0].numPts(), 12);
  circle.MakePolyShape(0, poly, 1);  // an explicit count wins
  EXPECT_EQ(poly.lines[0].numPts(), 4);
}

TEST(ShapeToPolyline, OpenLineOfEightPointsStaysEightPoints) {
  SplineShape line;
  line.SetLine(Zigzag(8), false);
  // Straight segments gain nothing from extra points, so the result must not depend on the step
  // count, be it -1 or 20.
  for (int steps : {-1, 1, 6, 20}) {
    SCOPED_TRACE(steps);
    PolyShape poly;
    line.MakePolyShape(0, poly, steps);
    ASSERT_EQ(poly.numLines(), 1);
    EXPECT_FALSE(poly.lines[0].IsClosed());
    EXPECT_EQ(poly.lines[0].pts, Zigzag(8));
    EXPECT_EQ(poly.lines[0].Segments(), 7);
  }
  line.SetLine(Zigzag(8), true);
  PolyShape poly;
  line.MakePolyShape(0, poly);
  EXPECT_EQ(poly.lines[0].numPts(), 8);  // the first point is not repeated
  EXPECT_EQ(poly.lines[0].Segments(), 8);
  EXPECT_TRUE(line.CurveClosed(0, 0));
}

TEST(ProceduralShapes, ArcsRectanglesAndHelices) {
  {
    SCOPED_TRACE("arc from 0 to 180");
    ArcShape arc;
    SetParam(arc, "radius", 4);
    // "from" keeps its default, which the expected start on +X shows to be 0.
    SetParam(arc, "to", 180);
    PolyShape poly;
    arc.MakePolyShape(0, poly, 4);
    const PolyLine& l = poly.lines[0];
    EXPECT_FALSE(l.IsClosed());
    // A half circle takes two Bezier segments, and an open line also stores its end: 2 * 4 + 1 = 9
    // points, with index 4 on the middle knot at 90 degrees.
    ASSERT_EQ(l.numPts(), 2 * 4 + 1);
    ExpectNear(l.pts.front(), Point3(4, 0, 0));
    ExpectNear(l.pts[4], Point3(0, 4, 0));
    ExpectNear(l.pts.back(), Point3(-4, 0, 0));
  }
  {
    SCOPED_TRACE("arc across +X, from 350 to 10");
    ArcShape arc;
    SetParam(arc, "radius", 1);
    SetParam(arc, "from", 350);
    SetParam(arc, "to", 10);
    // When "to" is smaller than "from", the arc runs on through 360: 20 degrees here, not 340
    // backwards. One segment covers it, and its middle lies at angle 0.
    BezierShape bez;
    arc.MakeBezier(0, bez);
    ASSERT_EQ(bez.splines[0].KnotCount(), 2);
    EXPECT_NEAR(bez.splines[0].Length(64), 20 * PI / 180, 1e-4f);
    ExpectNear(bez.splines[0].InterpCurve3D(0.5f), Point3(1, 0, 0), 1e-5f);
  }
  {
    SCOPED_TRACE("rectangle");
    RectangleShape rect;
    SetParam(rect, "length", 2);
    SetParam(rect, "width", 6);
    PolyShape poly;
    rect.MakePolyShape(0, poly);
    ASSERT_EQ(poly.lines[0].numPts(), 4);
    EXPECT_TRUE(poly.lines[0].IsClosed());
    // The perimeter is 2 * (2 + 6) = 16. Width runs along x and length along y, so the lowest
    // corner is (-6 / 2, -2 / 2).
    EXPECT_NEAR(poly.lines[0].CurveLength(), 16, 1e-5f);
    ExpectNear(poly.BoundingBox().pmin, Point3(-3, -1, 0));
  }
  {
    SCOPED_TRACE("helix of two turns");
    HelixShape helix;
    SetParam(helix, "radius1", 5);
    SetParam(helix, "radius2", 5);
    SetParam(helix, "height", 30);
    SetParam(helix, "turns", 2);
    PolyShape poly;
    helix.MakePolyShape(0, poly, 16);
    const PolyLine& l = poly.lines[0];
    ExpectNear(l.pts.front(), Point3(5, 0, 0));
    // Two whole turns end at the starting angle, so only z differs from the first point.
    ExpectNear(l.pts.back(), Point3(5, 0, 30), 1e-3f);
    for (const Point3& p : l.pts) EXPECT_NEAR(std::hypot(p.x, p.y), 5, 5e-3f);
    // Unrolled from its cylinder, the helix is a straight line: 2 turns * 2 pi * 5 = 62.8 across
    // and 30 up, about 69.6 long. The polyline's chords may fall short of that by 0.1 %.
    const float unrolled = std::hypot(2 * TWOPI * 5, 30.0f);
    EXPECT_NEAR(l.CurveLength(), unrolled, unrolled * 1e-3f);
  }
}

TEST(Spline3D, CurveParameterAndTangents) {
  CircleShape circle;
  SetParam(circle, "radius", 2);
  BezierShape bez;
  circle.MakeBezier(0, bez);
  const Spline3D& s = bez.splines[0];
  ASSERT_EQ(s.Segments(), 4);
  // The parameter runs from 0 to 1 over the whole curve, so with four segments 0.25 is the end of
  // the first, at 90 degrees.
  ExpectNear(s.InterpCurve3D(0.25f), Point3(0, 2, 0), 1e-5f);
  ExpectNear(s.InterpCurve3D(1.0f), Point3(2, 0, 0), 1e-5f);  // the closing segment's end
  // Tangents have unit length whatever the radius, which is 2 here.
  ExpectNear(s.TangentCurve3D(0.0f), Point3(0, 1, 0), 1e-5f);
  ExpectNear(s.TangentCurve3D(0.5f), Point3(0, -1, 0), 1e-5f);

  // Handles on their knots leave no derivative at the ends: the tangent still points along.
  Spline3D corner;
  corner.AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, Point3(0, 0, 0), Point3(), Point3()));
  corner.AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, Point3(0, 0, 3), Point3(), Point3()));
  ExpectNear(corner.TangentCurve3D(0.0f), Point3(0, 0, 1), 1e-5f);
  // Straightness is judged from the handles, not from the line type, which is LTYPE_CURVE here.
  EXPECT_TRUE(corner.SegmentIsStraight(0));
}

TEST(SplineShape, DeformsOverKnotsAndHandles) {
  SplineShape shape;
  Spline3D& s = shape.shape.NewSpline();
  s.AddKnot(
      SplineKnot(KTYPE_BEZIER, LTYPE_CURVE, Point3(0, 0, 0), Point3(-1, 0, 0), Point3(1, 0, 0)));
  s.AddKnot(
      SplineKnot(KTYPE_BEZIER, LTYPE_CURVE, Point3(5, 0, 0), Point3(-1, 0, 0), Point3(1, 0, 0)));
  ASSERT_TRUE(shape.IsDeformable());
  // Each knot gives three points, so knot k sits at index 3k + 1. Handles are stored as offsets
  // but read as positions: point 0 is (0, 0, 0) + (-1, 0, 0).
  ASSERT_EQ(shape.NumPoints(), 6);
  EXPECT_EQ(shape.GetPoint(0), Point3(-1, 0, 0));  // in handle, knot, out handle
  EXPECT_EQ(shape.GetPoint(4), Point3(5, 0, 0));
  // Moving every point by the same offset, in any order, moves the curve rigidly.
  const Point3 d(0, 2, 0);
  // Both knots move before their handles. SetPoint on a knot must therefore leave the handle
  // points where they are: if they followed, point 3 would go from (4, 0, 0) to (4, 2, 0) with its
  // knot and then to (4, 4, 0) by its own move.
  for (int i : {4, 3, 5, 1, 0, 2}) shape.SetPoint(i, shape.GetPoint(i) + d);
  EXPECT_EQ(s.knots[1].p, Point3(5, 2, 0));
  EXPECT_EQ(s.knots[1].inVec, Point3(-1, 0, 0));
  EXPECT_EQ(s.knots[0].outVec, Point3(1, 0, 0));
}

TEST(ShapeObjects, IdentityConversionAndCopies) {
  CircleShape circle;
  EXPECT_TRUE(circle.IsShapeObject());
  EXPECT_EQ(circle.SuperClassID(), SHAPE_CLASS_ID);
  EXPECT_EQ(circle.NumberOfCurves(), 1);
  EXPECT_TRUE(circle.CurveClosed(0, 0));
  EXPECT_FALSE(circle.IsDeformable());
  ASSERT_TRUE(circle.CanConvertToType(splineShapeClassID));
  // The caller owns the converted object. Asking for the general object type yields a spline
  // shape, and the class check below is what makes the static_cast valid.
  std::unique_ptr<Object> converted(circle.ConvertToType(0, defObjectClassID));
  ASSERT_NE(converted, nullptr);
  ASSERT_EQ(converted->ClassID(), splineShapeClassID);
  auto* spline = static_cast<SplineShape*>(converted.get());
  PolyShape a, b;
  circle.MakePolyShape(0, a);
  spline->MakePolyShape(0, b);
  EXPECT_EQ(a.lines[0].pts, b.lines[0].pts);

  std::unique_ptr<Object> copy(spline->ShallowCopy(ALL_CHANNELS));
  // Point 1 is the first knot. Moving it in the copy must not reach the original, so the two
  // cannot share knots.
  copy->SetPoint(1, Point3(100, 0, 0));
  EXPECT_NE(spline->GetPoint(1), Point3(100, 0, 0));

  LinearShape linear;
  linear.shape.NewLine().pts = Zigzag(3);
  std::unique_ptr<Object> asSpline(linear.ConvertToType(0, splineShapeClassID));
  ASSERT_NE(asSpline, nullptr);
  PolyShape c;
  static_cast<SplineShape*>(asSpline.get())->MakePolyShape(0, c);
  EXPECT_EQ(c.lines[0].pts, Zigzag(3));
}

TEST(ShapeStreams, SplineAndLinearShapesRoundTrip) {
  SplineShape shape;
  shape.SetLine(Zigzag(5), true);
  shape.shape.steps = 9;
  shape.shape.splines[0].knots[2].outVec = Point3(0, 0, 4);
  shape.SetRenderable(true);
  shape.SetThickness(2.5f);
  ISave save;
  // The shape is wrapped in an outer chunk here, and the reader has to open that chunk before
  // calling Load.
  save.BeginChunk(1);
  shape.Save(&save);
  save.EndChunk();
  SplineShape back;
  ILoad load(save.Bytes());
  ASSERT_EQ(load.OpenChunk(), IO_OK);
  ASSERT_EQ(back.Load(&load), IO_OK);
  ASSERT_EQ(back.shape.SplineCount(), 1);
  EXPECT_EQ(back.shape.steps, 9);
  EXPECT_TRUE(back.shape.splines[0].closed);
  EXPECT_EQ(back.shape.splines[0].knots[2].outVec, Point3(0, 0, 4));
  EXPECT_EQ(back.GetThickness(), 2.5f);
  EXPECT_TRUE(back.GetRenderable());

  LinearShape lin;
  lin.shape.NewLine().pts = Zigzag(4);
  // The two lines differ in point count and in being closed, so mixing up their data would show.
  lin.shape.NewLine().pts = Zigzag(2);
  lin.shape.lines[1].Close();
  ISave save2;
  save2.BeginChunk(1);
  lin.Save(&save2);
  save2.EndChunk();
  std::vector<uint8_t> bytes = save2.Bytes();
  LinearShape lback;
  ILoad load2(bytes);
  ASSERT_EQ(load2.OpenChunk(), IO_OK);
  ASSERT_EQ(lback.Load(&load2), IO_OK);
  ASSERT_EQ(lback.shape.numLines(), 2);
  EXPECT_EQ(lback.shape.lines[0].pts, Zigzag(4));
  EXPECT_TRUE(lback.shape.lines[1].closed);

  // A cut-off stream is refused and changes nothing.
  bytes.resize(bytes.size() - 5);
  // The length is little-endian from byte 2 and leaves out the 6-byte header. Without this change
  // OpenChunk would fail and Load would not be reached. Setting one byte is enough only while the
  // body is under 256 bytes.
  bytes[2] = uint8_t(bytes.size() - 6);  // keep the outer chunk's length consistent
  bytes[3] = bytes[4] = bytes[5] = 0;
  ILoad cut(bytes);
  ASSERT_EQ(cut.OpenChunk(), IO_OK);
  // Loads into lin, which still holds its two lines, so a reader that cleared them before finding
  // the damage would be noticed.
  EXPECT_EQ(lin.Load(&cut), IO_ERROR);
  EXPECT_EQ(lin.shape.numLines(), 2);
}

}  // namespace
