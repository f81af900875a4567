#include "host/obj_import.h"

#include <gtest/gtest.h>

#include "host/memory_budget.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace {

std::string Fixture(const char* name) {
  return std::string(IGNIREX_TEST_DIR) + "/host/fixtures/" + name;
}

TEST(ObjImport, TriangulatesAndKeepsTextureMaterialAndSmoothing) {
  std::unique_ptr<TriObject> tri(ImportOBJ(Fixture("square_uv.obj")));
  const Mesh& m = tri->mesh;
  ASSERT_EQ(m.getNumVerts(), 5);
  EXPECT_EQ(m.verts[4], Point3(0, 0, 2));
  ASSERT_EQ(m.getNumFaces(), 3);  // the quad in two triangles, then the triangle
  ASSERT_TRUE(m.HasTVFaces());
  double squareArea = 0;
  for (int f = 0; f < 2; ++f) {
    squareArea += 0.5 * m.FaceNormal(f).Length();
    EXPECT_GT(m.FaceNormal(f).z, 0);  // the file's winding faces +Z
    EXPECT_EQ(m.faces[f].getMatID(), 0);
    EXPECT_EQ(m.faces[f].getSmGroup(), 1u);
    // Texture coordinates follow the corners: here uv equals the position's xy.
    for (int k = 0; k < 3; ++k) {
      const Point3& p = m.verts[m.faces[f].v[k]];
      const UVVert& uv = m.tVerts[m.tvFace[f].t[k]];
      EXPECT_EQ(uv, UVVert(p.x, p.y, 0));
    }
  }
  EXPECT_DOUBLE_EQ(squareArea, 1.0);
  EXPECT_EQ(m.faces[2].getMatID(), 1);
  EXPECT_EQ(m.faces[2].getSmGroup(), 0u);
  EXPECT_EQ(m.tVerts[m.tvFace[2].t[0]], UVVert());  // corners without coordinates
}

TEST(ObjImport, FilesWithoutTextureCoordinatesHaveNoTextureFaces) {
  Mesh m;
  LoadOBJ(Fixture("triangle.obj"), m);
  ASSERT_EQ(m.getNumFaces(), 1);
  EXPECT_FALSE(m.HasTVFaces());
  EXPECT_TRUE(m.tVerts.empty());
  EXPECT_EQ(m.verts[m.faces[0].v[2]], Point3(0, 3, 0));
}

TEST(ObjImport, ErrorsNameTheFileAndTheProblem) {
  struct Case {
    std::string path;
    const char* says;
    uint64_t budget = 0;  // the memory budget while it loads; 0 the default
  };
  const Case cases[] = {
      {Fixture("missing.obj"), "the file does not exist"},
      {Fixture("bad_index.obj"), "uses vertex 9 of 3"},
      {Fixture("zero_index.obj"), "Failed parse `f' line"},
      {Fixture("no_faces.obj"), "no faces"},
      // Endless or not a file at all: refused before anything is read.
      {"/dev/zero", "it is not a regular file"},
      {Fixture(""), "it is not a regular file"},
      // What the parse would hold is estimated from the file's size first.
      {Fixture("triangle.obj"), "of text needs about", 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Mesh m;
    m.verts.push_back(Point3(7, 7, 7));
    GetMemoryBudget()->SetLimit(c.budget);
    try {
      LoadOBJ(c.path, m);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.path), std::string::npos) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
    GetMemoryBudget()->SetLimit(0);
    EXPECT_FALSE(GetMemoryBudget()->TakeRefusal()) << "the refusal went into the error";
    ASSERT_EQ(m.getNumVerts(), 1);  // the mesh stays as it was
  }
}

}  // namespace
