#include <algorithm>
#include <cmath>

#include "host/shape.h"

namespace {

constexpr double kMaxTurns = 10000;  // a knot every quarter turn: 40000 knots at most

const ParamSpec kCircleParams[] = {
    {"radius", TYPE_FLOAT, 25.0f},
    {"steps", TYPE_INT, float(DEFAULT_SHAPE_STEPS), false, 0, MAX_SHAPE_STEPS},
};
const ParamSpec kArcParams[] = {
    {"radius", TYPE_FLOAT, 25.0f},
    {"from", TYPE_FLOAT, 0.0f},
    {"to", TYPE_FLOAT, 90.0f},
    {"steps", TYPE_INT, float(DEFAULT_SHAPE_STEPS), false, 0, MAX_SHAPE_STEPS},
};
const ParamSpec kRectangleParams[] = {
    {"length", TYPE_FLOAT, 50.0f},
    {"width", TYPE_FLOAT, 50.0f},
    {"steps", TYPE_INT, float(DEFAULT_SHAPE_STEPS), false, 0, MAX_SHAPE_STEPS},
};
const ParamSpec kHelixParams[] = {
    {"radius1", TYPE_FLOAT, 20.0f},
    {"radius2", TYPE_FLOAT, 20.0f},
    {"height", TYPE_FLOAT, 50.0f},
    {"turns", TYPE_FLOAT, 2.0f, true, -kMaxTurns, kMaxTurns},
    {"steps", TYPE_INT, float(DEFAULT_SHAPE_STEPS), false, 0, MAX_SHAPE_STEPS},
};

// Length of the handles that make a cubic Bezier follow a circular arc of
// `angle` radians and radius 1 (exact at the ends and the middle).
double ArcHandle(double angle) { return 4.0 / 3.0 * std::tan(angle / 4.0); }

// Knots along a spiral: angle a0 + da·k, radius r0 + dr·k, height dz·k for k = 0 .. n.
void AddSpiral(Spline3D& s, int n, double a0, double da, double r0, double dr, double dz) {
  const double h = ArcHandle(da);
  for (int k = 0; k <= n; ++k) {
    const double a = a0 + da * k, r = r0 + dr * k;
    const double c = std::cos(a), sn = std::sin(a);
    // Around the axis, plus a third of the step outwards and upwards.
    const Point3 out(-sn * r * h + c * dr / 3, c * r * h + sn * dr / 3, dz / 3);
    s.AddKnot(SplineKnot(KTYPE_BEZIER, LTYPE_CURVE, Point3(r * c, r * sn, dz * k), -out, out));
  }
}

}  // namespace

CircleShape::CircleShape() : SimpleSpline(kCircleParams) {}

void CircleShape::BuildShape(TimeValue t, BezierShape& shape, Interval& valid) {
  const double r = std::fabs(FloatParam(RADIUS, t, valid));
  Spline3D& s = shape.NewSpline();
  AddSpiral(s, 3, 0.0, M_PI / 2, r, 0.0, 0.0);
  s.SetClosed(true);
}

ArcShape::ArcShape() : SimpleSpline(kArcParams) {}

void ArcShape::BuildShape(TimeValue t, BezierShape& shape, Interval& valid) {
  const double r = std::fabs(FloatParam(RADIUS, t, valid));
  const double from = FloatParam(FROM, t, valid), to = FloatParam(TO, t, valid);
  double span = std::fmod(to - from, 360.0);
  if (span <= 0) span += 360.0;  // equal ends make a whole (open) turn
  const int n = std::max(1, int(std::ceil(span / 90.0 - 1e-9)));
  AddSpiral(shape.NewSpline(), n, from * M_PI / 180, span * M_PI / 180 / n, r, 0.0, 0.0);
}

RectangleShape::RectangleShape() : SimpleSpline(kRectangleParams) {}

void RectangleShape::BuildShape(TimeValue t, BezierShape& shape, Interval& valid) {
  const float l = FloatParam(LENGTH, t, valid) / 2, w = FloatParam(WIDTH, t, valid) / 2;
  MakeLineShape(
      shape, {Point3(-w, -l, 0.0f), Point3(w, -l, 0.0f), Point3(w, l, 0.0f), Point3(-w, l, 0.0f)},
      true);
}

HelixShape::HelixShape() : SimpleSpline(kHelixParams) {}

void HelixShape::BuildShape(TimeValue t, BezierShape& shape, Interval& valid) {
  const double r1 = std::fabs(FloatParam(RADIUS1, t, valid)),
               r2 = std::fabs(FloatParam(RADIUS2, t, valid));
  const double h = FloatParam(HEIGHT, t, valid);
  const double turns = std::clamp(double(FloatParam(TURNS, t, valid)), -kMaxTurns, kMaxTurns);
  // A knot every quarter turn at most.
  const int n = std::max(1, int(std::ceil(std::fabs(turns) * 4 - 1e-9)));
  AddSpiral(shape.NewSpline(), n, 0.0, 2 * M_PI * turns / n, r1, (r2 - r1) / n, h / n);
}
