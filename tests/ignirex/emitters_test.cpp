// Emitters: which kind a node gets, where flames are born, the nearest-point
// query, and following birth points through time.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "flames/FlameRandom.h"
#include "flames/emitters/FlameEmitter.h"
#include "flames/emitters/MeshEmitter.h"
#include "flames/emitters/NurbsEmitter.h"
#include "flames/emitters/SplineEmitter.h"
#include "host/derived.h"
#include "host/gizmo.h"
#include "host/mesh.h"
#include "host/node.h"
#include "host/nurbs.h"
#include "host/primitives.h"
#include "host/scene.h"
#include "host/shape.h"

namespace {

void ExpectNear(const Point3& a, const Point3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

/// A flame's random state as the fire seeds it, after the two width draws.
uint64_t flameState(int serial) {
  uint64_t s = uint64_t(int64_t(serial));
  for (int i = 0; i < 6; ++i) FlameRandom::draw(s);
  return s;
}

struct Birth {
  Point3 pos, normal, uvw, emitPoint;
  float params[3] = {0, 0, 0};
  int index() const { return loadIndex(params[2]); }
};

Birth emitOne(FlameEmitter& e, int serial) {
  Birth b;
  uint64_t s = flameState(serial);
  e.emit(b.pos, b.normal, s, b.uvw, b.emitPoint, b.params);
  return b;
}

// Moves vertex 2 along +X by one unit per frame: the mesh deforms over time.
class StretchMod : public Modifier {
 public:
  void ModifyObject(TimeValue t, ModContext&, ObjectState* os, INode*) override {
    if (os->obj->NumPoints() > 2)
      os->obj->SetPoint(2, os->obj->GetPoint(2) + Point3(float(t) / float(GetTicksPerFrame()), 0.0f, 0.0f));
  }
};

struct EmitterTest : ::testing::Test {
  using Emitter = std::unique_ptr<FlameEmitter>;

  /// A triangle-mesh node of the given vertices and faces.
  INode* meshNode(std::vector<Point3> verts, std::vector<std::array<uint32_t, 3>> faces) {
    TriObject* tri = CreateNewTriObject();
    tri->mesh.verts = std::move(verts);
    tri->mesh.setNumFaces(int(faces.size()));
    for (size_t f = 0; f < faces.size(); ++f) tri->mesh.faces[f].setVerts(faces[f][0], faces[f][1], faces[f][2]);
    return scene.CreateObjectNode(tri);
  }
  /// Two triangles of areas 1 and 3 in the XY plane, facing +Z.
  INode* twoTriangles() {
    return meshNode({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {0, 2, 0}}, {{0, 1, 3}, {1, 2, 3}});
  }
  Emitter make(INode* node, TimeValue t = 0, int useOriginal = 0, int trace = 0, TimeValue atTime = 0) {
    return Emitter(createEmitter(node, t, &busy, useOriginal, nullptr, trace, atTime));
  }
  Scene scene;
  int busy = 0;
};

}  // namespace

TEST_F(EmitterTest, TheKindFollowsTheObject) {
  auto* line = new LinearShape;
  line->shape.NewLine().pts = {{0, 0, 0}, {1, 0, 0}};
  auto* nurbs = new NURBSSurfaceObject;
  nurbs->GetNURBSSet().AppendObject(MakeNURBSPlane(10, 10));
  struct Case {
    const char* what;
    INode* node;
    int kind;  // -1: no emitter
  } cases[] = {
      {"mesh", twoTriangles(), EMITTER_MESH},
      {"box primitive", scene.CreateObjectNode(new BoxObject), EMITTER_MESH},
      {"shape", scene.CreateObjectNode(line), EMITTER_SPLINE},
      {"nurbs", scene.CreateObjectNode(nurbs), EMITTER_NURBS},
      {"helper", scene.CreateObjectNode(new SphereGizmoObject), -1},
      {"no object", scene.CreateObjectNode(nullptr), -1},
      {"no node", nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Emitter e = make(c.node);
    if (c.kind < 0) {
      EXPECT_EQ(e, nullptr);
    } else {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->kind(), c.kind);
      EXPECT_GT(e->size(), 0);
    }
    EXPECT_EQ(busy, 0) << "the evaluation counter is back where it was";
  }
}

// The draws favour values near 1 (r = u^0.85), so the first quarter of the
// area table receives 0.25^(1/0.85) ≈ 20 % of the flames rather than 25 %.
TEST_F(EmitterTest, TrianglesOfAreasOneAndThreeShareTheFlamesByArea) {
  Emitter e = make(twoTriangles());
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->size(), 8.0f) << "doubled areas 2 and 6";
  const int n = 8000;
  int onFirst = 0;
  for (int s = 0; s < n; ++s) {
    Birth b = emitOne(*e, s);
    ASSERT_TRUE(b.index() == 0 || b.index() == 1);
    ASSERT_LE(b.params[0] + b.params[1], 1.0f);
    EXPECT_EQ(b.pos.z, 0.0f);
    EXPECT_GT(b.normal.z, 0.0f);
    onFirst += b.index() == 0;
  }
  EXPECT_NEAR(double(onFirst) / n, std::pow(0.25, 1 / 0.85), 0.015);
}

TEST_F(EmitterTest, DegenerateFacesNeverEmitNorAreNearest) {
  INode* node = meshNode({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {0, 2, 0},  // two real faces
                          {10, 0, 0}, {11, 0, 0}, {12, 0, 0}},          // three points on a line
                         {{0, 1, 3}, {4, 5, 6}, {4, 4, 5}, {1, 2, 3}});
  Emitter e = make(node);
  ASSERT_NE(e, nullptr);
  for (int s = 0; s < 3000; ++s) {
    const int f = emitOne(*e, s).index();
    ASSERT_TRUE(f == 0 || f == 3) << "serial " << s << " got face " << f;
  }

  float d;
  Point3 outward, point, normal;
  // Above the line of the degenerate faces only its edge can be nearest.
  e->nearestPoint(Point3(11.5f, 0, 3), d, outward, point, normal);
  EXPECT_FLOAT_EQ(d, 3.0f);
  EXPECT_EQ(point, Point3(11.5f, 0, 0));
  EXPECT_TRUE(std::isfinite(outward.x) && std::isfinite(normal.x));

  // Straight above and below the middle of a real face: that face, its normal, the signed distance.
  e->nearestPoint(Point3(2, 0.5f, 0.25f), d, outward, point, normal);
  EXPECT_FLOAT_EQ(d, 0.25f);
  EXPECT_EQ(outward, Point3(0, 0, 1));
  ExpectNear(point, Point3(2, 0.5f, 0));
  e->nearestPoint(Point3(2, 0.5f, -0.25f), d, outward, point, normal);
  EXPECT_FLOAT_EQ(d, -0.25f);
  EXPECT_EQ(outward, Point3(0, 0, 1));
}

// Points on the surface, where clipping leaves flames: on a face, on the
// diagonal between a quad's two triangles, on the box's own edge. The
// distance is 0 (never NaN) and "out" is the way out of the box.
TEST_F(EmitterTest, PointsOnTheSurfaceKnowWhichWayIsOut) {
  INode* node = scene.CreateObjectNode(new BoxObject);  // 50 on a side, standing on its pivot
  Emitter e = make(node);
  ASSERT_NE(e, nullptr);
  struct Case {
    const char* what;
    Point3 p, out;
  };
  const Case cases[] = {
      // Each face is two triangles; one of each pair lies on its diagonal.
      {"inside a face", {-25, 10, 30}, {-1, 0, 0}},
      {"-X, one diagonal", {-25, 5, 30}, {-1, 0, 0}},
      {"-X, the other", {-25, 5, 20}, {-1, 0, 0}},
      {"+Y, one diagonal", {10, 25, 35}, {0, 1, 0}},
      {"+Y, the other", {10, 25, 15}, {0, 1, 0}},
      {"top, one diagonal", {-5, 5, 50}, {0, 0, 1}},
      {"top, the other", {5, 5, 50}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float d = -1;
    Point3 outward, point, normal;
    e->nearestPoint(c.p, d, outward, point, normal);
    EXPECT_NEAR(d, 0, 1e-3f);
    ExpectNear(Normalize(outward), c.out, 1e-4f);
  }
  float d = -1;
  Point3 outward, point, normal;
  e->nearestPoint(Point3(-25, 25, 20), d, outward, point, normal);  // on the box's edge
  EXPECT_NEAR(d, 0, 1e-3f);
  EXPECT_GT(Normalize(outward) % Normalize(Point3(-1, 1, 0)), 0.7f) << "out of one side or both";
}

TEST_F(EmitterTest, MirroredNodesKeepOutwardNormals) {
  for (float sx : {1.0f, -1.0f}) {
    SCOPED_TRACE(sx);
    INode* node = scene.CreateObjectNode(new BoxObject);  // 50 on a side, standing on its pivot
    node->SetObjOffsetScale(Point3(sx, 1.0f, 1.0f));
    Emitter e = make(node);
    ASSERT_NE(e, nullptr);
    const Point3 centre(0, 0, 25);
    for (int s = 0; s < 500; ++s) {
      Birth b = emitOne(*e, s);
      ASSERT_GT((b.pos - centre) % b.normal, 0) << "serial " << s;
    }
    float d;
    Point3 outward, point, normal;
    e->nearestPoint(Point3(0, 0, 60), d, outward, point, normal);
    EXPECT_FLOAT_EQ(d, 10.0f);
    EXPECT_GT(outward.z, 0);
    e->nearestPoint(Point3(20, 0, 25), d, outward, point, normal);
    EXPECT_FLOAT_EQ(d, -5.0f) << "inside, five from the side at x = 25";
    EXPECT_GT(outward.x, 0);
  }
}

TEST_F(EmitterTest, ShapesAreCutIntoSegments) {
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    auto* circle = new LinearShape;
    PolyLine& line = circle->shape.NewLine();
    for (int k = 0; k < 8; ++k) line.Append(Point3(10 * std::cos(k * PI / 4), 10 * std::sin(k * PI / 4), 0.0f));
    line.closed = closed;
    Emitter e = make(scene.CreateObjectNode(circle));
    ASSERT_NE(e, nullptr);
    auto& spline = static_cast<SplineEmitter&>(*e);
    const size_t expected = closed ? 8 : 7;
    EXPECT_EQ(spline.currentSegments().size(), expected);
    const float side = (line[1] - line[0]).Length();
    EXPECT_NEAR(e->size(), float(expected) * side, 1e-3f);

    for (int s = 0; s < 200; ++s) {
      Birth b = emitOne(*e, s);
      ASSERT_GE(b.index(), 0);
      ASSERT_LT(b.index(), int(expected));
      const SplineEmitter::Segment& seg = spline.currentSegments()[size_t(b.index())];
      EXPECT_NEAR(b.normal % (seg.q - seg.p), 0, 1e-2f) << "the normal runs across the segment";
      EXPECT_EQ(b.uvw, b.pos);
    }
    float d;
    Point3 outward, point, normal;
    e->nearestPoint(Point3(0, 0, 0), d, outward, point, normal);
    EXPECT_GT(d, 0) << "a curve has no inside";
    EXPECT_EQ(outward, Point3() - point);
    float at;
    EXPECT_FALSE(e->intersectRay(Point3(0, 0, 5), Point3(0, 0, -10), at, normal));
  }
}

TEST_F(EmitterTest, NurbsSurfacesEmitOnTheSurface) {
  auto* nurbs = new NURBSSurfaceObject;
  nurbs->GetNURBSSet().AppendObject(MakeNURBSPlane(20, 10));  // width 10 along X, length 20 along Y
  INode* node = scene.CreateObjectNode(nurbs);
  node->SetNodeTM(0, TransMatrix(Point3(0, 0, 3)));
  Emitter e = make(node);
  ASSERT_NE(e, nullptr);
  EXPECT_NEAR(e->size(), 400.0f, 0.5f) << "doubled area";
  for (int s = 0; s < 300; ++s) {
    Birth b = emitOne(*e, s);
    EXPECT_NEAR(b.pos.z, 3.0f, 1e-4f);
    EXPECT_LE(std::fabs(b.pos.x), 5.0001f);
    EXPECT_LE(std::fabs(b.pos.y), 10.0001f);
    EXPECT_NEAR(b.emitPoint.z, 0.0f, 1e-4f) << "the birth point in object space";
    EXPECT_GT(b.normal.z, 0);
    EXPECT_NEAR(b.normal.x, 0, 1e-3f * b.normal.z);
    EXPECT_EQ(e->positionAt(b.params), b.pos);
  }
  float d;
  Point3 outward, point, normal;
  e->nearestPoint(Point3(1, 2, 8), d, outward, point, normal);
  EXPECT_NEAR(d, 5.0f, 1e-4f);
  float at;
  ASSERT_TRUE(e->intersectRay(Point3(1, 2, 8), Point3(0, 0, -10), at, normal));
  EXPECT_NEAR(at, 0.5f, 1e-5f);
}

// "Use original object": births are chosen on the mesh at "...at time" and
// then placed on the current mesh by their parameters.
TEST_F(EmitterTest, OriginalObjectKeepsBirthParametersWhileTheMeshDeforms) {
  INode* node = twoTriangles();
  auto* derived = new DerivedObject(node->GetObjectRef());
  derived->AddModifier(new StretchMod, 0);
  node->SetObjectRef(derived);
  const TimeValue later = 10 * GetTicksPerFrame();

  Emitter atStart = make(node, 0, 1, 1, 0);
  Emitter original = make(node, later, 1, 1, 0);
  Emitter current = make(node, later, 0, 1, 0);
  ASSERT_TRUE(atStart && original && current);
  EXPECT_TRUE(original->traceable);
  EXPECT_FLOAT_EQ(original->size(), atStart->size()) << "areas of the frame-0 mesh";
  EXPECT_GT(current->size(), atStart->size());
  int moved = 0, differentFace = 0;
  for (int s = 0; s < 400; ++s) {
    Birth b0 = emitOne(*atStart, s), b1 = emitOne(*original, s), b2 = emitOne(*current, s);
    ASSERT_EQ(b1.index(), b0.index());
    ASSERT_EQ(b1.params[0], b0.params[0]);
    ASSERT_EQ(b1.emitPoint, b0.emitPoint);
    moved += !(b1.pos == b0.pos);
    differentFace += b2.index() != b0.index();
    // Traced back to frame 0 the birth point is where the frame-0 emitter put it.
    original->update(0);
    EXPECT_NEAR((original->positionAt(b1.params) - b0.pos).Length(), 0, 1e-5f);
  }
  EXPECT_GT(moved, 0) << "births on the stretched face sit on the current surface";
  EXPECT_GT(differentFace, 0) << "without the original object the current areas decide";
}
