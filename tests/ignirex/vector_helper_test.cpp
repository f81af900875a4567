// The vector helper: its arrow and box, the vector and length the fire
// reads from it, creation by a drag, display, picking, cloning and saving,
// and the fire's own "Create vector".
#include <gtest/gtest.h>

#include <cmath>

#include "HelperScene.h"
#include "frame/ClassIds.h"
#include "helpers/IgnirexVec.h"
#include "host/creation.h"
#include "host/scene_file.h"

namespace {

using VectorHelperTest = HelperScene;

// With an `eps` of 0 the components must match exactly.
void expectNear(const Point3& a, const Point3& b, float eps, const char* what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

}  // namespace

TEST_F(VectorHelperTest, TheArrowAndItsBoxFollowTheIconSize) {
  auto* vec = new IgnirexVec;
  ip->CreateObjectNode(vec, "Arrow");
  vec->setIconSize(8, 0);
  vec->rebuildArrow();
  const Point3* a = vec->arrow();
  expectNear(a[0], Point3(0, 0, 0), 0, "pivot");
  // The arrow is one open line of ten points: pivot, tip, then each of the four barbs followed by
  // a return to the tip. The tip therefore sits at every odd index and the barbs at 2, 4, 6 and 8.
  for (int i : {1, 3, 5, 7, 9}) expectNear(a[i], Point3(0, 8, 0), 0, "tip");
  const Point3 barbs[] = {{1, 16.0f / 3, 1}, {-1, 16.0f / 3, 1}, {-1, 16.0f / 3, -1}, {1, 16.0f / 3, -1}};
  for (int k = 0; k < 4; ++k) expectNear(a[2 + 2 * k], barbs[k], 1e-6f, "barb");
  Box3 box;
  vec->GetLocalBoundBox(0, nullptr, nullptr, box);
  // The box covers 5 units each way around the pivot and is stretched to take in the tip: along Y
  // the maximum is 8 rather than 5, while the minimum stays at -5.
  expectNear(box.pmin, Point3(-5, -5, -5), 0, "box min");
  expectNear(box.pmax, Point3(5, 8, 5), 0, "box max");

  // A long arrow pointing down -Y stretches the box the other way.
  vec->setIconSize(-30, 0);
  vec->rebuildArrow();
  expectNear(vec->arrow()[1], Point3(0, -30, 0), 0, "tip of a negative arrow");
  vec->GetLocalBoundBox(0, nullptr, nullptr, box);
  expectNear(box.pmin, Point3(-5, -30, -5), 0, "box min");
  expectNear(box.pmax, Point3(5, 5, 5), 0, "box max");
}

TEST_F(VectorHelperTest, VectorOfTurnsTheArrowWithTheNodeAndLengthIsItsOwn) {
  auto* vec = new IgnirexVec;
  INode* node = ip->CreateObjectNode(vec, "Arrow");
  vec->setIconSize(10, 0);
  vec->setLength(42, 0);
  // The quarter turn carries (0, 10, 0) to (0, 0, 10). The translation is there to show that the
  // node's position does not leak into the vector.
  node->SetNodeTM(0, RotateXMatrix(DegToRad(90)) * TransMatrix(Point3(7, 8, 9)));
  expectNear(vec->vectorOf(node, 0), Point3(0, 0, 10), 1e-5f, "rotated 90 degrees about X");
  EXPECT_EQ(vec->lengthAt(0), 42);

  // The length is read at the time asked; the icon size is the cached one.
  SetAnimateOn(true);
  // With animation on, this leaves 42 at time 0 and 80 at 4800, so the value at 2400 is (42 + 80)
  // / 2 = 61.
  vec->SetPBValue(VEC_LENGTH, 4800, 80.0f);
  SetAnimateOn(false);
  EXPECT_NEAR(vec->lengthAt(2400), 61, 1e-3) << "halfway between the keys";
  node->SetNodeTM(0, ScaleMatrix(Point3(1, 3, 1)));
  expectNear(vec->vectorOf(node, 0), Point3(0, 30, 0), 1e-5f, "scaled by the node");
}

TEST_F(VectorHelperTest, AFirePickingTheHelperReadsItsDirectionAndLength) {
  Fire* fire = addFire();
  auto* vec = new IgnirexVec;
  INode* node = ip->CreateObjectNode(vec, "Arrow");
  vec->setIconSize(5, 0);
  vec->setLength(33, 0);
  // A quarter turn about Z carries the arrow (0, 5, 0) to (-5, 0, 0). The length of 33 differs
  // from the arrow's 5, so the checks below can tell which of the two the fire reads.
  node->SetNodeTM(0, RotateZMatrix(DegToRad(90)));
  std::string why;
  ASSERT_TRUE(fire->PickNode("vector", node, why)) << why;
  EXPECT_EQ(fire->vectorNode(), node);
  expectNear(fire->GetFlameDirection(0), Point3(-5, 0, 0), 1e-5f, "the arrow turned to -X");
  EXPECT_EQ(fire->GetFlameLength(0), 33);

  EXPECT_FALSE(fire->PickNode("vector", circle(5), why)) << "only a vector helper";
  // A refused pick leaves the earlier one in place.
  EXPECT_EQ(fire->vectorNode(), node);
}

TEST_F(VectorHelperTest, DraggingCreatesTheHelperAndATinyDragAbortsIt) {
  // The drag distance is truncated to whole pixels and must reach 3: (2, 2) gives 2.83, hence 2,
  // and is refused, while (0, 3) is accepted. Screen rows grow downwards, so releasing at row 80
  // after pressing at 100 gives +20, and releasing at 115 gives -15.
  const struct {
    const char* name;
    IPoint2 release;
    bool created;
    float size;  // the signed drag along the plane's Y
  } cases[] = {
      {"2 pixels", {102, 100}, false, 0},
      {"2 pixels diagonally (2.8 truncated)", {102, 102}, false, 0},
      {"3 pixels", {100, 97}, true, 3},
      {"20 pixels up", {100, 80}, true, 20},
      {"15 pixels down", {100, 115}, true, -15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewExp view(topView());
    auto* vec = new IgnirexVec;
    const int before = ip->GetScene().NumNodes();
    INode* node = CreateWithMouse(vec, view,
                                  {{MOUSE_POINT, 0, {100, 100}},
                                   {MOUSE_MOVE, 1, {c.release.x, c.release.y}},
                                   {MOUSE_POINT, 1, {c.release.x, c.release.y}}});
    if (!c.created) {
      EXPECT_EQ(node, nullptr);
      EXPECT_EQ(ip->GetScene().NumNodes(), before) << "the node is gone again";
      continue;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(vec->iconSize(), c.size);
    // One drag sets both the icon size and the length, sign included.
    EXPECT_EQ(vec->length(), c.size);
    float icon = 0;
    Interval valid = FOREVER;
    // Read from the parameter block as well, since iconSize() returns a cached value that could be
    // right while the block is not.
    vec->GetPBValue(VEC_ICON_SIZE, 0, icon, valid);
    EXPECT_EQ(icon, c.size) << "written to the block at time 0";
    expectNear(vec->arrow()[1], Point3(0, c.size, 0), 0, "the arrow points the way of the drag");
    // Pixel (100, 100) has its centre half a unit off the origin.
    expectNear(node->GetNodeTM(0).GetTrans(), Point3(0.5f, -0.5f, 0), 1e-4f, "placed where the press was");
    ip->DeleteNode(node);
  }
  ViewExp view(topView());
  // Aborting after the press must give no node, whatever the distance.
  EXPECT_EQ(CreateWithMouse(new IgnirexVec, view, {{MOUSE_POINT, 0, {100, 100}}, {MOUSE_ABORT, 1, {0, 0}}}),
            nullptr);
}

TEST_F(VectorHelperTest, DisplayDrawsMarkerLabelAndArrowInTheStateColour) {
  auto* vec = new IgnirexVec;
  INode* node = ip->CreateObjectNode(vec, "Arrow");
  node->SetNodeTM(0, TransMatrix(Point3(10, 20, 0)));
  const struct {
    bool selected, frozen;
    int color;
  } states[] = {{false, false, UI_COLOR_HELPER}, {true, false, UI_COLOR_SELECTION},
                {true, true, UI_COLOR_FREEZE}, {false, true, UI_COLOR_FREEZE}};
  // The last two states show that frozen wins over selected: both give the freeze colour.
  for (const auto& s : states) {
    node->SetSelected(s.selected);
    node->SetFrozen(s.frozen);
    ViewExp view(topView());
    vec->Display(0, node, &view, 0);
    const auto& prims = view.getGW()->primitives();
    ASSERT_EQ(prims.size(), 3u);
    EXPECT_EQ(prims[0].kind, GWPrimitive::MARKER);
    EXPECT_EQ(prims[0].marker, MARKER_CIRCLE);
    EXPECT_EQ(prims[1].kind, GWPrimitive::TEXT);
    EXPECT_EQ(prims[1].text, "IV");
    ASSERT_EQ(prims[2].kind, GWPrimitive::POLYLINE);
    ASSERT_EQ(prims[2].points.size(), 10u);
    EXPECT_FALSE(prims[2].closed);
    // The points are drawn already transformed: the default size of 10 puts the tip at (0, 10, 0),
    // and the node's (10, 20, 0) moves it to (10, 30, 0).
    expectNear(prims[2].points[1], Point3(10, 30, 0), 1e-5f, "the tip in world space");
    const Color want = GetUIColor(s.color);
    for (const GWPrimitive& p : prims) {
      EXPECT_EQ(p.color.r, want.r);
      EXPECT_EQ(p.color.g, want.g);
      EXPECT_EQ(p.color.b, want.b);
    }
  }
  // Display remembers the node it last drew for.
  EXPECT_EQ(vec->lastNode(), node);
}

TEST_F(VectorHelperTest, HitTestFindsTheShaftAndTheBarbsWithinFourPixels) {
  auto* vec = new IgnirexVec;  // icon size 10: the shaft from (0, 0) to (0, 10)
  INode* node = ip->CreateObjectNode(vec, "Arrow");
  const struct {
    IPoint2 p;
    bool hit;
  } cases[] = {{{100, 95}, true},   // on the shaft
               {{104, 95}, true},   // four pixels beside it
               {{106, 95}, false},  // six pixels
               {{100, 89}, true},   // just past the tip
               {{100, 120}, false}};
  for (const auto& c : cases) {
    ViewExp view(topView());
    IPoint2 p = c.p;
    // In this view a unit is a pixel and the shaft runs from row 100 at the pivot up to row 90 at
    // the tip. Row 95 is its middle, and row 89 lies one pixel beyond the tip.
    EXPECT_EQ(vec->HitTest(0, node, 0, 0, 0, &p, &view) != 0, c.hit) << p.x << "," << p.y;
    EXPECT_EQ(view.GetHitLog().empty(), !c.hit);
    EXPECT_TRUE(view.getGW()->primitives().empty()) << "picking draws nothing";
  }
  // Without abort-on-hit every segment through the tip is logged; with it, one.
  ViewExp all(topView()), first(topView());
  IPoint2 tip{100, 90};
  vec->HitTest(0, node, 0, 0, 0, &tip, &all);
  vec->HitTest(0, node, 0, 0, HIT_ABORTONHIT, &tip, &first);
  // Ten points make nine segments, and since every second point is the tip, all nine touch it.
  EXPECT_EQ(all.GetHitLog().size(), 9u);
  EXPECT_EQ(first.GetHitLog().size(), 1u);
}

TEST_F(VectorHelperTest, CloneAndSavedSceneKeepTheValues) {
  auto* vec = new IgnirexVec;
  INode* node = ip->CreateObjectNode(vec, "Arrow");
  vec->setIconSize(12, 0);
  SetAnimateOn(true);
  vec->setLength(20, 0);
  // The two keys give (20 + 60) / 2 = 40 at time 2400. A copy that kept only one value would show
  // 20 or 60 there.
  vec->setLength(60, 4800);
  SetAnimateOn(false);
  node->SetNodeTM(0, RotateXMatrix(DegToRad(90)));

  RemapDir remap;
  auto* copy = static_cast<IgnirexVec*>(vec->Clone(remap));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->iconSize(), 12);
  EXPECT_NEAR(copy->lengthAt(2400), 40, 1e-3) << "the keys came along";
  // The copy was never put on a node, so the test frees it itself.
  copy->DeleteMe();

  Fire* fire = addFire();
  std::string why;
  ASSERT_TRUE(fire->PickNode("vector", node, why)) << why;
  const std::vector<uint8_t> bytes = WriteSceneBytes(ip->GetScene(), SceneFileSettings());
  ReadSceneBytes(bytes.data(), bytes.size(), "vector.irs");
  // Node, helper and fire are looked up again after the read, not reached through the earlier
  // pointers.
  INode* loaded = ip->GetINodeByName("Arrow");
  ASSERT_NE(loaded, nullptr);
  auto* back = dynamic_cast<IgnirexVec*>(loaded->GetObjectRef());
  ASSERT_NE(back, nullptr);
  // Refills the cached icon size from the loaded block before iconSize() is asked for it.
  back->refreshCache(0);
  EXPECT_EQ(back->iconSize(), 12);
  EXPECT_NEAR(back->lengthAt(2400), 40, 1e-3);
  auto* loadedFire = static_cast<Fire*>(ip->GetAtmospheric(0));
  // The fire's reference must lead to the node that was read with it.
  EXPECT_EQ(loadedFire->vectorNode(), loaded);
  expectNear(loadedFire->GetFlameDirection(0), Point3(0, 0, 12), 1e-4f, "direction after loading");
}

TEST_F(VectorHelperTest, CreateVectorPointsAlongTheFiresDirectionWithItsLength) {
  // (3, 0, 4) with length 20 should give the arrow (12, 0, 16). (0, -2, 0) and (0, 1, 0) lie on
  // the arrow's own Y axis, where a cross product yields no axis to turn about. A zero direction
  // has nothing to normalize and falls back to +Z.
  const struct {
    Point3 direction;
    float length;
  } cases[] = {{{0, 0, 1}, 55}, {{3, 0, 4}, 20}, {{0, -2, 0}, 10}, {{0, 1, 0}, 7}, {{0, 0, 0}, 30}};
  for (const auto& c : cases) {
    Fire* fire = addFire();
    fire->SetPBValue(PB_DIRECTION, 0, c.direction);
    fire->SetPBValue(PB_LENGTH, 0, c.length);
    const int redraws = ip->RedrawViewsCount();
    fire->CreateVector();
    INode* node = fire->vectorNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetObjectRef()->ClassID(), VECTOR_HELPER_CLASS_ID);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the name open.
    EXPECT_EQ(node->GetName().rfind("IgnirexVec_", 0), 0u) << node->GetName();
    EXPECT_GT(ip->RedrawViewsCount(), redraws);
    const Point3 want = c.direction.Length() > 0 ? Normalize(c.direction) : Point3(0, 0, 1);
    // Read through the new node, so it is the node's transform applied to the arrow and not the
    // fire's own direction parameter; its size is the arrow's length.
    const Point3 got = fire->GetFlameDirection(0);
    expectNear(Normalize(got), want, 1e-5f, "direction");
    EXPECT_NEAR(got.Length(), c.length, 1e-3) << "the arrow is as long as the flames";
    EXPECT_EQ(fire->GetFlameLength(0), c.length);
  }
}
