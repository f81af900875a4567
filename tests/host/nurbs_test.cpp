/*
 * Checks NURBS surfaces from evaluation through tessellation to saving. Points and derivatives are
 * held against known shapes or difference quotients, meshes are judged by area, volume and edge
 * pairing, and the objects that own surfaces are converted, deformed, copied and streamed. The
 * helpers measure a mesh from its vertices and faces alone, so they don't depend on how the
 * tessellator laid them out. Bumpy supplies an uneven rational surface to both the derivative and
 * the stream test. The tests share no state and can run in any order.
 */
#include "host/nurbs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>

#include "host/primitives.h"

namespace {

void ExpectNear(const Point3& a, const Point3& b, float eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The face normal is used unnormalised: its length is twice the triangle's area, hence the factor
// 0.5.
double Area(const Mesh& m) {
  double a = 0;
  for (int f = 0; f < m.getNumFaces(); ++f) a += 0.5 * m.FaceNormal(f).Length();
  return a;
}

// Sums the signed tetrahedra between the origin and each face (% is the dot product, ^ the cross
// product). The sum is a volume only for a closed mesh, and positive only if the faces wind
// outwards, so comparing it with a positive value checks the winding too.
double Volume(const Mesh& m) {
  double v = 0;
  for (const Face& f : m.faces)
    v += double(m.verts[f.v[0]] % (m.verts[f.v[1]] ^ m.verts[f.v[2]])) / 6.0;
  return v;
}

// Counts directed edges: in a closed, consistently wound mesh each edge runs once in each
// direction. Corners are compared by index, so two vertices at the same position still leave a gap
// along a seam. A mesh without faces passes.
bool IsClosedManifold(const Mesh& m) {
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  for (const Face& f : m.faces)
    for (int k = 0; k < 3; ++k) ++edges[{f.v[k], f.v[(k + 1) % 3]}];
  for (const auto& [e, n] : edges) {
    auto back = edges.find({e.second, e.first});
    if (n != 1 || back == edges.end() || back->second != 1) return false;
  }
  return true;
}

// A curved, non-uniform, rational surface for checking derivatives.
std::shared_ptr<NURBSSurface> Bumpy() {
  std::vector<Point3> cvs;
  std::vector<double> w;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i) {
      cvs.emplace_back(float(i), float(j), float((i * 7 + j * 3) % 4) - 1.5f);
      // The weights cycle through 1.0, 1.3 and 1.6; for i = 1, j = 2 the remainder of 5 by 3 is 2,
      // which gives 1.6. Equal weights would cancel out and leave the rational part untested.
      w.push_back(1.0 + 0.3 * ((i + 2 * j) % 3));
    }
  auto s = std::make_shared<NURBSSurface>();
  // A knot vector needs order plus control point count entries: 3 + 5 and 4 + 4, so 8 each way.
  // The uneven inner knots 0.3 and 0.8 make u non-uniform, and v runs from 0 to 2 rather than to
  // 1.
  EXPECT_TRUE(
      s->SetSurface(3, 4, 5, 4, {0, 0, 0, 0.3, 0.8, 1, 1, 1}, {0, 0, 0, 0, 2, 2, 2, 2}, cvs, w));
  return s;
}

TEST(NURBSSurface, PlaneEvaluatesLinearlyWithConstantDerivatives) {
  // The first size runs along v and y, the second along u and x, as the expected point (10u - 5,
  // 4v - 2) shows.
  auto plane = MakeNURBSPlane(4, 10);
  double u0, u1, v0, v1;
  plane->GetParameterRange(u0, u1, v0, v1);
  EXPECT_EQ(u0, 0);
  EXPECT_EQ(u1, 1);
  EXPECT_EQ(v0, 0);
  EXPECT_EQ(v1, 1);
  for (double u : {0.0, 0.3, 1.0})
    for (double v : {0.0, 0.55, 1.0}) {
      Point3 p, du, dv;
      ASSERT_TRUE(plane->Evaluate(u, v, p, &du, &dv));
      ExpectNear(p, Point3(10 * u - 5, 4 * v - 2, 0.0), 1e-5f);
      ExpectNear(du, Point3(10, 0, 0), 1e-4f);
      ExpectNear(dv, Point3(0, 4, 0), 1e-4f);
    }
  Point3 outside;
  plane->Evaluate(2.0, -1.0, outside);  // clamped into the range
  ExpectNear(outside, Point3(5, -2, 0), 1e-5f);
}

TEST(NURBSSurface, SphereIsExactAndFacesOutwards) {
  auto sphere = MakeNURBSSphere(3);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> d(0, 1);
  for (int k = 0; k < 50; ++k) {
    // v keeps 0.02 away from both ends, where the circles of a sphere shrink to poles: du vanishes
    // there and the strict test of the cross product below would fail. The fixed seed repeats the
    // same 50 points in every run.
    const double u = d(rng), v = 0.02 + 0.96 * d(rng);
    Point3 p, du, dv;
    ASSERT_TRUE(sphere->Evaluate(u, v, p, &du, &dv));
    EXPECT_NEAR(p.Length(), 3, 1e-5);
    // The sphere is centred on the origin, so the point itself serves as the outward direction.
    EXPECT_GT((du ^ dv) % p, 0);
  }
}

TEST(NURBSSurface, DerivativesMatchFiniteDifferences) {
  struct Case {
    const char* what;
    std::shared_ptr<NURBSSurface> s;
  };
  const Case cases[] = {{"sphere", MakeNURBSSphere(2)}, {"bumpy rational", Bumpy()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double u0, u1, v0, v1;
    c.s->GetParameterRange(u0, u1, v0, v1);
    for (double fu : {0.1, 0.37, 0.62, 0.9})
      for (double fv : {0.15, 0.5, 0.8}) {
        // The fractions stay inside the range, so a step of h to either side is not clamped; a
        // clamped step would shorten the difference and spoil the quotient.
        const double u = u0 + fu * (u1 - u0), v = v0 + fv * (v1 - v0), h = 1e-5;
        Point3 p, du, dv, a, b;
        c.s->Evaluate(u, v, p, &du, &dv);
        c.s->Evaluate(u + h, v, a);
        c.s->Evaluate(u - h, v, b);
        // Subtracting two nearby float points loses digits, so the tolerance is 2% of the
        // derivative's length, and never less than 0.02.
        ExpectNear(du, (a - b) / float(2 * h), 2e-2f * std::max(1.0f, du.Length()));
        c.s->Evaluate(u, v + h, a);
        c.s->Evaluate(u, v - h, b);
        ExpectNear(dv, (a - b) / float(2 * h), 2e-2f * std::max(1.0f, dv.Length()));
      }
  }
}

TEST(NURBSSurface, RefusesInconsistentData) {
  // The valid form is a 2 by 2 grid of order 2 with four knots each way. The refused calls depart
  // from it in one respect at a time; the order 1 call has three knots in u, the right count for
  // that order, so the order itself is what fails.
  const std::vector<Point3> cvs(4);
  NURBSSurface s;
  EXPECT_FALSE(s.SetSurface(2, 2, 2, 2, {0, 0, 1}, {0, 0, 1, 1}, cvs));     // too few knots
  EXPECT_FALSE(s.SetSurface(2, 2, 2, 2, {0, 1, 0, 1}, {0, 0, 1, 1}, cvs));  // decreasing
  EXPECT_FALSE(s.SetSurface(2, 2, 2, 2, {0, 0, 0, 0}, {0, 0, 1, 1}, cvs));  // empty range
  EXPECT_FALSE(
      s.SetSurface(2, 2, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, cvs, {1, 1, 0, 1}));  // zero weight
  EXPECT_FALSE(s.SetSurface(1, 2, 2, 2, {0, 0, 1}, {0, 0, 1, 1}, cvs));          // order 1
  EXPECT_FALSE(s.IsValid());
  Point3 p;
  EXPECT_FALSE(s.Evaluate(0.5, 0.5, p));
  // Refusals don't spoil the object: the same surface accepts good data afterwards.
  EXPECT_TRUE(s.SetSurface(2, 2, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, cvs));
}

TEST(NURBSTessellation, AreasAndClosedSphere) {
  Mesh plane;
  MakeNURBSPlane(4, 10)->Tessellate(plane, 5);
  EXPECT_EQ(plane.getNumFaces(), 5 * 5 * 2);
  EXPECT_NEAR(Area(plane), 40, 1e-4);
  ASSERT_TRUE(plane.HasTVFaces());

  Mesh sphere;
  MakeNURBSSphere(2)->Tessellate(sphere, 16);
  // Flat triangles only approximate a sphere, so the area may be off by 0.5% and the volume by 1%.
  EXPECT_NEAR(Area(sphere), 4 * M_PI * 4, 4 * M_PI * 4 * 5e-3);
  EXPECT_NEAR(Volume(sphere), 4.0 / 3 * M_PI * 8, 4.0 / 3 * M_PI * 8 * 1e-2);
  EXPECT_TRUE(IsClosedManifold(sphere));  // the seam and the poles share their vertices
}

TEST(NURBSSet, TessellationCarriesEachSurfacesMaterialId) {
  NURBSSurfaceObject obj;
  NURBSSet& set = obj.GetNURBSSet();
  auto a = MakeNURBSPlane(1, 1), b = MakeNURBSSphere(1);
  a->MatID(3);
  b->MatID(7);
  set.AppendObject(a);
  set.AppendObject(std::make_shared<NURBSPoint>(Point3(9, 9, 9)));  // not a surface: no faces
  set.AppendObject(b);
  obj.SetTessSteps(2);

  std::unique_ptr<Object> tri(obj.ConvertToType(0, triObjectClassID));
  ASSERT_NE(tri, nullptr);
  const Mesh& m = static_cast<TriObject*>(tri.get())->mesh;
  std::map<int, int> perID;
  // The material id sits in the upper 16 bits of a face's flags. Two steps give the plane 2 × 2
  // quads, so 8 faces with id 3.
  for (const Face& f : m.faces) ++perID[f.flags >> 16];
  ASSERT_EQ(perID.size(), 2u);
  EXPECT_EQ(perID[3], 2 * 2 * 2);
  EXPECT_GT(perID[7], 0);

  // A set fetched from the object shares its entries: a new id shows in the next mesh.
  NURBSSet fetched;
  ASSERT_TRUE(GetNURBSSet(&obj, 0, fetched));
  ASSERT_EQ(fetched.GetNumObjects(), 3);
  EXPECT_EQ(fetched.GetNURBSObject(1)->GetType(), kNPoint);
  EXPECT_TRUE(IsNURBSSurfaceType(fetched.GetNURBSObject(2)->GetType()));
  static_cast<NURBSSurface*>(fetched.GetNURBSObject(0))->MatID(11);
  std::unique_ptr<Object> tri2(obj.ConvertToType(0, triObjectClassID));
  // The surface appended first also comes first in the mesh, so face 0 belongs to the plane.
  EXPECT_EQ(static_cast<TriObject*>(tri2.get())->mesh.faces[0].getMatID(), 11);

  BoxObject box;
  EXPECT_FALSE(GetNURBSSet(&box, 0, fetched));
  // A failed fetch empties the set, which still held three entries from the call above.
  EXPECT_EQ(fetched.GetNumObjects(), 0);
}

TEST(NURBSSurfaceObject, DeformsOverCVsAndCopiesDeeply) {
  NURBSSurfaceObject obj;
  obj.GetNURBSSet().AppendObject(MakeNURBSPlane(2, 2));
  EXPECT_EQ(obj.ClassID(), NURBS_SURFACE_CLASS_ID);
  EXPECT_EQ(obj.SuperClassID(), GEOMOBJECT_CLASS_ID);
  // The surface object is deformable itself, so the conversion returns the same object and there
  // is nothing to delete.
  EXPECT_EQ(obj.ConvertToType(0, defObjectClassID), &obj);
  ASSERT_EQ(obj.NumPoints(), 16);
  std::unique_ptr<Object> copy(obj.ShallowCopy(ALL_CHANNELS));
  // The deformable points are the plane's 4 × 4 control points. Shifting them all by the same
  // vector shifts the whole surface by it, so the centre must land at z = 5 while the earlier copy
  // keeps z = 0.
  for (int i = 0; i < 16; ++i) obj.SetPoint(i, obj.GetPoint(i) + Point3(0, 0, 5));
  Point3 p;
  static_cast<NURBSSurface*>(obj.GetNURBSSet().GetNURBSObject(0))->Evaluate(0.5, 0.5, p);
  ExpectNear(p, Point3(0, 0, 5), 1e-5f);
  EXPECT_EQ(copy->GetPoint(0).z, 0);
}

TEST(NURBSSurfaceObject, StreamRoundTrip) {
  NURBSSurfaceObject obj;
  auto s = Bumpy();
  s->MatID(5);
  s->SetName("lid");
  obj.GetNURBSSet().AppendObject(s);
  obj.GetNURBSSet().AppendObject(std::make_shared<NURBSPoint>(Point3(1, 2, 3)));
  obj.SetTessSteps(3);
  ISave save;
  // Save writes into a chunk that the caller has opened, and Load reads from one, so both sides
  // open it by hand.
  save.BeginChunk(1);
  obj.Save(&save);
  save.EndChunk();

  NURBSSurfaceObject back;
  ILoad load(save.Bytes());
  ASSERT_EQ(load.OpenChunk(), IO_OK);
  ASSERT_EQ(back.Load(&load), IO_OK);
  EXPECT_EQ(back.GetTessSteps(), 3);
  ASSERT_EQ(back.GetNURBSSet().GetNumObjects(), 2);
  auto* b = static_cast<NURBSSurface*>(back.GetNURBSSet().GetNURBSObject(0));
  EXPECT_EQ(b->MatID(), 5);
  EXPECT_EQ(b->GetName(), "lid");
  Point3 p, q;
  s->Evaluate(0.4, 1.3, p);
  b->Evaluate(0.4, 1.3, q);
  // Exact equality, without a tolerance: knots, weights and control points must come back
  // unrounded.
  EXPECT_EQ(p, q);
  EXPECT_EQ(static_cast<NURBSPoint*>(back.GetNURBSSet().GetNURBSObject(1))->pos, Point3(1, 2, 3));
}

}  // namespace
