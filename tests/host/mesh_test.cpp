/*
 * Checks triangle meshes, from ray queries and the stream format up to the parametric primitives
 * that generate them. Small helpers build flat squares with known coordinates and sum area and
 * signed volume over the faces, so a generated mesh can be held against the formulas for its
 * shape, and its winding against the sign of the volume. Primitive tests set parameters, ask for
 * the mesh at a time and inspect it; the last one also lowers a shared memory limit and puts it
 * back.
 */
#include "host/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "host/class_directory.h"
#include "host/memory_budget.h"
#include "host/primitives.h"

namespace {

void ExpectNear(const Point3& a, const Point3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A square of two faces in the plane z = height, facing +Z.
void AddSquare(Mesh& m, float height, float half = 1) {
  // Faces index the shared vertex list, so the numbers start at its present size: a second square
  // uses 4 to 7. Both faces run counter-clockwise seen from +Z, which points their normals that
  // way, and share the diagonal from the first vertex to the third.
  const uint32_t b = uint32_t(m.verts.size());
  m.verts.push_back({-half, -half, height});
  m.verts.push_back({half, -half, height});
  m.verts.push_back({half, half, height});
  m.verts.push_back({-half, half, height});
  Face f0, f1;
  f0.setVerts(b, b + 1, b + 2);
  f1.setVerts(b, b + 2, b + 3);
  m.faces.push_back(f0);
  m.faces.push_back(f1);
}

// The face normal isn't normalised; its length is twice the triangle's area. Each face of a square
// with half = 1 gives 0.5 * 4 = 2, together 4.
double Area(const Mesh& m) {
  double a = 0;
  for (int f = 0; f < m.getNumFaces(); ++f) a += 0.5 * m.FaceNormal(f).Length();
  return a;
}

// Signed volume: positive when the faces of a closed mesh face outwards.
double Volume(const Mesh& m) {
  // Each face and the origin span a tetrahedron of signed volume a . (b x c) / 6; for a closed
  // mesh the parts outside it cancel, wherever the origin lies. For an open mesh the sum depends
  // on the origin and means nothing.
  double v = 0;
  for (const Face& f : m.faces) {
    const Point3 &a = m.verts[f.v[0]], &b = m.verts[f.v[1]], &c = m.verts[f.v[2]];
    v += double(a % (b ^ c)) / 6.0;
  }
  return v;
}

// Every directed edge has exactly one partner running the other way: the mesh
// is closed, and its faces are wound consistently.
bool IsClosedManifold(const Mesh& m) {
  // Edges are keyed by vertex index, not position, so doubled vertices along a seam leave the mesh
  // open. At a hole the partner edge is missing, and a face flipped against its neighbours or
  // stored twice raises a count above 1.
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  for (const Face& f : m.faces)
    for (int k = 0; k < 3; ++k) ++edges[{f.v[k], f.v[(k + 1) % 3]}];
  for (const auto& [e, n] : edges) {
    auto back = edges.find({e.second, e.first});
    if (n != 1 || back == edges.end() || back->second != 1) return false;
  }
  return true;
}

TEST(MeshRay, HitsMissesBackFacesAndNearest) {
  Mesh m;
  AddSquare(m, 1);
  AddSquare(m, 2);
  struct Case {
    const char* what;
    Ray ray;
    bool hit;
    float at;
  };
  // The parameter counts lengths of the direction: from z = 0 with (0, 0, 4) the square at z = 1
  // is met at 1 / 4. The slanted ray reaches (-2, 0.5, 0) + 1 * (2, 0, 1) = (0, 0.5, 1), where y >
  // x puts it in the second face.
  const Case cases[] = {
      {"front side from below the first square", {{0.2f, 0.3f, 0}, {0, 0, 1}}, true, 1},
      {"back side from above: the nearer square first", {{0.2f, 0.3f, 3}, {0, 0, -1}}, true, 1},
      {"a long direction scales the parameter", {{0.5f, -0.5f, 0}, {0, 0, 4}}, true, 0.25f},
      {"slanted into the diagonal's other face", {{-2, 0.5f, 0}, {2, 0, 1}}, true, 1},
      {"beside the squares", {{1.5f, 0, 0}, {0, 0, 1}}, false, 0},
      {"pointing away", {{0, 0, 0}, {0, 0, -1}}, false, 0},
      {"parallel to the faces", {{-5, 0, 1.5f}, {1, 0, 0}}, false, 0},
      {"between the squares upwards", {{0, 0, 1.5f}, {0, 0, 1}}, true, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float at = -7;
    Point3 norm(9, 9, 9);
    ASSERT_EQ(m.IntersectRay(c.ray, at, norm), c.hit);
    if (c.hit) {
      EXPECT_NEAR(at, c.at, 1e-6f);
      ExpectNear(norm, Point3(0, 0, 1));  // the face's front, whatever side was hit
    } else {
      EXPECT_EQ(at, -7);  // outputs untouched on a miss
    }
  }
}

// The line query: the hit nearest the origin on either side of it.
TEST(MeshLine, NearestHitOnEitherSide) {
  Mesh m;
  AddSquare(m, 1);
  AddSquare(m, 2);
  struct Case {
    const char* what;
    Ray ray;
    bool hit;
    float at;
  };
  // Hits behind the origin have a negative parameter, and the smallest absolute value wins. From z
  // = 1.75 going down, the square at 2 lies at -0.25 and the one at 1 at 0.75, so the answer is
  // -0.25, where a ray query would give 0.75.
  const Case cases[] = {
      {"ahead, as a ray", {{0.2f, 0.3f, 0}, {0, 0, 1}}, true, 1},
      {"behind the origin", {{0.2f, 0.3f, 1.25f}, {0, 0, 1}}, true, -0.25f},
      {"nearer behind than ahead", {{0.2f, 0.3f, 1.75f}, {0, 0, -1}}, true, -0.25f},
      {"on the face itself", {{0.5f, -0.5f, 2}, {0, 0, 4}}, true, 0},
      {"on the diagonal of a square", {{0.5f, 0.5f, 1}, {0.2f, 0, -1}}, true, 0},
      {"beside the squares", {{1.5f, 0, 0}, {0, 0, 1}}, false, 0},
      {"parallel to the faces", {{-5, 0, 1.5f}, {1, 0, 0}}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float at = -7;
    Point3 norm;
    ASSERT_EQ(m.IntersectLine(c.ray, at, norm), c.hit);
    if (c.hit) {
      EXPECT_NEAR(at, c.at, 1e-6f);
      ExpectNear(norm, Point3(0, 0, 1));
    } else {
      EXPECT_EQ(at, -7);
    }
  }
}

TEST(MeshRay, ReportsFaceAndBarycentrics) {
  Mesh m;
  AddSquare(m, 0);
  float at;
  Point3 norm, bary;
  int face = -1;
  ASSERT_TRUE(m.IntersectRay({{-0.5f, 0.5f, 1}, {0, 0, -1}}, at, norm, face, bary));
  EXPECT_EQ(face, 1);  // (x, y) = (-0.5, 0.5) lies above the diagonal
  const Face& f = m.faces[face];
  // The weights go with the face's vertices in order. Here they are 0.25, 0.25 and 0.5 for (-1,
  // -1), (1, 1) and (-1, 1), which gives back (-0.5, 0.5).
  Point3 p = m.verts[f.v[0]] * bary.x + m.verts[f.v[1]] * bary.y + m.verts[f.v[2]] * bary.z;
  ExpectNear(p, Point3(-0.5f, 0.5f, 0));
}

TEST(MeshRay, DegenerateFacesAreNeverHit) {
  Mesh m;
  // Three points on a line span no area, so the normal is zero; the ray goes straight through the
  // middle vertex and must still miss.
  m.verts = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  Face f;
  f.setVerts(0, 1, 2);
  m.faces.push_back(f);
  float at;
  Point3 norm;
  EXPECT_FALSE(m.IntersectRay({{1, 0, -1}, {0, 0, 1}}, at, norm));
}

TEST(MeshFace, MaterialIdLivesInTheHighSixteenBits) {
  Face f;
  f.flags = EDGE_ALL | FACE_HIDDEN;
  f.setMatID(0xBEEF);
  EXPECT_EQ(f.flags >> 16, 0xBEEFu);
  EXPECT_EQ(f.flags & 0xFFFF, EDGE_ALL | FACE_HIDDEN);
  // The old id has to be cleared first: 0xBEEF | 3 is still 0xBEEF, so or-ing the new id in would
  // change nothing.
  f.setMatID(3);
  EXPECT_EQ(f.getMatID(), 3);
  EXPECT_EQ(f.flags, (3u << 16) | EDGE_ALL | FACE_HIDDEN);
}

TEST(MeshAppend, KeepsIndicesAndTextureFacesConsistent) {
  Mesh mapped, plain;
  AddSquare(mapped, 0);
  mapped.tVerts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  mapped.tvFace = {TVFace{{0, 1, 2}}, TVFace{{0, 2, 3}}};
  AddSquare(plain, 5);

  // Once one face has a texture face, each needs one at the same index, so the untextured faces in
  // front must be filled in. The appended indices are shifted as well: face 2 is the first of
  // mapped, and its vertex 1 becomes 5.
  Mesh m = plain;
  m.Append(mapped);
  ASSERT_EQ(m.getNumFaces(), 4);
  ASSERT_TRUE(m.HasTVFaces());
  EXPECT_EQ(m.verts[m.faces[2].v[1]], Point3(1, -1, 0));
  EXPECT_EQ(m.tVerts[m.tvFace[2].t[1]], UVVert(1, 0, 0));
  EXPECT_EQ(m.tVerts[m.tvFace[0].t[0]], UVVert());  // the plain part maps to (0, 0, 0)

  Mesh empty;
  empty.Append(plain);
  EXPECT_FALSE(empty.HasTVFaces());
  EXPECT_TRUE(empty.tVerts.empty());
}

TEST(MeshStream, RoundTripsAndRefusesDamage) {
  Mesh m;
  AddSquare(m, 2);
  m.faces[1].setMatID(7);
  m.tVerts = {{0, 0, 0}, {1, 1, 0}};
  m.tvFace = {TVFace{{0, 1, 1}}, TVFace{{1, 0, 0}}};
  ISave save;
  // The mesh is written inside a chunk that the caller opens, and the reader has to open that
  // outer chunk before calling Load.
  save.BeginChunk(1);
  m.Save(&save);
  save.EndChunk();
  std::vector<uint8_t> bytes = save.Bytes();

  Mesh back;
  ILoad load(bytes);
  ASSERT_EQ(load.OpenChunk(), IO_OK);
  ASSERT_EQ(back.Load(&load), IO_OK);
  EXPECT_EQ(back.verts, m.verts);
  ASSERT_EQ(back.getNumFaces(), 2);
  EXPECT_EQ(back.faces[1].getMatID(), 7);
  EXPECT_EQ(back.faces[1].v[2], m.faces[1].v[2]);
  EXPECT_EQ(back.tvFace[1].t[0], 1u);

  // A face index past the vertices: refused, the mesh stays as it was.
  std::vector<uint8_t> bad = bytes;
  // Chunk 1 header (6) + vertex chunk (6 + 4 + 48) + face chunk header (6) + count (4) = first
  // face.
  const size_t firstFace = 6 + 6 + 4 + 4 * 12 + 6 + 4;
  // The offset is 74, inside the first vertex index of the first face; with 200 there the index
  // points past the four vertices.
  bad[firstFace] = 200;
  Mesh kept;
  AddSquare(kept, 9);
  ILoad damaged(bad);
  ASSERT_EQ(damaged.OpenChunk(), IO_OK);
  // A failed Load may not leave half of the stream behind. The stream's vertices lie at z = 2 and
  // those of kept at 9, so a partial load would show in verts[0].
  EXPECT_EQ(kept.Load(&damaged), IO_ERROR);
  EXPECT_EQ(kept.verts[0].z, 9);
}

TEST(TriObject, DeformsConvertsAndCopies) {
  std::unique_ptr<TriObject> tri(CreateNewTriObject());
  AddSquare(tri->mesh, 0);
  EXPECT_TRUE(tri->IsDeformable());
  EXPECT_TRUE(tri->CanConvertToType(triObjectClassID));
  EXPECT_TRUE(tri->CanConvertToType(defObjectClassID));
  EXPECT_FALSE(tri->CanConvertToType(Class_ID(1, 2)));
  // An object that already fits the asked type hands back itself, so a caller must compare
  // pointers before deleting the result as a new object.
  EXPECT_EQ(tri->ConvertToType(0, defObjectClassID), tri.get());
  EXPECT_EQ(tri->SuperClassID(), GEOMOBJECT_CLASS_ID);

  ASSERT_EQ(tri->NumPoints(), 4);
  tri->SetPoint(2, Point3(3, 3, 3));
  EXPECT_EQ(tri->GetPoint(2), Point3(3, 3, 3));
  Box3 box = tri->GetDeformBBox(0);
  ExpectNear(box.pmax, Point3(3, 3, 3));

  std::unique_ptr<Object> copy(tri->ShallowCopy(ALL_CHANNELS));
  ASSERT_NE(copy, nullptr);
  copy->SetPoint(0, Point3(-8, 0, 0));
  EXPECT_EQ(tri->GetPoint(0), Point3(-1, -1, 0));  // the copy shares nothing
}

// ---- primitives ---------------------------------------------------------------

struct PrimitiveCase {
  const char* name;
  std::function<SimpleObject*()> make;
  std::map<std::string, float> params;
  int faces;
  Box3 bounds;
  double area;
  double volume;     // 0 for open meshes
  double tolerance;  // relative, for area and volume
};

SimpleObject* SetParams(SimpleObject* obj, const std::map<std::string, float>& params) {
  IParamBlock* pb = obj->GetParamBlock();
  for (const auto& [name, value] : params) {
    int i = FindParamByName(pb, name);
    EXPECT_GE(i, 0) << name;
    // The map holds floats for both kinds; the parameter's own type picks the overload, and counts
    // are cast, 128.0f to 128.
    if (pb->GetParameterType(i) == TYPE_FLOAT)
      pb->SetValue(i, 0, value);
    else
      pb->SetValue(i, 0, int(value));
  }
  return obj;
}

TEST(Primitives, FaceCountsBoundsAreasAndOutwardFaces) {
  const double pi = M_PI;
  // This is the slant of the pointed cone, about 11.18. The truncated cone uses 5 directly, from a
  // radius difference of 3 and a height of 4.
  const double coneSlant = std::sqrt(25.0 + 100.0);
  // Face counts add up quads of two triangles and fans. A plane with 4 segments has 4 * 4 * 2 =
  // 32, a box with 2 has 6 * 4 * 2 = 48. The fine sphere has 126 rows of quads and a fan of 256
  // triangles at each pole. The hemisphere has one fan at the pole and one for its flat base,
  // whose disc raises the area from 2 to 3 pi r^2. The box of negative height must still have a
  // positive volume, so its faces have to point outwards too.
  const PrimitiveCase cases[] = {
      {"plane",
       [] { return new PlaneObject; },
       {{"length", 100}, {"width", 50}, {"segments", 4}},
       32,
       Box3({-25, -50, 0}, {25, 50, 0}),
       5000,
       0,
       1e-6},
      {"box",
       [] { return new BoxObject; },
       {{"length", 10}, {"width", 20}, {"height", 30}, {"segments", 2}},
       48,
       Box3({-10, -5, 0}, {10, 5, 30}),
       2200,
       6000,
       1e-6},
      {"box of negative height",
       [] { return new BoxObject; },
       {{"length", 10}, {"width", 20}, {"height", -30}},
       12,
       Box3({-10, -5, -30}, {10, 5, 0}),
       2200,
       6000,
       1e-6},
      {"fine sphere",
       [] { return new SphereObject; },
       {{"radius", 10}, {"segments", 256}},
       256 * 126 * 2 + 2 * 256,
       Box3({-10, -10, -10}, {10, 10, 10}),
       4 * pi * 100,
       4.0 / 3 * pi * 1000,
       1e-3},
      {"hemisphere",
       [] { return new SphereObject; },
       {{"radius", 10}, {"segments", 128}, {"hemisphere", 0.5f}},
       128 * 31 * 2 + 128 + 128,
       Box3({-10, -10, 0}, {10, 10, 10}),
       3 * pi * 100,
       2.0 / 3 * pi * 1000,
       2e-3},
      {"capped cylinder",
       [] { return new CylinderObject; },
       {{"radius", 5}, {"height", 10}, {"sides", 128}, {"height segments", 3}},
       128 * 3 * 2 + 2 * 128,
       Box3({-5, -5, 0}, {5, 5, 10}),
       2 * pi * 50 + 2 * pi * 25,
       pi * 250,
       1e-3},
      {"open cylinder",
       [] { return new CylinderObject; },
       {{"radius", 5}, {"height", 10}, {"sides", 128}, {"cap", 0}},
       256,
       Box3({-5, -5, 0}, {5, 5, 10}),
       2 * pi * 50,
       0,
       1e-3},
      {"torus",
       [] { return new TorusObject; },
       {{"radius1", 10}, {"radius2", 2}, {"segments", 128}, {"sides", 64}},
       128 * 64 * 2,
       Box3({-12, -12, -2}, {12, 12, 2}),
       4 * pi * pi * 20,
       2 * pi * pi * 40,
       3e-3},
      {"pointed cone",
       [] { return new ConeObject; },
       {{"radius1", 5}, {"radius2", 0}, {"height", 10}, {"sides", 128}},
       256,
       Box3({-5, -5, 0}, {5, 5, 10}),
       pi * 5 * (5 + coneSlant),
       pi * 250 / 3,
       1e-3},
      {"truncated cone",
       [] { return new ConeObject; },
       {{"radius1", 5}, {"radius2", 2}, {"height", 4}, {"sides", 128}},
       128 * 2 + 2 * 128,
       Box3({-5, -5, 0}, {5, 5, 4}),
       pi * (5 + 2) * 5 + pi * 25 + pi * 4,
       pi * 4 / 3 * (25 + 10 + 4),
       1e-3},
  };
  for (const PrimitiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<SimpleObject> obj(SetParams(c.make(), c.params));
    Mesh m = obj->MeshAt(0);
    EXPECT_EQ(m.getNumFaces(), c.faces);
    Box3 box = m.getBoundingBox();
    ExpectNear(box.pmin, c.bounds.pmin, 1e-4f);
    ExpectNear(box.pmax, c.bounds.pmax, 1e-4f);
    // Flat faces inside a curved surface fall a little short of it, so the tolerance depends on
    // the shape: a polygon of 128 sides has about 0.04% less area than its circle.
    EXPECT_NEAR(Area(m), c.area, c.area * c.tolerance);
    // Open meshes have 0 here and skip both checks. The expected volumes are positive, so faces
    // wound inwards fail by their sign.
    if (c.volume > 0) {
      EXPECT_NEAR(Volume(m), c.volume, c.volume * c.tolerance);
      EXPECT_TRUE(IsClosedManifold(m));
    }
    ASSERT_TRUE(m.HasTVFaces());
    for (const UVVert& uv : m.tVerts) {
      EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1) << uv.x << " " << uv.y;
    }
  }
}

TEST(Primitives, ParametersHaveNamesAndChangesRebuildTheMesh) {
  std::unique_ptr<CylinderObject> cyl(new CylinderObject);
  IParamBlock* pb = cyl->GetParamBlock();
  const char* names[] = {"radius", "height", "sides", "height segments", "cap"};
  ASSERT_EQ(pb->NumParams(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pb->GetLocalName(i), names[i]);
  EXPECT_EQ(FindParamByName(pb, "Height Segments"), CylinderObject::HEIGHT_SEGMENTS);
  EXPECT_EQ(FindParamByName(pb, "heigth"), -1);

  // Building the mesh once before the change shows that a later MeshAt doesn't reuse the old one.
  // Seven sides give 7 * 2 wall triangles and a fan of 7 at either end, 28 together.
  const int before = cyl->MeshAt(0).getNumFaces();
  pb->SetValue(CylinderObject::SIDES, 0, 7);
  EXPECT_NE(cyl->MeshAt(0).getNumFaces(), before);
  EXPECT_EQ(cyl->MeshAt(0).getNumFaces(), 7 * 2 + 2 * 7);
}

TEST(Primitives, AnimatedParametersGiveMeshesPerTime) {
  std::unique_ptr<SphereObject> sphere(new SphereObject);
  auto* radius = new Control(1, KeyInterp::Linear);
  const float r0 = 1, r1 = 3;
  radius->SetKey(0, &r0);
  radius->SetKey(100, &r1);
  sphere->GetParamBlock()->SetController(SphereObject::RADIUS, radius);
  EXPECT_NEAR(sphere->MeshAt(0).getBoundingBox().pmax.z, 1, 1e-6);
  EXPECT_NEAR(sphere->MeshAt(50).getBoundingBox().pmax.z, 2, 1e-6);
  // Going back to time 0 must give the small sphere again, although the last mesh asked for was
  // the one at 50.
  EXPECT_NEAR(sphere->MeshAt(0).getBoundingBox().pmax.z, 1, 1e-6);
  // The radius is 2 at time 50 and 2.2 at 60, so what holds at 50 mustn't count as valid there.
  EXPECT_FALSE(sphere->ObjectValidity(50).InInterval(60));
  // After the last key the radius holds.
  EXPECT_TRUE(sphere->ObjectValidity(200).InInterval(300));
}

TEST(Primitives, ConvertToANewTriObject) {
  std::unique_ptr<BoxObject> box(new BoxObject);
  EXPECT_FALSE(box->IsDeformable());
  EXPECT_TRUE(box->CanConvertToType(triObjectClassID));
  EXPECT_TRUE(box->CanConvertToType(defObjectClassID));
  EXPECT_EQ(box->ConvertToType(0, BOX_CLASS_ID), box.get());
  // Unlike the call above, this makes a new object that belongs to the caller, hence the
  // unique_ptr.
  std::unique_ptr<Object> tri(box->ConvertToType(0, triObjectClassID));
  ASSERT_NE(tri, nullptr);
  ASSERT_NE(tri.get(), box.get());
  EXPECT_EQ(tri->ClassID(), triObjectClassID);
  EXPECT_EQ(static_cast<TriObject*>(tri.get())->mesh.getNumFaces(), 12);
  EXPECT_EQ(box->ConvertToType(0, Class_ID(5, 5)), nullptr);
}

TEST(GeometryClasses, RegisteredByNameWithTheirIds) {
  ClassDirectory dir;
  RegisterGeometryClasses(dir);
  struct Entry {
    const char* name;
    SClass_ID sclass;
    Class_ID id;
  };
  const Entry entries[] = {
      {"plane", GEOMOBJECT_CLASS_ID, PLANE_CLASS_ID},
      {"box", GEOMOBJECT_CLASS_ID, BOX_CLASS_ID},
      {"sphere", GEOMOBJECT_CLASS_ID, SPHERE_CLASS_ID},
      {"cylinder", GEOMOBJECT_CLASS_ID, CYLINDER_CLASS_ID},
      {"torus", GEOMOBJECT_CLASS_ID, TORUS_CLASS_ID},
      {"cone", GEOMOBJECT_CLASS_ID, CONE_CLASS_ID},
      {"mesh", GEOMOBJECT_CLASS_ID, triObjectClassID},
      {"line", SHAPE_CLASS_ID, splineShapeClassID},
      {"circle", SHAPE_CLASS_ID, CIRCLE_CLASS_ID},
      {"arc", SHAPE_CLASS_ID, ARC_CLASS_ID},
      {"rectangle", SHAPE_CLASS_ID, RECTANGLE_CLASS_ID},
      {"helix", SHAPE_CLASS_ID, HELIX_CLASS_ID},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    ClassDesc* d = dir.FindByName(e.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->SuperClassID(), e.sclass);
    EXPECT_EQ(d->ClassID(), e.id);
    // Create returns a raw pointer that the test gives back through DeleteThis. Ids and name are
    // read from the object itself, so the descriptor and the class it makes have to agree.
    Animatable* a = dir.Create(e.sclass, e.id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ClassID(), e.id);
    EXPECT_EQ(a->SuperClassID(), e.sclass);
    std::string name;
    a->GetClassName(name);
    EXPECT_EQ(name, e.name);
    a->DeleteThis();
  }
  const size_t count = dir.Entries().size();
  RegisterGeometryClasses(dir);  // a second registration adds nothing
  EXPECT_EQ(dir.Entries().size(), count);
}

}  // namespace

// Counts that size a mesh ask the memory budget first: past it the mesh is
// empty and the refusal names the counts, for the command to report.
TEST(Primitives, MeshesPastTheMemoryBudgetAreRefusedWithTheirCounts) {
  const struct {
    const char* name;
    std::function<SimpleObject*()> make;
    std::vector<std::pair<const char*, int>> counts;
    const char* refusal;
  } cases[] = {
      {"plane", [] { return new PlaneObject; }, {{"segments", 1000}}, "'segments' 1000 of a plane needs about"},
      {"box", [] { return new BoxObject; }, {{"segments", 600}}, "'segments' 600 of a box needs about"},
      {"cylinder", [] { return new CylinderObject; }, {{"sides", 800}, {"height segments", 900}},
       "'sides' 800 and 'height segments' 900 of a cylinder needs about"},
  };
  // The counts ask for millions of triangles, 1000 * 1000 * 2 for the plane, too many for 64 MiB.
  // The limit sits on the budget the primitives themselves consult, so it lasts beyond this test
  // until it is reset.
  GetMemoryBudget()->SetLimit(uint64_t(64) << 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<SimpleObject> obj(c.make());
    for (const auto& [name, n] : c.counts) obj->GetParamBlock()->SetValue(FindParamByName(obj->GetParamBlock(), name), 0, n);
    EXPECT_EQ(obj->MeshAt(0).getNumFaces(), 0);
    const std::optional<std::string> refusal = GetMemoryBudget()->TakeRefusal();
    ASSERT_TRUE(refusal.has_value());
    // Searching at position 0 tests for a prefix, so the size that follows isn't fixed here.
    EXPECT_EQ(refusal->rfind(c.refusal, 0), 0u) << *refusal;
    // Within the budget the same object builds.
    obj->GetParamBlock()->SetValue(FindParamByName(obj->GetParamBlock(), c.counts[0].first), 0, 10);
    EXPECT_GT(obj->MeshAt(0).getNumFaces(), 0);
    EXPECT_FALSE(GetMemoryBudget()->TakeRefusal());
  }
  // A limit of 0 restores the default for the tests that run afterwards.
  GetMemoryBudget()->SetLimit(0);
}
