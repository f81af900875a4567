#include "render/RayCapsule.h"

#include <algorithm>

namespace {
struct Vec {
  double x, y, z;
};
Vec vec(const Point3& p) { return {p.x, p.y, p.z}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

CapsuleProbe::CapsuleProbe(const Point3& origin, const Point3& dir)
    : ox(origin.x), oy(origin.y), oz(origin.z), dx(dir.x), dy(dir.y), dz(dir.z) {
  lengthSq = dx * dx + dy * dy + dz * dz;
  invLengthSq = lengthSq > 0 ? 1 / lengthSq : 0;
}

bool CapsuleProbe::meets(const FlameSegment& s) const {
  const Vec d1{dx, dy, dz}, d2 = vec(s.d);
  const Vec r{ox - double(s.p0.x), oy - double(s.p0.y), oz - double(s.p0.z)};

  // Quick rejection by the sphere around the whole capsule.
  {
    const Vec w{0.5 * d2.x - r.x, 0.5 * d2.y - r.y, 0.5 * d2.z - r.z};  // centre - origin
    const double t = clamp01(dot(w, d1) * invLengthSq);
    const Vec q{w.x - d1.x * t, w.y - d1.y * t, w.z - d1.z * t};
    // (L/2 + r)² ≤ L²/2 + 2r², with room for rounding.
    const double reachSq = (0.5 * double(s.lengthSq) + 2 * double(s.radiusSq)) * 1.0001 + 1e-12;
    if (dot(q, q) > reachSq) return false;
  }

  // Closest points of the two pieces, in double so that nearly parallel
  // pieces still give a stable answer.
  const double a = lengthSq, e = dot(d2, d2), f = dot(d2, r);
  double t = 0, u = 0;  // along the ray, along the segment
  if (a <= 0 && e <= 0) {
    // Both are points.
  } else if (a <= 0) {
    u = clamp01(f / e);
  } else {
    const double c = dot(d1, r);
    if (e <= 0) {
      t = clamp01(-c / a);
    } else {
      const double b = dot(d1, d2);
      const double denom = a * e - b * b;
      t = denom > 0 ? clamp01((b * f - c * e) / denom) : 0;
      u = (b * t + f) / e;
      if (u < 0) {
        u = 0;
        t = clamp01(-c / a);
      } else if (u > 1) {
        u = 1;
        t = clamp01((b - c) / a);
      }
    }
  }
  const Vec q{r.x + d1.x * t - d2.x * u, r.y + d1.y * t - d2.y * u, r.z + d1.z * t - d2.z * u};
  return dot(q, q) <= double(s.radiusSq);
}

bool rayMeetsCapsule(const Point3& origin, const Point3& dir, const FlameSegment& s) {
  return CapsuleProbe(origin, dir).meets(s);
}
