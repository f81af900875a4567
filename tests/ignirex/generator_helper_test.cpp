// The generator helper: combs on a circle, phases, sampled splines, combs of
// combs, change handling, clones, persistence, display, picking and creation.
#include <gtest/gtest.h>

#include <cmath>

#include "HelperScene.h"
#include "helpers/IgnirexVec.h"
#include "host/creation.h"
#include "host/memory_budget.h"
#include "host/scene_file.h"

namespace {

using GeneratorHelperTest = HelperScene;

// Adds up the n - 1 straight pieces; a single point gives 0.
float polylineLength(const Point3* pts, int n) {
  float l = 0;
  for (int k = 0; k + 1 < n; ++k) l += Length(pts[k + 1] - pts[k]);
  return l;
}

// One setting of the comb and the direction it must give. The direction is a function of the base
// point because, for the radial cases, each flame on the circle points a different way.
struct CombCase {
  const char* name;
  int swapNormals;
  float rotateV;
  // The expected unit direction of a flame whose base is at `base` on the circle.
  Point3 (*direction)(const Point3& base);
};

// The circles lie around the origin, so the normalised base point is itself the outward direction
// and its negative the inward one.
const CombCase combCases[] = {
    {"inwards", 0, 0, [](const Point3& b) { return -1.0f * Normalize(b); }},
    {"outwards with swapped normals", 1, 0, [](const Point3& b) { return Normalize(b); }},
    {"up with Rotate V 90", 0, 90, [](const Point3&) { return Point3(0, 0, 1); }},
    {"down with swapped normals and Rotate V 90", 1, 90,
     [](const Point3&) { return Point3(0, 0, -1); }},
};

}  // namespace

TEST_F(GeneratorHelperTest, CombOnACircleFollowsNormalsAndRotation) {
  INode* ring = circle(50);
  for (const CombCase& c : combCases) {
    SCOPED_TRACE(c.name);
    IgnirexGen* gen = helper(ring);
    gen->SetPBValue(GEN_SWAP_NORMALS, 0, c.swapNormals);
    gen->SetPBValue(GEN_ROTATE_V, 0, c.rotateV);
    const GenFlameSet& set = gen->flameSet();
    // The number of flames and segments is not set here, so ten flames of six points, that is five
    // segments, are the helper's defaults.
    ASSERT_EQ(set.flameCount, 10);
    ASSERT_EQ(set.pointsPerFlame, 6);
    for (int j = 0; j < set.flameCount; ++j) {
      const Point3* f = set.flame(j);
      // The tolerance is wide because a Bezier spline only approximates a circle.
      EXPECT_NEAR(Length(f[0]), 50, 0.05) << "flame " << j << " starts on the circle";
      EXPECT_NEAR(polylineLength(f, 6), 10, 1e-3);
      const Point3 expected = c.direction(f[0]);
      for (int k = 1; k < 6; ++k) {
        // A length of 10 over five segments puts point k at distance 2k from the base. Dividing by
        // that gives a unit vector for each k: point 5 is 10 away and is divided by 10. A flame
        // that curved or had uneven steps would fail at some k.
        const Point3 d = (f[k] - f[0]) / (2.0f * float(k));
        EXPECT_NEAR(d.x, expected.x, 2e-3) << "flame " << j << " point " << k;
        EXPECT_NEAR(d.y, expected.y, 2e-3) << "flame " << j << " point " << k;
        EXPECT_NEAR(d.z, expected.z, 2e-3) << "flame " << j << " point " << k;
      }
    }
    // Consecutive flames are a tenth of the circle apart.
    const float a0 = std::atan2(set.flame(0)[0].y, set.flame(0)[0].x);
    const float a1 = std::atan2(set.flame(1)[0].y, set.flame(1)[0].x);
    EXPECT_NEAR(a0, 0, 1e-4);
    EXPECT_NEAR(a1, TWOPI / 10, 0.02);
  }
}

TEST_F(GeneratorHelperTest, PhaseWrapsIntoOneTurn) {
  // same is the phase brought into one turn: 1.25 loses its whole turn and leaves 0.25, while
  // -0.25 counts back from the end to 0.75. A float as large as 1e30 has no fractional part, so it
  // gives 0.
  const struct {
    float phase, same;
  } cases[] = {{0, 0}, {1.25f, 0.25f}, {-0.25f, 0.75f}, {7.5f, 0.5f}, {1e30f, 0}};
  // An equal circle built outside the scene and turned into a spline directly. It says where a
  // flame at a given phase must stand without going through the helper.
  const Spline3D probe = [] {
    CircleShape c;
    c.GetParamBlock()->SetValue(CircleShape::RADIUS, 0, 20.0f);
    BezierShape b;
    c.MakeBezier(0, b);
    return b.GetSpline(0);
  }();
  INode* ring = circle(20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    EXPECT_FLOAT_EQ(wrapUnit(c.phase), c.same);
    IgnirexGen* gen = helper(ring);
    // With a single flame its base depends on the phase alone, not on the spacing between flames.
    gen->SetPBValue(GEN_NUMBER_OF_FLAMES, 0, 1);
    gen->SetPBValue(GEN_PHASE, 0, c.phase);
    ASSERT_EQ(gen->flameSet().flameCount, 1);
    const Point3 base = gen->flameSet().flame(0)[0];
    const Point3 expected = probe.InterpCurve3D(c.same);
    EXPECT_NEAR(base.x, expected.x, 1e-4);
    EXPECT_NEAR(base.y, expected.y, 1e-4);
  }
}

TEST_F(GeneratorHelperTest, OriginalSplineSamplesEqualStepsInSegmentUnits) {
  // Two straight segments: parameters 0 and 0.5 of each, then the end.
  IgnirexGen* gen = helper(line({{0, 0, 0}, {10, 0, 0}, {10, 20, 0}}));
  // Type 0 turns the spline itself into one flame, where type 1 grows a comb of flames along it.
  gen->SetPBValue(GEN_GENERATION_TYPE, 0, 0);
  gen->SetPBValue(GEN_NUMBER_OF_SEGMENTS, 0, 4);
  const GenFlameSet& set = gen->flameSet();
  ASSERT_EQ(set.flameCount, 1);
  ASSERT_EQ(set.flamesPerSpline, 1);
  ASSERT_EQ(set.pointsPerFlame, 5);
  // Four steps over two spline segments are half a segment each, whatever the segment's length. So
  // the points are 5 apart on the first segment, which is 10 long, and 10 apart on the second,
  // which is 20 long.
  const Point3 expected[] = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 20, 0}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(set.flame(0)[k].x, expected[k].x, 1e-4) << k;
    EXPECT_NEAR(set.flame(0)[k].y, expected[k].y, 1e-4) << k;
  }
}

TEST_F(GeneratorHelperTest, AHelperPickingAHelperUsesItsFlamesAsSplines) {
  INode* aNode = nullptr;
  IgnirexGen* a = helper(circle(30), &aNode, "A");
  a->SetPBValue(GEN_NUMBER_OF_FLAMES, 0, 4);
  IgnirexGen* b = helper(aNode, nullptr, "B");
  b->SetPBValue(GEN_GENERATION_TYPE, 0, 0);  // the same points back, one flame per spline
  // Each of A's four flames is read as a spline of its own. Six points sampled in equal steps fall
  // back on the six points they came from.
  ASSERT_EQ(b->flameSet().flameCount, 4);
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(b->flameSet().flame(j)[k].x, a->flameSet().flame(j)[k].x, 1e-4);
      EXPECT_NEAR(b->flameSet().flame(j)[k].y, a->flameSet().flame(j)[k].y, 1e-4);
    }
  // A comb on every flame of A: 4 splines of 3 flames.
  b->SetPBValue(GEN_GENERATION_TYPE, 0, 1);
  b->SetPBValue(GEN_NUMBER_OF_FLAMES, 0, 3);
  // The number of flames counts per spline, so the total is 4 times 3.
  EXPECT_EQ(b->flameSet().flameCount, 12);

  // A picking B now would have the two read each other without end.
  std::string why;
  EXPECT_FALSE(a->PickNode("spline", ip->GetINodeByName("B"), why));
  EXPECT_NE(why.find("loop"), std::string::npos) << why;
  // A refused pick leaves the earlier spline in place.
  EXPECT_EQ(a->sourceNode()->GetName(), "Circle");
}

TEST_F(GeneratorHelperTest, PickingPlacesTheHelperOnTheSplineAndRefusesOtherObjects) {
  INode* ring = circle(10);
  ring->SetNodeTM(0, TransMatrix(Point3(5, 6, 7)));
  INode* node = nullptr;
  IgnirexGen* gen = helper(ring, &node);
  // Picking makes the spline's node the parent and moves the helper to its position.
  EXPECT_EQ(node->GetParentNode(), ring);
  EXPECT_EQ(node->GetNodeTM(0).GetTrans(), Point3(5, 6, 7));
  EXPECT_EQ(gen->PickedNodes("spline"), std::vector<INode*>{ring});

  std::string why;
  INode* box = boxGizmo(10, 10, 10);
  // Three refusals follow: an object that is no shape, the helper's own node, and a list name the
  // helper does not have. Only the first checks the reason text.
  EXPECT_FALSE(gen->PickNode("spline", box, why));
  EXPECT_NE(why.find("only shapes"), std::string::npos) << why;
  EXPECT_FALSE(gen->PickNode("spline", node, why));
  EXPECT_FALSE(gen->PickNode("emitters", ring, why));

  // A helper that was never placed cannot pick.
  IgnirexGen loose(false);
  EXPECT_FALSE(loose.PickNode("spline", ring, why));
  EXPECT_EQ(why, "You must first create the IgnirexGen object");
}

TEST_F(GeneratorHelperTest, ChangesRebuildTheFlamesTheyShape) {
  INode* ring = circle(10);
  IgnirexGen* gen = helper(ring);
  // lastBuildTime reports the scene time of the last build, so moving the clock before each change
  // tells a new build from an old one: 320 stays if nothing was rebuilt, 640 appears if something
  // was.
  ip->SetTime(320);
  gen->SetPBValue(GEN_NUMBER_OF_FLAMES, 0, 7);
  EXPECT_EQ(gen->flameSet().flameCount, 7);
  EXPECT_EQ(gen->lastBuildTime(), 320);
  ip->SetTime(640);
  gen->SetPBValue(GEN_ICON_SIZE, 0, 3.0f);  // display only: no rebuild
  EXPECT_EQ(gen->lastBuildTime(), 320);

  // A changed spline marks the flames stale and rebuilds them.
  static_cast<CircleShape*>(ring->GetObjectRef())->GetParamBlock()->SetValue(CircleShape::RADIUS, 0, 40.0f);
  // No call for the flames stands between the radius change and this check, so the rebuild has to
  // come from the change notice itself.
  EXPECT_EQ(gen->lastBuildTime(), 640);
  EXPECT_NEAR(Length(gen->flameSet().flame(0)[0]), 40, 0.05);

  // Without its spline the helper has no flames.
  ip->DeleteNode(ring);
  // Deleting the node must clear the helper's reference too, or it would keep pointing to a node
  // that is gone.
  EXPECT_EQ(gen->sourceNode(), nullptr);
  EXPECT_EQ(gen->flameSet().flameCount, 0);
}

TEST_F(GeneratorHelperTest, AnimatedParametersAreReadAtTheBuildTime) {
  IgnirexGen* gen = helper(circle(10));
  // With animation on, the two calls set keys at 0 and 1000; with it off, the second would not
  // make a key of its own.
  SetAnimateOn(true);
  gen->SetPBValue(GEN_LENGTH, 0, 10.0f);
  gen->SetPBValue(GEN_LENGTH, 1000, 30.0f);
  SetAnimateOn(false);
  // The later time is built first and the earlier one second, so a build that kept the length of
  // the previous one would fail either way.
  gen->updateFlames(1000);
  EXPECT_NEAR(polylineLength(gen->flameSet().flame(0), 6), 30, 1e-3);
  gen->updateFlames(0);
  EXPECT_NEAR(polylineLength(gen->flameSet().flame(0), 6), 10, 1e-3);
}

TEST_F(GeneratorHelperTest, ValuesFromFilesBeyondTheMemoryBudgetLeaveNoFlames) {
  IgnirexGen* gen = helper(circle(10));
  // Takes out any refusal an earlier test left behind, so the one read below belongs to this test.
  GetMemoryBudget()->TakeRefusal();
  // One mebibyte, far too little for a billion flames.
  GetMemoryBudget()->SetLimit(1 << 20);
  gen->SetPBValue(GEN_NUMBER_OF_FLAMES, 0, 1000000000);
  EXPECT_EQ(gen->flameSet().flameCount, 0);
  // The limit is put back before the first ASSERT, which could leave the test early and let the
  // limit leak into later ones.
  GetMemoryBudget()->SetLimit(0);
  const auto refusal = GetMemoryBudget()->TakeRefusal();
  ASSERT_TRUE(refusal.has_value());
  // The refusal names the parameter with its value and the helper's node, so that a user can find
  // what to lower.
  EXPECT_NE(refusal->find("'Number of flames' 1000000000"), std::string::npos) << *refusal;
  EXPECT_NE(refusal->find("'Gen'"), std::string::npos) << *refusal;
  // A negative display share neither loops nor draws.
  gen->SetPBValue(GEN_NUMBER_OF_FLAMES, 0, 3);
  gen->SetPBValue(GEN_NUMBER_OF_SEGMENTS, 0, 2);
  gen->SetPBValue(GEN_DISPLAY_FLAMES, 0, -5);
  ViewExp view(topView());
  gen->Display(0, ip->GetINodeByName("Gen"), &view, 0);
  EXPECT_EQ(view.getGW()->primitives().size(), 1u);  // the marker alone
}

TEST_F(GeneratorHelperTest, CloneKeepsValuesButNotTheSpline) {
  IgnirexGen* gen = helper(circle(10));
  gen->SetPBValue(GEN_BEND_U, 0, 12.5f);
  SetAnimateOn(true);
  gen->SetPBValue(GEN_PHASE, 0, 0.0f);
  gen->SetPBValue(GEN_PHASE, 800, 0.5f);
  SetAnimateOn(false);
  RemapDir remap;
  auto* copy = static_cast<IgnirexGen*>(remap.CloneRef(gen));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->created());
  // The spline is left out of the copy, while the values, the keys and the created state are kept.
  EXPECT_EQ(copy->sourceNode(), nullptr);
  EXPECT_EQ(copy->params().bendU, 12.5f);
  float phase = 0;
  Interval valid = FOREVER;
  // Time 400 lies halfway between the keys, 0 at time 0 and 0.5 at time 800, so about 0.25 is
  // expected. The wide tolerance leaves room for a curve that is not straight.
  copy->GetPBValue(GEN_PHASE, 400, phase, valid);
  EXPECT_NEAR(phase, 0.25f, 0.1f);
  EXPECT_GT(phase, 0.0f);
  copy->DeleteMe();
}

TEST_F(GeneratorHelperTest, SavedHelperReloadsWithItsSplineAndFlames) {
  INode* node = nullptr;
  IgnirexGen* gen = helper(circle(25), &node);
  gen->SetPBValue(GEN_NUMBER_OF_FLAMES, 0, 6);
  gen->SetPBValue(GEN_ROTATE_U, 0, 30.0f);
  // A copy by value, because reading the file replaces the scene that gen belongs to.
  const std::vector<Point3> before = gen->flameSet().points;
  const std::vector<uint8_t> bytes = WriteSceneBytes(ip->GetScene(), SceneFileSettings());
  ReadSceneBytes(bytes.data(), bytes.size(), "helper.irs");
  INode* loaded = ip->GetINodeByName("Gen");
  ASSERT_NE(loaded, nullptr);
  auto* again = dynamic_cast<IgnirexGen*>(loaded->GetObjectRef()->FindBaseObject());
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->sourceNode(), nullptr);
  EXPECT_EQ(again->sourceNode()->GetName(), "Circle");
  EXPECT_EQ(loaded->GetParentNode(), again->sourceNode());
  EXPECT_EQ(again->params().rotateU, 30.0f);
  // Exact equality: the flames after loading must match point for point, not just closely.
  EXPECT_EQ(again->flameSet().points, before);
}

TEST_F(GeneratorHelperTest, DisplayDrawsTheMarkerAndEveryFewFlamesInTheNodesColour) {
  INode* node = nullptr;
  IgnirexGen* gen = helper(circle(40), &node);
  node->SetWireColor(0x00332211);
  // The percentage picks how many of the ten flames are drawn. Each row also fixes the colour: the
  // wire colour for a plain node, and the selection or freeze colour in its place when the node is
  // in that state.
  const struct {
    int percent;
    bool select, freeze;
    size_t flames;
    Color color;
  } cases[] = {
      {100, false, false, 10, ColorFromBGR(0x00332211)},
      {50, true, false, 5, GetUIColor(UI_COLOR_SELECTION)},
      {0, false, true, 0, GetUIColor(UI_COLOR_FREEZE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    gen->SetPBValue(GEN_DISPLAY_FLAMES, 0, c.percent);
    node->SetSelected(c.select);
    node->SetFrozen(c.freeze);
    ViewExp view(topView());
    gen->Display(0, node, &view, 0);
    const auto& record = view.getGW()->primitives();
    // One marker plus five segments per flame: 51, 26 and 1 primitives for the three cases.
    ASSERT_EQ(record.size(), 1 + c.flames * 5);  // five segments a flame
    EXPECT_EQ(record[0].kind, GWPrimitive::MARKER);
    EXPECT_EQ(record[0].marker, MARKER_CIRCLE);
    EXPECT_EQ(record[0].color, c.color);
    if (c.flames == 5) {
      // Counted down from the last flame: 9, 7, 5, 3, 1.
      EXPECT_EQ(record[1].points[0], gen->flameSet().flame(9)[0] * node->GetObjectTM(0));
      // Entry 0 is the marker and entries 1 to 5 are the segments of flame 9, so the next flame
      // drawn starts at entry 6.
      EXPECT_EQ(record[6].points[0], gen->flameSet().flame(7)[0] * node->GetObjectTM(0));
    }
  }
  gen->SetPBValue(GEN_SHOW_GIZMO, 0, 0);
  ViewExp view(topView());
  gen->Display(0, node, &view, 0);
  EXPECT_EQ(view.getGW()->primitives().size(), 1u);
}

TEST_F(GeneratorHelperTest, HitTestFindsFlamesWithinFourPixels) {
  INode* node = nullptr;
  IgnirexGen* gen = helper(circle(40), &node);
  // Flame 0 runs from (40, 0) to (30, 0): pixels (140, 100) to (130, 100),
  // in segments two pixels long.
  const struct {
    IPoint2 at;
    int flags;
    bool hit;
    size_t logged;
  } cases[] = {
      {{135, 102}, 0, true, 4},  // every segment but the one from x 130 to 132
      {{135, 110}, 0, false, 0},
      {{131, 100}, HIT_ABORTONHIT, true, 1},
  };
  for (const auto& c : cases) {
    ViewExp view(topView());
    IPoint2 p = c.at;
    const int hit = gen->HitTest(0, node, 0, 0, c.flags, &p, &view);
    EXPECT_EQ(hit != 0, c.hit) << c.at.x << "," << c.at.y;
    if (c.hit) {
      ASSERT_FALSE(view.GetHitLog().empty());
      EXPECT_EQ(view.ClosestHit()->node, node);
      EXPECT_LE(view.ClosestHit()->distance, 4.0f);
    }
    EXPECT_EQ(view.GetHitLog().size(), c.logged);
    // The pick mode is needed only while the hits are tested. Left on, it would carry over into
    // later drawing in the same window.
    EXPECT_EQ(view.getGW()->getRndLimits() & GW_PICK, 0u) << "limits are restored";
  }
  // A helper without flames is always hit.
  IgnirexGen* empty = helper(nullptr, nullptr, "Empty");
  ViewExp view(topView());
  IPoint2 far{0, 0};
  // The point is far from anything drawn, yet the answer is still a hit: without flames there
  // would be nothing else to select the helper by.
  EXPECT_EQ(empty->HitTest(0, ip->GetINodeByName("Empty"), 0, 0, 0, &far, &view), 1);
}

TEST_F(GeneratorHelperTest, OneClickCreatesTheHelperOnTheSnappedPoint) {
  ViewExp view(topView());
  view.SetSnap(10);
  auto* gen = new IgnirexGen(false);
  INode* node = CreateWithMouse(gen, view, {{MOUSE_POINT, 0, {123, 84}}});
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(gen->created());
  EXPECT_EQ(node->GetName(), "IgnirexGen_01");
  // Each coordinate goes to the nearest multiple of ten: 23.5 to 20 and 15.5 to 20.
  EXPECT_EQ(node->GetNodeTM(0).GetTrans(), Point3(20, 20, 0));  // (23.5, 15.5) snapped
  // An abort before the click makes nothing.
  EXPECT_EQ(CreateWithMouse(new IgnirexGen(false), view, {{MOUSE_ABORT, 0, {0, 0}}}), nullptr);
  // Still only the node from the first click, so the aborted creation left none behind.
  EXPECT_EQ(ip->GetScene().NumNodes(), 1);
}

// A fresh helper holds every parameter at the default its description gives
// (what `ignirex info` lists, and what a reset gives back), including the
// ones its own cache does not keep.
TEST_F(GeneratorHelperTest, FreshHelpersHoldTheDefaultsTheirParametersDescribe) {
  auto* gen = new IgnirexGen(true);
  auto* vec = new IgnirexVec;
  ip->CreateObjectNode(gen, "Gen");
  ip->CreateObjectNode(vec, "Vec");
  // Both helpers are walked through their common base, block by block, so a parameter added to a
  // description is checked without touching this test.
  for (MultiBlock* helper : {static_cast<MultiBlock*>(gen), static_cast<MultiBlock*>(vec)}) {
    for (int b = 0; b < helper->blockCount(); ++b) {
      const MBBlockDesc* d = helper->blockDesc(b);
      for (int k = 0; k < d->count(); ++k) {
        const int id = d->ids()[k];
        // Starts at zero and compares as a Point3 in every case: a single number fills only x, and
        // the unused components are zero on both sides.
        float expected[3] = {0, 0, 0};
        const int type = helper->getDefault(id, expected);
        Interval valid = FOREVER;
        Point3 value;
        // The value has to be read through the overload that fits its type; whole numbers and
        // switches are read as int and then converted.
        if (type == TYPE_INT || type == TYPE_BOOL) {
          int v = 0;
          helper->GetPBValue(id, 0, v, valid);
          value.x = float(v);
        } else if (type == TYPE_POINT3 || type == TYPE_RGBA) {
          helper->GetPBValue(id, 0, value, valid);
        } else {
          helper->GetPBValue(id, 0, value.x, valid);
        }
        EXPECT_EQ(value, Point3(expected[0], expected[1], expected[2])) << helper->paramName(id);
      }
    }
  }
}

TEST_F(GeneratorHelperTest, WorldBoxOfARotatedHelperEnclosesItsFlames) {
  INode* ring = circle(20);
  // The tilt makes the box's axes differ from the world's, so the world box cannot simply be the
  // local one moved.
  ring->SetNodeTM(0, RotateXMatrix(0.7f) * TransMatrix(Point3(3, 0, 0)));
  INode* node = nullptr;
  IgnirexGen* gen = helper(ring, &node);
  Box3 local, world;
  gen->GetLocalBoundBox(0, node, nullptr, local);
  gen->GetWorldBoundBox(0, node, nullptr, world);
  const Matrix3 tm = node->GetNodeTM(0);
  for (int i = 0; i < 8; ++i) {
    // The three bits of i choose the maximum or minimum per axis: i = 5 takes x max, y min and z
    // max.
    const Point3 corner((i & 1) ? local.pmax.x : local.pmin.x, (i & 2) ? local.pmax.y : local.pmin.y,
                        (i & 4) ? local.pmax.z : local.pmin.z);
    const Point3 w = corner * tm;
    // A box is convex, so once it holds all eight transformed corners it holds the whole local
    // box, and with it the flames checked below.
    EXPECT_TRUE(world.Contains(w)) << i;
  }
  for (const Point3& p : gen->flameSet().points) EXPECT_TRUE(local.Contains(p));
}
