/*
 * Records viewport drawing as world-space primitives or, while picking, tests the same calls
 * against a pick region, and turns mouse positions into points on the construction plane. Points
 * go through tm_ as they arrive, so a later change of tm_ does not move what is already recorded.
 * The two projection methods take world points through camera space to the screen and serve both
 * the pick tests and RasterizeView. Hits are logged in ViewExp, which reports the nearest.
 */
#include "host/viewport.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "host/renderer.h"

namespace {

/// Camera-space depth in front of which a perspective view draws.
constexpr float NEAR_PLANE = 1e-3f;

std::array<Color, UI_COLOR_COUNT> defaultUIColors() {
  std::array<Color, UI_COLOR_COUNT> c{};
  c[UI_COLOR_SELECTION] = Color(1.0f, 1.0f, 1.0f);
  c[UI_COLOR_SUBSELECTION] = Color(1.0f, 0.0f, 0.0f);
  c[UI_COLOR_FREEZE] = Color(0.55f, 0.55f, 0.62f);
  c[UI_COLOR_BACKGROUND] = Color(0.16f, 0.16f, 0.18f);
  c[UI_COLOR_GRID] = Color(0.25f, 0.25f, 0.27f);
  c[UI_COLOR_GRID_AXIS] = Color(0.05f, 0.05f, 0.05f);
  c[UI_COLOR_TEXT] = Color(0.85f, 0.85f, 0.85f);
  c[UI_COLOR_CAMERA] = Color(0.35f, 0.6f, 0.85f);
  c[UI_COLOR_LIGHT] = Color(1.0f, 0.9f, 0.35f);
  c[UI_COLOR_SPACEWARP] = Color(0.6f, 0.75f, 1.0f);
  c[UI_COLOR_GIZMO] = Color(0.5f, 0.8f, 0.6f);
  c[UI_COLOR_HELPER] = Color(0.35f, 0.9f, 0.55f);
  return c;
}

std::array<Color, UI_COLOR_COUNT> uiColors = defaultUIColors();

bool isUIColor(int which) { return which >= 0 && which < UI_COLOR_COUNT; }

float pointSegmentDistance(const Point2& p, const Point2& a, const Point2& b) {
  const Point2 ab = b - a, ap = p - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  // Equal ends would divide by zero; s = 0 then measures the distance to a, which testPoint relies
  // on.
  float s = len2 > 0 ? (ap.x * ab.x + ap.y * ab.y) / len2 : 0;
  // Keeps the nearest point on the segment: from (13, 4) to the segment (0, 0)-(10, 0), s is 1.3,
  // becomes 1, and the distance is 5.
  s = clamp(s, 0.0f, 1.0f);
  const Point2 d = p - (a + ab * s);
  return std::sqrt(d.x * d.x + d.y * d.y);
}

}  // namespace

Color GetUIColor(int which) { return isUIColor(which) ? uiColors[which] : Color(); }

void SetUIColor(int which, const Color& c) {
  if (isUIColor(which)) uiColors[which] = c;
}

Color ColorFromBGR(uint32_t bgr) {
  // The low byte is red: 0x0080FF gives red 1, green about 0.5 and blue 0.
  return Color(float(bgr & 0xFF) / 255.0f, float((bgr >> 8) & 0xFF) / 255.0f,
               float((bgr >> 16) & 0xFF) / 255.0f);
}

bool GraphicsWindow::project(const Point3& world, Point2& screen) const {
  const Point3 c = world * mapping_.worldToCam;
  // The camera looks down its -Z axis, so visible points have negative z. Parallel views have no
  // such limit.
  if (mapping_.projType != PROJ_PARALLEL && c.z > -NEAR_PLANE) return false;
  screen = mapping_.MapToScreen(c);
  return std::isfinite(screen.x) && std::isfinite(screen.y);
}

bool GraphicsWindow::projectSegment(const Point3& a, const Point3& b, Point2& sa,
                                    Point2& sb) const {
  Point3 ca = a * mapping_.worldToCam, cb = b * mapping_.worldToCam;
  if (mapping_.projType != PROJ_PARALLEL) {
    const bool aIn = ca.z <= -NEAR_PLANE, bIn = cb.z <= -NEAR_PLANE;
    if (!aIn && !bIn) return false;
    // Cut the part behind the near plane off.
    if (!aIn || !bIn) {
      // The ends lie on opposite sides of the plane, so the divisor is not zero. With z of -3 and
      // 1, s is 2.999 / 4 and the cut lands at z = -0.001.
      const float s = (-NEAR_PLANE - ca.z) / (cb.z - ca.z);
      const Point3 cut = ca + (cb - ca) * s;
      (aIn ? cb : ca) = cut;
    }
  }
  sa = mapping_.MapToScreen(ca);
  sb = mapping_.MapToScreen(cb);
  return std::isfinite(sa.x) && std::isfinite(sa.y) && std::isfinite(sb.x) && std::isfinite(sb.y);
}

void GraphicsWindow::testSegment(const Point3& a, const Point3& b) {
  Point2 sa, sb;
  if (!projectSegment(a, b, sa, sb)) return;
  // The pixel's centre is tested, and epsilon is a distance in pixels.
  const Point2 p(float(region_.pt.x) + 0.5f, float(region_.pt.y) + 0.5f);
  const float d = pointSegmentDistance(p, sa, sb);
  if (d <= float(region_.epsilon)) {
    hit_ = true;
    hitDistance_ = std::min(hitDistance_, d);
  }
}

void GraphicsWindow::testPoint(const Point3& w) { testSegment(w, w); }

void GraphicsWindow::polyline(int count, const Point3* pts, bool closed) {
  if (count <= 0 || !pts) return;
  std::vector<Point3> world(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) world[size_t(i)] = pts[i] * tm_;
  if (picking()) {
    if (count == 1) testPoint(world[0]);
    for (int i = 0; i + 1 < count; ++i) testSegment(world[size_t(i)], world[size_t(i + 1)]);
    // With two points the closing edge would only retrace the first one; RasterizeView applies the
    // same rule.
    if (closed && count > 2) testSegment(world.back(), world.front());
    return;
  }
  GWPrimitive p;
  p.kind = GWPrimitive::POLYLINE;
  p.points = std::move(world);
  p.closed = closed;
  p.color = colors_[LINE_COLOR];
  record_.push_back(std::move(p));
}

void GraphicsWindow::segment(const Point3& a, const Point3& b) {
  const Point3 pts[2] = {a, b};
  polyline(2, pts, false);
}

void GraphicsWindow::marker(const Point3& p, int kind) {
  const Point3 w = p * tm_;
  if (picking()) {
    testPoint(w);
    return;
  }
  GWPrimitive m;
  m.kind = GWPrimitive::MARKER;
  m.points = {w};
  m.marker = kind;
  m.color = colors_[LINE_COLOR];
  record_.push_back(std::move(m));
}

void GraphicsWindow::text(const Point3& p, const std::string& s) {
  if (picking()) return;  // text is never picked
  GWPrimitive t;
  t.kind = GWPrimitive::TEXT;
  t.points = {p * tm_};
  t.text = s;
  t.color = colors_[TEXT_COLOR];
  record_.push_back(std::move(t));
}

void ViewExp::LogHit(INode* node, float distance, uint32_t info) {
  hits_.push_back({node, distance, info});
}

const HitRecord* ViewExp::ClosestHit() const {
  const HitRecord* best = nullptr;
  // The strict comparison keeps the earliest of equally near hits. The result is null without hits
  // and points into hits_, so logging another hit can invalidate it.
  for (const HitRecord& h : hits_)
    if (!best || h.distance < best->distance) best = &h;
  return best;
}

Point3 ViewExp::GetPointOnCP(const IPoint2& m) const {
  const RenderGlobalContext& gc = mapping();
  Point3 origin, dir;
  CameraRay(gc, float(m.x) + 0.5f, float(m.y) + 0.5f, origin, dir);
  // Into the plane's own space, where the plane is z = 0.
  const Matrix3 camToPlane = gc.camToWorld * Inverse(cplane_);
  const Point3 o = origin * camToPlane;
  const Point3 d = VectorTransform(camToPlane, dir);
  // A ray parallel to the plane never meets it; the plane's origin is returned instead.
  if (std::fabs(d.z) < 1e-12f) return Point3();
  // Solves o.z + s * d.z = 0: o.z = 10 and d.z = -2 give s = 5. A negative s is accepted, so a
  // plane behind the ray's origin still gives a point.
  const float s = -o.z / d.z;
  Point3 p = o + d * s;
  // Clears the rounding left in z. The result stays in the plane's coordinates, not in world
  // space.
  p.z = 0;
  return p;
}

Point3 ViewExp::SnapPoint(const IPoint2& m) const {
  Point3 p = GetPointOnCP(m);
  // A spacing of zero or less turns snapping off. With spacing 10, 14 goes to 10 and 15 to 20.
  if (snapSpacing_ > 0) {
    p.x = std::round(p.x / snapSpacing_) * snapSpacing_;
    p.y = std::round(p.y / snapSpacing_) * snapSpacing_;
  }
  return p;
}
