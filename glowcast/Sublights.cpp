/*
 * Gathers light positions, then gives each one a sphere of short rays. Positions come from the
 * points of living flames, from a ring around the light, or from both, and the sample total is
 * checked against the cap before rays are stored. A refused build returns no points, only the
 * total it wanted.
 */
#include "Sublights.h"

#include <cmath>

#include "host/atmospheric.h"
#include "shared/FireBuild.h"

namespace {

// The samples of a sublight: rows of polar angle, segments of azimuth.
void addSamples(const LightParamCache& p, LightPoint& light) {
  const int rows = p.rows > 0 ? p.rows : 0, segs = p.segs > 0 ? p.segs : 0;
  light.samples.reserve(size_t(rows) * size_t(segs));
  for (int i = 0; i < rows; ++i) {
    // Dividing by rows + 1 keeps rays off both poles, where all segments would coincide: 3 rows
    // give 45, 90 and 135 degrees.
    const float theta = float(i + 1) * PI / float(rows + 1);
    for (int k = 0; k < segs; ++k) {
      const float phi = PI / 2 + float(k) * 2 * PI / float(segs);
      LightSample s;
      s.vector = Point3(std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta)) *
                     p.traceRadius +
                 Point3(0.0f, 0.0f, p.shift);
      // Measured after the shift, so it generally differs from traceRadius.
      s.length = s.vector.Length();
      light.samples.push_back(s);
    }
  }
}

// Returns 64 bits so that rows times segs is not multiplied as int.
long long positive(int v) { return v > 0 ? v : 0; }
}  // namespace

bool isFire(Atmospheric* a) {
  return a && a->ClassID() == FIRE_EFFECT_CLASS_ID && a->GetInterface(FIRE_BUILD_INTERFACE);
}

SublightBuild buildSublights(const LightParamCache& p, const std::vector<Atmospheric*>& atmospheres,
                             TimeValue t, const Point3& centre) {
  SublightBuild out;
  const long long perLight = positive(p.rows) * positive(p.segs);
  const long long nthFlame = p.nthFlame > 0 ? p.nthFlame : 1, nthPoint = p.nthPoint > 0 ? p.nthPoint : 1;
  std::vector<Point3> places;
  bool anyEntry = false, nonFire = false, stopped = false;
  for (size_t e = atmospheres.size(); e-- > 0 && !stopped;) {
    Atmospheric* a = atmospheres[e];
    if (!a) continue;
    anyEntry = true;
    if (!isFire(a)) {
      nonFire = true;
      continue;
    }
    Interval valid = FOREVER;
    // Must run before the build is read; the narrowed interval is not used afterwards.
    a->Update(t, valid);
    auto* build = static_cast<IFireBuild*>(a->GetInterface(FIRE_BUILD_INTERFACE));
    for (int i = 0; i < build->flameCount() && !stopped; ++i) {
      const FlameRecord* f = build->flame(i);
      // A dead flame never had its points grown: they hold nothing to light from.
      if (!f || f->dead || !f->points || f->serial % nthFlame != 0) continue;
      for (int j = 0; j < f->pointCount; ++j) {
        // Counting from the serial staggers the choice between flames: with nthPoint 3, serial 4
        // keeps points 2, 5, 8 and serial 5 keeps 1, 4, 7.
        if ((int64_t(f->serial) + j) % nthPoint != 0) continue;
        places.push_back(f->points[j]);
        if (p.useLimit && (long long)places.size() >= p.limit) {
          stopped = true;
          break;
        }
      }
    }
  }
  // An empty list, or an effect that is no fire, asks for the ring.
  if ((!anyEntry || nonFire) && !stopped) {
    // Places already taken from flames stay, and the ring is added to them.
    out.ring = true;
    const long long n = positive(p.lights);
    // The second test matters when perLight is 0, since the product is then 0 for any n.
    if (n * perLight > MAX_SUBLIGHT_SAMPLES || n > MAX_SUBLIGHT_SAMPLES) {
      out.refused = true;
      out.wantedSamples = n * perLight;
      return out;
    }
    for (long long k = 0; k < n; ++k) {
      const float angle = 2 * PI * float(k) / float(n);
      places.push_back(n == 1 ? centre
                              : centre + Point3(p.radius * std::cos(angle), p.radius * std::sin(angle), 0.0f));
    }
  }
  if ((long long)places.size() * perLight > MAX_SUBLIGHT_SAMPLES) {
    out.refused = true;
    out.wantedSamples = (long long)places.size() * perLight;
    return out;
  }
  out.points.resize(places.size());
  for (size_t k = 0; k < places.size(); ++k) {
    out.points[k].position = places[k];
    addSamples(p, out.points[k]);
  }
  return out;
}
