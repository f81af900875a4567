// The viewport rasteriser and what the host draws of a scene: lines in their
// colour and place, clipping of lines from far away, markers, text and the
// caption, display colours kept through an sRGB file, meshes as their
// visible edges, shapes, gizmos, markers for objects that draw nothing, the
// memory budget, and a grid that stays bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "host/bitmap.h"
#include "host/camera.h"
#include "host/core.h"
#include "host/gizmo.h"
#include "host/memory_budget.h"
#include "host/mesh.h"
#include "host/node.h"
#include "host/primitives.h"
#include "host/scene.h"
#include "host/shape.h"
#include "host/viewport.h"
#include "host/viewport_render.h"
#include "host/viewport_scene.h"

namespace {

// A view from above: world XY one unit per pixel, the origin at pixel (50, 50), +Y up.
RenderGlobalContext TopView(int size = 100) {
  RenderGlobalContext gc;
  gc.devWidth = gc.devHeight = size;
  gc.projType = PROJ_PARALLEL;
  gc.xc = gc.yc = float(size) / 2;
  // A world point lands at pixel (50 + x, 50 - y): (-30, 9.5) goes to (20, 40.5), the centre line
  // of row 40.
  gc.xscale = 1;
  gc.yscale = -1;
  gc.camToWorld = TransMatrix(Point3(0, 0, 1000));
  gc.worldToCam = Inverse(gc.camToWorld);
  return gc;
}

// Decodes an sRGB display value to the linear light stored in bitmaps: 0.5 becomes about 0.214.
// This is the curve's power part only, which holds for the values used here but not for those near
// black.
float Linear(float display) { return std::pow((display + 0.055f) / 1.055f, 2.4f); }

// A pixel counts as lit when one channel differs from the background in either direction, so
// darker pixels count too. The 0.02 is in linear light.
bool Lit(const Bitmap& bm, int x, int y, const Color& bg) {
  const RGBA& p = bm.Pixel(x, y);
  return std::fabs(p.r - Linear(bg.r)) > 0.02f || std::fabs(p.g - Linear(bg.g)) > 0.02f ||
         std::fabs(p.b - Linear(bg.b)) > 0.02f;
}

int LitCount(const Bitmap& bm, const Color& bg) {
  int n = 0;
  for (int y = 0; y < bm.Height(); ++y)
    for (int x = 0; x < bm.Width(); ++x) n += Lit(bm, x, y, bg);
  return n;
}

// About 0.033 in linear light, so even black differs by more than Lit's threshold.
const Color kBackground(0.2f, 0.2f, 0.2f);

// The core and its scene are shared by the whole program, so each test starts from a new scene and
// leaves one behind.
struct SceneView : ::testing::Test {
  void SetUp() override {
    ip = GetCOREInterface();
    ip->NewScene();
  }
  void TearDown() override { ip->NewScene(); }
  Interface* ip = nullptr;
};

}  // namespace

TEST(ViewportRaster, ALineLightsThePixelsAlongItInItsColour) {
  GraphicsWindow gw(TopView());
  gw.setColor(GraphicsWindow::LINE_COLOR, Color(1, 0.5f, 0));
  gw.segment(Point3(-30, 9.5f, 0), Point3(30, 9.5f, 0));  // through the centres of row 40, columns 20 to 80
  Bitmap bm;
  RasterizeView(gw, kBackground, bm);
  ASSERT_EQ(bm.Width(), 100);
  ASSERT_EQ(bm.Height(), 100);
  // Stops two pixels short of each end, so the test doesn't fix how the line's ends are drawn.
  for (int x = 22; x <= 78; ++x) {
    const RGBA& p = bm.Pixel(x, 40);
    EXPECT_NEAR(p.r, 1, 1e-4) << x;
    EXPECT_NEAR(p.g, Linear(0.5f), 2e-3) << "display 0.5 is kept for an sRGB file";
    EXPECT_NEAR(p.b, 0, 1e-4);
    EXPECT_EQ(p.a, 1);
  }
  EXPECT_FALSE(Lit(bm, 50, 30, kBackground));
  // The line begins at column 20 and ends at 80, so columns 10 and 90 on its own row must stay
  // background.
  EXPECT_FALSE(Lit(bm, 10, 40, kBackground)) << "nothing past the end";
  EXPECT_FALSE(Lit(bm, 90, 40, kBackground));
}

TEST(ViewportRaster, LinesFromFarAwayAreClippedAndNonFiniteOnesDrawNothing) {
  GraphicsWindow gw(TopView());
  gw.setColor(GraphicsWindow::LINE_COLOR, Color(1, 1, 1));
  gw.segment(Point3(-1e30f, -0.5f, 0), Point3(1e30f, -0.5f, 0));  // through the centres of row 50
  gw.segment(Point3(NAN, 0, 0), Point3(0, 0, 0));
  gw.segment(Point3(INFINITY, 5, 0), Point3(0, 5, 0));
  Bitmap bm;
  RasterizeView(gw, kBackground, bm);
  for (int x = 0; x < 100; ++x) EXPECT_TRUE(Lit(bm, x, 50, kBackground)) << x;
  // Row 50 alone makes 100 lit pixels, so one stray pixel from the NAN or INFINITY segments would
  // break the count.
  EXPECT_EQ(LitCount(bm, kBackground), 100) << "one row and nothing else";
}

TEST(ViewportRaster, MarkersTextAndCaption) {
  GraphicsWindow gw(TopView());
  gw.setColor(GraphicsWindow::LINE_COLOR, Color(0, 1, 0));
  gw.setColor(GraphicsWindow::TEXT_COLOR, Color(1, 1, 1));
  // Centred on pixel (50, 50); the checks look 4 pixels out for the ring and at the centre for the
  // hole.
  gw.marker(Point3(0, 0, 0), MARKER_CIRCLE);
  gw.text(Point3(0, -20, 0), "IV");
  Bitmap bm;
  RasterizeView(gw, kBackground, bm);
  EXPECT_FALSE(Lit(bm, 50, 50, kBackground)) << "a hollow circle";
  EXPECT_TRUE(Lit(bm, 54, 50, kBackground));
  EXPECT_TRUE(Lit(bm, 46, 50, kBackground));
  EXPECT_TRUE(Lit(bm, 50, 54, kBackground));
  // "IV" to the right of its point (row 70): the I's top bar and the V's first column.
  int text = 0;
  for (int y = 60; y < 80; ++y)
    for (int x = 50; x < 70; ++x) text += Lit(bm, x, y, kBackground);
  EXPECT_GT(text, 15);
  // Two characters of 6 pixels each.
  EXPECT_EQ(ViewTextWidth("IV"), 12);

  Bitmap captioned;
  // Draws the same window into a second bitmap, so bm stays without a caption for the last loop.
  RasterizeView(gw, kBackground, captioned, "FRONT 12");
  int corner = 0;
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 60; ++x) corner += Lit(captioned, x, y, kBackground);
  EXPECT_GT(corner, 30);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 60; ++x) EXPECT_FALSE(Lit(bm, x, y, kBackground)) << "no caption unless asked";
}

TEST_F(SceneView, MeshesDrawTheirVisibleEdgesInTheirWireColour) {
  auto* box = new BoxObject;
  INode* node = ip->CreateObjectNode(box, "Box");
  node->SetWireColor(0x0000FF);  // red
  ViewExp view(TopView());
  DrawSceneNodes(ip->GetScene(), 0, view);
  const auto& prims = view.getGW()->primitives();
  ASSERT_FALSE(prims.empty());
  // Neighbouring faces may draw a shared edge twice, perhaps in opposite directions. Ordering the
  // two ends makes both the same key, so the set counts distinct edges.
  std::set<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>> edges;
  for (const GWPrimitive& p : prims) {
    ASSERT_EQ(p.kind, GWPrimitive::POLYLINE);
    ASSERT_EQ(p.points.size(), 2u);
    EXPECT_EQ(p.color.r, 1);
    EXPECT_EQ(p.color.g, 0);
    const Point3 d = p.points[1] - p.points[0];
    // Counts the axes along which the segment runs. An edge of this unrotated box uses one; the
    // diagonal that splits a side into triangles would use two.
    const int axes = (d.x != 0) + (d.y != 0) + (d.z != 0);
    EXPECT_EQ(axes, 1) << "no diagonal of a side";
    auto key = [](const Point3& q) { return std::make_tuple(q.x, q.y, q.z); };
    auto a = key(p.points[0]), b = key(p.points[1]);
    edges.insert(a < b ? std::pair{a, b} : std::pair{b, a});
  }
  EXPECT_EQ(edges.size(), 12u) << "the box's twelve edges";

  node->SetSelected(true);
  // Each draw gets a new view, so its list holds only that draw's primitives.
  ViewExp selected(TopView());
  DrawSceneNodes(ip->GetScene(), 0, selected);
  // The selection colour replaces the red wire colour, whose blue part is 0.
  EXPECT_EQ(selected.getGW()->primitives()[0].color.b, GetUIColor(UI_COLOR_SELECTION).b);
  // The node is still selected here, so hiding must win over selection.
  node->SetHidden(true);
  ViewExp hidden(TopView());
  DrawSceneNodes(ip->GetScene(), 0, hidden);
  EXPECT_TRUE(hidden.getGW()->primitives().empty());
}

TEST_F(SceneView, ShapesGizmosAndObjectsThatDrawNothing) {
  auto* line = new SplineShape;
  line->SetLine({Point3(0, 0, 0), Point3(10, 0, 0), Point3(10, 10, 0)}, true);
  INode* shape = ip->CreateObjectNode(line, "Line");
  shape->SetNodeTM(0, TransMatrix(Point3(5, 0, 0)));
  auto* gizmo = new BoxGizmoObject;
  ip->CreateObjectNode(gizmo, "Bounds");
  INode* cam = ip->CreateObjectNode(new PerspectiveCamera, "Cam");
  cam->SetNodeTM(0, TransMatrix(Point3(-20, 0, 0)));
  ViewExp view(TopView());
  DrawSceneNodes(ip->GetScene(), 0, view);
  const auto& prims = view.getGW()->primitives();
  ASSERT_FALSE(prims.empty());
  // Relies on nodes being drawn in the order they were created: the line comes first and the
  // camera's marker last.
  EXPECT_EQ(prims[0].kind, GWPrimitive::POLYLINE);
  EXPECT_TRUE(prims[0].closed);
  ASSERT_EQ(prims[0].points.size(), 3u);
  // The shape's own (10, 0, 0) moved by its node's 5 along x.
  EXPECT_EQ(prims[0].points[1], Point3(15, 0, 0)) << "in world space";
  int gizmoEdges = 0;
  // Picks out gizmo edges by the green part of their colour alone, so no other polyline in this
  // scene may share that value.
  for (const GWPrimitive& p : prims)
    if (p.kind == GWPrimitive::POLYLINE && p.color.g == GetUIColor(UI_COLOR_GIZMO).g) ++gizmoEdges;
  EXPECT_EQ(gizmoEdges, 12);
  // The camera draws no lines of its own, so a marker in the camera colour stands at its node's
  // position.
  const GWPrimitive& marker = prims.back();
  EXPECT_EQ(marker.kind, GWPrimitive::MARKER);
  EXPECT_EQ(marker.points[0], Point3(-20, 0, 0));
  EXPECT_EQ(marker.color.b, GetUIColor(UI_COLOR_CAMERA).b);
}

TEST_F(SceneView, AMeshBeyondTheBudgetIsLeftOutWithItsReason) {
  auto* tri = new TriObject;
  Mesh& mesh = tri->GetMesh();
  mesh.setNumVerts(3);
  mesh.setNumFaces(1000);
  // All the faces share the same three vertices; their number alone makes the wireframe need more
  // than the 1000 allowed below.
  for (Face& f : mesh.faces) f.setVerts(0, 1, 2);
  ip->CreateObjectNode(tri, "Ball");
  const uint64_t before = GetMemoryBudget()->Limit();
  GetMemoryBudget()->SetLimit(1000);
  ViewExp view(TopView());
  DrawSceneNodes(ip->GetScene(), 0, view);
  // The budget is shared by the whole program. Its limit is put back before the checks, because a
  // failing ASSERT returns at once and would leave later tests with 1000.
  GetMemoryBudget()->SetLimit(before);
  EXPECT_TRUE(view.getGW()->primitives().empty());
  const std::optional<std::string> refusal = GetMemoryBudget()->TakeRefusal();
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->find("the wireframe of 'Ball'"), std::string::npos) << *refusal;
}

TEST(ViewportGrid, TheGridKeepsToItsLineCountWhateverTheValues) {
  // Spacing 10 over an extent of 100 gives lines from -100 to 100, 21 in each direction and 42 in
  // all. The extreme ratio is capped at 201 per direction, and a zero, NAN or infinite value must
  // draw nothing.
  const struct {
    float spacing, extent;
    size_t most;
  } cases[] = {{10, 100, 2 * 21}, {1e-30f, 1e30f, 2 * 201}, {0, 100, 0}, {NAN, 100, 0}, {10, INFINITY, 0}};
  for (const auto& c : cases) {
    ViewExp view(TopView());
    DrawGrid(view, c.spacing, c.extent);
    EXPECT_LE(view.getGW()->primitives().size(), c.most) << c.spacing << " " << c.extent;
    // The first case must reach its count exactly; for the others the number is only an upper
    // limit, so a grid that drew nothing at all would otherwise pass.
    if (c.most == 2 * 21) {
      EXPECT_EQ(view.getGW()->primitives().size(), c.most);
    }
  }
}

TEST_F(SceneView, TheBoxOfNodesHoldsTheirPointsOrPivots) {
  auto* box = new BoxObject;
  INode* a = ip->CreateObjectNode(box, "Box");
  a->SetNodeTM(0, TransMatrix(Point3(100, 0, 0)));
  // Without an object there are no points, so this node adds its pivot (0, -50, 7) to the box.
  INode* empty = ip->CreateObjectNode(nullptr, "Empty");
  empty->SetNodeTM(0, TransMatrix(Point3(0, -50, 7)));
  const Box3 b = NodesBox({a, empty}, 0);
  ASSERT_FALSE(b.IsEmpty());
  // The lowest y comes from the empty node's pivot, which holds while the default box reaches no
  // lower than -50 itself.
  EXPECT_EQ(b.pmin.y, -50);
  // The box's points reach beyond its pivot at x = 100; a result of exactly 100 would mean that
  // only the pivot was used.
  EXPECT_GT(b.pmax.x, 100);
  EXPECT_TRUE(NodesBox({}, 0).IsEmpty());
}
