#include "ViewportViews.h"

#include <algorithm>
#include <cmath>

namespace {

/// Of the image, the share the framed box takes at most.
constexpr float FILL = 0.85f;
/// The field of view of the perspective view, in degrees.
constexpr float PERSPECTIVE_FOV = 45.0f;
/// The extent a box without size is shown with.
constexpr float MIN_EXTENT = 100.0f;

// Camera axes as world directions (rows: camera X, Y, Z) and where it is.
Matrix3 CameraTM(const Point3& x, const Point3& y, const Point3& z, const Point3& at) {
  return Matrix3(x, y, z, at);
}

}  // namespace

const std::vector<std::string>& NamedViews() {
  static const std::vector<std::string> names = {"front", "top", "left", "perspective"};
  return names;
}

bool IsNamedView(const std::string& name) {
  const auto& n = NamedViews();
  return std::find(n.begin(), n.end(), name) != n.end();
}

RenderGlobalContext NamedViewMapping(const std::string& name, const Box3& box, int width, int height) {
  Box3 b = box;
  if (b.IsEmpty()) b = Box3(Point3(), Point3());
  Point3 centre = b.Center(), size = b.Width();
  const float biggest = std::max({size.x, size.y, size.z});
  if (!(biggest > 1e-3f) || !std::isfinite(biggest)) size = Point3(MIN_EXTENT, MIN_EXTENT, MIN_EXTENT);
  if (!std::isfinite(centre.x + centre.y + centre.z)) centre = Point3();

  RenderGlobalContext gc;
  gc.devWidth = width;
  gc.devHeight = height;
  gc.xc = 0.5f * float(width);
  gc.yc = 0.5f * float(height);
  const float w = float(width), h = float(height);
  // Orthographic: the box's extent across and up the screen fits the image.
  auto ortho = [&](const Point3& x, const Point3& y, const Point3& z, float across, float up, float depth) {
    gc.projType = PROJ_PARALLEL;
    const float scale = FILL * std::min(w / std::max(across, 1e-3f), h / std::max(up, 1e-3f));
    gc.xscale = scale;
    gc.yscale = -scale;
    gc.camToWorld = CameraTM(x, y, z, centre + z * depth);
  };
  const float far = 2.0f * (size.x + size.y + size.z) + MIN_EXTENT;
  if (name == "top") {
    ortho(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), size.x, size.y, far);
  } else if (name == "front") {
    ortho(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), size.x, size.z, far);
  } else if (name == "left") {
    ortho(Point3(0, -1, 0), Point3(0, 0, 1), Point3(-1, 0, 0), size.y, size.z, far);
  } else {
    // From the front right, above, far enough for the box's sphere to fit.
    const Point3 back = Normalize(Point3(1.0f, -1.6f, 0.9f));
    const Point3 right = Normalize(CrossProd(Point3(0, 0, 1), back));
    const Point3 up = CrossProd(back, right);
    const float radius = 0.5f * size.Length();
    const float half = 0.5f * DegToRad(PERSPECTIVE_FOV);
    const float aspect = std::min(1.0f, h / std::max(w, 1.0f));
    const float distance = radius / std::sin(std::atan(std::tan(half) * aspect)) / FILL;
    gc.projType = PROJ_PERSPECTIVE;
    gc.xscale = -0.5f * w / std::tan(half);
    gc.yscale = -gc.xscale;
    gc.camToWorld = CameraTM(right, up, back, centre + back * distance);
  }
  gc.worldToCam = Inverse(gc.camToWorld);
  return gc;
}
