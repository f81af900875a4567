/*
 * Builds the meshes of a plane, box, sphere, cylinder, torus and cone from their parameters at a
 * given time. Each BuildMesh reads and bounds its parameters, and all but the cone then ask the
 * memory budget for the expected triangles. The surface is described as grids: callbacks give
 * AddGrid the position and UV of point (i, j), and AddDisc closes open ends. Finish must come
 * last, once the parts are in, to weld them and turn the faces of a mirrored shape.
 */
#include "host/primitives.h"

#include <cmath>
#include <vector>

#include "host/memory_budget.h"
#include "mesh_build.h"

using meshbuild::AddGrid;
using meshbuild::Grid;
using meshbuild::Ring;

namespace {

constexpr int kMaxCount = 1000;  // segments, sides: beyond this a mesh is no longer useful

// The lower bound also keeps the divisions by n in Steps and GridUV away from zero.
int Count(int v, int lo) { return clamp(v, lo, kMaxCount); }

// What a built triangle costs by the time it is rendered: the mesh, its
// welding, its normals and the ray-tracing structure (about 250 bytes,
// measured on a box of 12 million triangles).
constexpr uint64_t kBytesPerFace = 256;

// Asks the memory budget for a mesh of about `faces` triangles; `what` names
// the values that size it. A refused mesh is built empty and the refusal
// waits for the command.
bool AdmitFaces(uint64_t faces, const std::string& what) {
  return GetMemoryBudget()->Admit(SaturatingMul(faces, kBytesPerFace), what);
}

std::string CountText(const char* name, int n) { return "'" + std::string(name) + "' " + std::to_string(n); }

// n + 1 evenly spaced values from a to a + span; the ends are exact.
std::vector<float> Steps(float a, float span, int n) {
  // i / n is worked out first and is exactly 1 at i = n, hence the exact end. Steps(-50, 100, 4)
  // gives -50, -25, 0, 25, 50.
  std::vector<float> v(n + 1);
  for (int i = 0; i <= n; ++i) v[i] = a + span * (float(i) / float(n));
  return v;
}

UVVert GridUV(int i, int j, int nu, int nv) { return UVVert(float(i) / nu, float(j) / nv, 0.0f); }

// A disc at height z facing +Z (or -Z when `down`); its rim is rim(k) for ring index k.
void AddDisc(Mesh& mesh, int n, float z, bool down, float radius, uint32_t smGroup, MtlID mat,
             const std::function<Point3(int)>& rim) {
  // One row of n cells around: row 0 is the rim and row 1 collapses to the centre, marked as a
  // pole.
  Grid g;
  g.nu = n;
  g.nv = 1;
  g.wrapU = true;
  g.pole1 = true;
  g.smGroup = smGroup;
  g.matID = mat;
  // A disc facing down walks the rim backwards, which turns its faces over: for n = 4, i = 0 to 4
  // gives 0, 3, 2, 1, 0.
  auto ringIndex = [&](int i) { return down ? (n - i % n) % n : i % n; };
  AddGrid(
      mesh, g, [&](int i, int j) { return j == 0 ? rim(ringIndex(i)) : Point3(0.0f, 0.0f, z); },
      [&](int i, int j) {
        // The centre maps to the middle of the texture. A zero radius does too, as the division
        // below would give NaN.
        if (j == 1 || radius == 0) return UVVert(0.5f, 0.5f, 0.0f);
        Point3 p = rim(ringIndex(i));
        return UVVert(0.5f + 0.5f * p.x / radius, 0.5f + 0.5f * p.y / radius, 0.0f);
      });
}

// A shape with an odd number of negative dimensions is a mirror image, whose faces would point the
// wrong way until flipped.
void Finish(Mesh& mesh, bool mirrored) {
  meshbuild::WeldVertices(mesh);
  if (mirrored) meshbuild::FlipFaces(mesh);
}

// The integer limits here and in the tables below repeat the bounds BuildMesh passes to Count, so
// change both together.
const ParamSpec kPlaneParams[] = {
    {"length", TYPE_FLOAT, 100.0f},
    {"width", TYPE_FLOAT, 100.0f},
    {"segments", TYPE_INT, 4.0f, true, 1, kMaxCount},
};
const ParamSpec kBoxParams[] = {
    {"length", TYPE_FLOAT, 50.0f},
    {"width", TYPE_FLOAT, 50.0f},
    {"height", TYPE_FLOAT, 50.0f},
    {"segments", TYPE_INT, 1.0f, true, 1, kMaxCount},
};
const ParamSpec kSphereParams[] = {
    {"radius", TYPE_FLOAT, 25.0f},
    {"segments", TYPE_INT, 32.0f, true, 4, kMaxCount},
    {"hemisphere", TYPE_FLOAT, 0.0f, true, 0, 0.99},
};
const ParamSpec kCylinderParams[] = {
    {"radius", TYPE_FLOAT, 15.0f},   {"height", TYPE_FLOAT, 50.0f},
    {"sides", TYPE_INT, 24.0f, true, 3, kMaxCount},
    {"height segments", TYPE_INT, 1.0f, true, 1, kMaxCount},
    {"cap", TYPE_BOOL, 1.0f, false},
};
const ParamSpec kTorusParams[] = {
    {"radius1", TYPE_FLOAT, 40.0f},
    {"radius2", TYPE_FLOAT, 10.0f},
    {"segments", TYPE_INT, 24.0f, true, 3, kMaxCount},
    {"sides", TYPE_INT, 12.0f, true, 3, kMaxCount},
};
const ParamSpec kConeParams[] = {
    {"radius1", TYPE_FLOAT, 20.0f},
    {"radius2", TYPE_FLOAT, 0.0f},
    {"height", TYPE_FLOAT, 50.0f},
    {"sides", TYPE_INT, 24.0f, true, 3, kMaxCount},
};

}  // namespace

PlaneObject::PlaneObject() : SimpleObject(kPlaneParams) {}

void PlaneObject::BuildMesh(TimeValue t, Mesh& mesh, Interval& valid) {
  const float length = FloatParam(LENGTH, t, valid), width = FloatParam(WIDTH, t, valid);
  const int n = Count(IntParam(SEGMENTS, t, valid), 1);
  if (!AdmitFaces(2 * uint64_t(n) * n, CountText("segments", n) + " of a plane")) return;
  const std::vector<float> xs = Steps(-width / 2, width, n), ys = Steps(-length / 2, length, n);
  Grid g;
  g.nu = g.nv = n;
  AddGrid(
      mesh, g, [&](int i, int j) { return Point3(xs[i], ys[j], 0.0f); },
      [&](int i, int j) { return GridUV(i, j, n, n); });
  // One negative dimension mirrors the plane; two cancel out to a half turn, so the sign of the
  // product decides.
  Finish(mesh, length * width < 0);
}

BoxObject::BoxObject() : SimpleObject(kBoxParams) {}

void BoxObject::BuildMesh(TimeValue t, Mesh& mesh, Interval& valid) {
  const float length = FloatParam(LENGTH, t, valid), width = FloatParam(WIDTH, t, valid);
  const float height = FloatParam(HEIGHT, t, valid);
  const int n = Count(IntParam(SEGMENTS, t, valid), 1);
  if (!AdmitFaces(12 * uint64_t(n) * n, CountText("segments", n) + " of a box")) return;
  // The six sides take their coordinates from these shared lists, so points along a common edge
  // are identical and can be welded.
  const std::vector<float> xs = Steps(-width / 2, width, n), ys = Steps(-length / 2, length, n);
  const std::vector<float> zs = Steps(0.0f, height, n);
  // Three functions turn grid (i, j) into indices for xs, ys and zs. The bottom uses n - j for y,
  // so that X × -Y points down.
  struct Side {
    int (*x)(int i, int j, int n);
    int (*y)(int i, int j, int n);
    int (*z)(int i, int j, int n);
  };
  // Grid (i, j) of each side to lattice indices, with dPos/di × dPos/dj outward:
  // top, bottom, front (-Y), back (+Y), right (+X), left (-X).
  static const Side sides[6] = {
      {[](int i, int, int) { return i; }, [](int, int j, int) { return j; },
       [](int, int, int n) { return n; }},
      {[](int i, int, int) { return i; }, [](int, int j, int n) { return n - j; },
       [](int, int, int) { return 0; }},
      {[](int i, int, int) { return i; }, [](int, int, int) { return 0; },
       [](int, int j, int) { return j; }},
      {[](int i, int, int n) { return n - i; }, [](int, int, int n) { return n; },
       [](int, int j, int) { return j; }},
      {[](int, int, int n) { return n; }, [](int i, int, int) { return i; },
       [](int, int j, int) { return j; }},
      {[](int, int, int) { return 0; }, [](int i, int, int n) { return n - i; },
       [](int, int j, int) { return j; }},
  };
  for (int s = 0; s < 6; ++s) {
    const Side& side = sides[s];
    Grid g;
    g.nu = g.nv = n;
    g.smGroup = 1u << s;
    g.matID = MtlID(s);
    AddGrid(
        mesh, g,
        [&](int i, int j) {
          return Point3(xs[side.x(i, j, n)], ys[side.y(i, j, n)], zs[side.z(i, j, n)]);
        },
        [&](int i, int j) { return GridUV(i, j, n, n); });
  }
  Finish(mesh, length * width * height < 0);
}

SphereObject::SphereObject() : SimpleObject(kSphereParams) {}

void SphereObject::BuildMesh(TimeValue t, Mesh& mesh, Interval& valid) {
  const float r = std::fabs(FloatParam(RADIUS, t, valid));
  const int n = Count(IntParam(SEGMENTS, t, valid), 4);
  const float hemi = clamp(FloatParam(HEMISPHERE, t, valid), 0.0f, 0.99f);
  // hemi is the share of the height cut off from below. The cut lies at r * (2 * hemi - 1): radius
  // 25 and hemi 0.25 put it at -12.5.
  const double phiMin = std::asin(2.0 * hemi - 1.0);  // -π/2 for the whole sphere
  const double span = M_PI / 2 - phiMin;
  // Rows shrink with the latitude span to keep their angular height about equal: 32 segments give
  // 16 rows for the whole sphere and 8 at hemi 0.5. A small span can round to 0, hence the max.
  const int rows = std::max(1, int(std::lround(n / 2.0 * span / M_PI)));
  if (!AdmitFaces(2 * uint64_t(n) * (rows + 1), CountText("segments", n) + " of a sphere")) return;
  const Ring ring(n);
  // Latitude of row j; the top row is the pole itself.
  auto phi = [&](int j) { return j == rows ? M_PI / 2 : phiMin + span * j / rows; };
  auto point = [&](int k, int j) {
    // Poles are returned exactly, because cos(π/2) in floating point is not quite 0 and the points
    // of a pole row would differ with k.
    if (j == rows) return Point3(0.0f, 0.0f, r);
    if (j == 0 && hemi == 0) return Point3(0.0f, 0.0f, -r);
    const float cp = float(std::cos(phi(j))), sp = float(std::sin(phi(j)));
    return Point3(r * cp * ring.Cos(k), r * cp * ring.Sin(k), r * sp);
  };
  Grid g;
  g.nu = n;
  g.nv = rows;
  g.wrapU = true;
  g.pole0 = hemi == 0;
  g.pole1 = true;
  AddGrid(mesh, g, point, [&](int i, int j) { return GridUV(i, j, n, rows); });
  if (hemi > 0) {
    // Row 0 lies at one height, so k = 0 serves for zCut. The disc's rim uses the same point(k, 0)
    // as the shell, so the two coincide for the weld.
    const float zCut = point(0, 0).z;
    const float rCut = r * float(std::cos(phiMin));
    AddDisc(mesh, n, zCut, true, rCut, 2, 0, [&](int k) { return point(k, 0); });
  }
  Finish(mesh, false);
}

CylinderObject::CylinderObject() : SimpleObject(kCylinderParams) {}

void CylinderObject::BuildMesh(TimeValue t, Mesh& mesh, Interval& valid) {
  // The radius loses its sign, while the height keeps it: a negative one builds downward from z =
  // 0 and Finish turns the faces.
  const float r = std::fabs(FloatParam(RADIUS, t, valid)), h = FloatParam(HEIGHT, t, valid);
  const int n = Count(IntParam(SIDES, t, valid), 3);
  const int hs = Count(IntParam(HEIGHT_SEGMENTS, t, valid), 1);
  const bool cap = IntParam(CAP, t, valid) != 0;
  // hs rows of 2n triangles for the side plus n for each cap; the caps are counted even when cap
  // is off.
  if (!AdmitFaces(2 * uint64_t(n) * (hs + 1),
                  CountText("sides", n) + " and " + CountText("height segments", hs) + " of a cylinder"))
    return;
  const Ring ring(n);
  const std::vector<float> zs = Steps(0.0f, h, hs);
  auto point = [&](int k, int j) { return Point3(r * ring.Cos(k), r * ring.Sin(k), zs[j]); };
  Grid g;
  g.nu = n;
  g.nv = hs;
  g.wrapU = true;
  // Material 2 is the side; the caps below take 0 at z = 0 and 1 at z = h.
  g.matID = 2;
  AddGrid(mesh, g, point, [&](int i, int j) { return GridUV(i, j, n, hs); });
  if (cap) {
    AddDisc(mesh, n, 0.0f, true, r, 2, 0, [&](int k) { return point(k, 0); });
    AddDisc(mesh, n, h, false, r, 4, 1, [&](int k) { return point(k, hs); });
  }
  Finish(mesh, h < 0);
}

TorusObject::TorusObject() : SimpleObject(kTorusParams) {}

void TorusObject::BuildMesh(TimeValue t, Mesh& mesh, Interval& valid) {
  const float big = FloatParam(RADIUS1, t, valid), small = std::fabs(FloatParam(RADIUS2, t, valid));
  const int n = Count(IntParam(SEGMENTS, t, valid), 3), m = Count(IntParam(SIDES, t, valid), 3);
  if (!AdmitFaces(2 * uint64_t(n) * m, CountText("segments", n) + " and " + CountText("sides", m) + " of a torus"))
    return;
  const Ring around(n), tube(m);
  Grid g;
  g.nu = n;
  g.nv = m;
  g.wrapU = g.wrapV = true;
  AddGrid(
      mesh, g,
      [&](int i, int j) {
        // d is the distance from the Z axis: radii 40 and 10 give 50 where tube.Cos is 1 and 30
        // where it is -1.
        const float d = big + small * tube.Cos(j);
        return Point3(d * around.Cos(i), d * around.Sin(i), small * tube.Sin(j));
      },
      [&](int i, int j) { return GridUV(i, j, n, m); });
  Finish(mesh, false);
}

ConeObject::ConeObject() : SimpleObject(kConeParams) {}

void ConeObject::BuildMesh(TimeValue t, Mesh& mesh, Interval& valid) {
  const float r1 = std::fabs(FloatParam(RADIUS1, t, valid)),
              r2 = std::fabs(FloatParam(RADIUS2, t, valid));
  const float h = FloatParam(HEIGHT, t, valid);
  const int n = Count(IntParam(SIDES, t, valid), 3);
  if (r1 == 0 && r2 == 0) return;  // a line has no surface
  const Ring ring(n);
  auto point = [&](int k, int j) {
    const float r = j == 0 ? r1 : r2;
    return Point3(r * ring.Cos(k), r * ring.Sin(k), j == 0 ? 0.0f : h);
  };
  Grid g;
  g.nu = n;
  g.nv = 1;
  g.wrapU = true;
  // An end of radius 0 is a single point: it is marked as a pole here and gets no disc below.
  g.pole0 = r1 == 0;
  g.pole1 = r2 == 0;
  g.matID = 2;
  AddGrid(mesh, g, point, [&](int i, int j) { return GridUV(i, j, n, 1); });
  if (r1 > 0) AddDisc(mesh, n, 0.0f, true, r1, 2, 0, [&](int k) { return point(k, 0); });
  if (r2 > 0) AddDisc(mesh, n, h, false, r2, 4, 1, [&](int k) { return point(k, 1); });
  Finish(mesh, h < 0);
}
