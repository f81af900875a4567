// The flame shape and the fire's shape node: which points a line keeps,
// building the node once, placing it, refilling it in its own space,
// redraws, automatic updates that stay out of renders and of the fire's own
// work, copies, saving with back-patching, and the force warps bound to it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FireFixture.h"
#include "TestGenerator.h"
#include "frame/ClassIds.h"
#include "helpers/SimpleFireShape.h"
#include "host/node_picking.h"
#include "host/pixel_layers.h"
#include "host/primitives.h"
#include "host/scene_file.h"
#include "host/spacewarps.h"
#include "shared/FirePalettes.h"
#include "shared/FlameLines.h"

namespace {

// Overrides nothing but its class id, which is enough for addGenerator to have an object to put on
// a generator's node.
class Lump : public GeomObject {
 public:
  Class_ID ClassID() override { return Class_ID(0x7E57, 2); }
};

struct FlameShapeTest : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    // The initialiser of a function-local static runs once per process, so the geometry classes
    // are registered by the first test of the fixture and not again by later ones.
    static const bool registered = [] {
      RegisterGeometryClasses(TheClassDirectory());
      return true;
    }();
    (void)registered;
    fire = addFire();
    fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
    fire->SetPBValue(PB_SPAWN_RATE, 0, 0.0f);
    fire->SetPBValue(PB_KILL_RATE, 0, 0.0f);
  }
  /// A test generator on a node of its own, picked up as the fire's emitter.
  TestGenerator* addGenerator(INode** node = nullptr) {
    INode* n = ip->CreateObjectNode(new Lump, "Lump");
    auto* g = new TestGenerator(n, fire);
    fire->adoptGenerator(g);
    if (node) *node = n;
    return g;
  }
  // Gives null in two cases: the fire has no shape node, or the node's base object is not a
  // SimpleFireShape and the cast fails. Tests that replace the node's object rely on the second.
  SimpleFireShape* shapeOf() {
    INode* n = fire->shapeNode();
    return n ? dynamic_cast<SimpleFireShape*>(n->GetObjectRef()->FindBaseObject()) : nullptr;
  }
  INode* plane(const char* name) {
    auto* p = new PlaneObject;
    p->GetParamBlock()->SetValue(PlaneObject::LENGTH, 0, 60.0f);
    p->GetParamBlock()->SetValue(PlaneObject::WIDTH, 0, 60.0f);
    return ip->CreateObjectNode(p, name);
  }
  Fire* fire = nullptr;
};

// The record borrows the storage of both vectors, so they must outlive it and must not be resized
// while it is in use. points is resized here to match alpha; every field not set stays zero, which
// makes the flame a live one.
FlameRecord recordWithAlpha(std::vector<float>& alpha, std::vector<Point3>& points) {
  FlameRecord r{};
  r.pointCount = int(alpha.size());
  r.alpha = alpha.data();
  points.resize(alpha.size());
  r.points = points.data();
  return r;
}

}  // namespace

TEST(FlameLines, APointStaysWhenItOrANeighbourIsVisible) {
  // In the first case entries 2 and 6 are visible, so 1, 2, 3 and 5, 6, 7 stay, while 0 and 4 have
  // no visible neighbour and go. At the ends there is only one neighbour to look at: a visible
  // first point of five keeps 0 and 1, a visible last one keeps 3 and 4. A negative alpha counts
  // as invisible.
  const struct {
    std::vector<float> alpha;
    std::vector<int> kept;
  } cases[] = {
      {{0, 0, 1, 0, 0, 0, 2, 0}, {1, 2, 3, 5, 6, 7}},
      {{0, 0, 0, 0}, {}},
      {{1, 0, 0, 0, 0}, {0, 1}},
      {{0, 0, 0, 0, 0.5f}, {3, 4}},
      {{1, 1, 1}, {0, 1, 2}},
      {{-1, 0, 0}, {}},
      {{3}, {0}},
  };
  for (const auto& c : cases) {
    std::vector<float> alpha = c.alpha;
    std::vector<Point3> points;
    const FlameRecord r = recordWithAlpha(alpha, points);
    std::vector<int> kept;
    for (int i = 0; i < r.pointCount; ++i)
      if (flamePointPresent(r, i)) kept.push_back(i);
    EXPECT_EQ(kept, c.kept) << "case with " << alpha.size() << " points";
    // The quick test for a whole flame must agree with the point test: a line exists exactly when
    // at least one point is kept.
    EXPECT_EQ(flameHasLine(r), !c.kept.empty());
  }
  std::vector<float> alpha = {1, 1};
  std::vector<Point3> points;
  FlameRecord dead = recordWithAlpha(alpha, points);
  // Both points are visible, so only the dead flag can take the line away.
  dead.dead = 1;
  EXPECT_FALSE(flameHasLine(dead));
}

TEST_F(FlameShapeTest, LinesKeepThePresentPointsOfLiveFlamesInTheNodesSpace) {
  TestGenerator* g = addGenerator();
  g->points = 8;
  fire->buildShapeNode();
  INode* node = fire->shapeNode();
  ASSERT_NE(node, nullptr);
  // Moves the node off the origin after it is built, so that points left in world space would
  // differ from the expected ones by 100 in x.
  node->SetNodeTM(0, TransMatrix(Point3(100, 0, 0)));
  // The frame's parameters are loaded before the build, as in the other tests that call Prepare
  // directly.
  fire->LoadFrameParams(0, 1);
  fire->Prepare(BUILD_VIEWPORT);
  // The first four records are edited by hand below, so there must be at least four.
  ASSERT_GE(fire->flameRecordCount(), 4);
  FlameRecord* f = fire->flames();
  const float pattern[8] = {0, 0, 1, 0, 0, 0, 2, 0};
  // The edits go into the built records, and fillFromFire then reads them as they are. Flame 0
  // keeps six of its eight points, flame 1 is dead, flame 2 has no visible point and flame 3 keeps
  // all eight.
  std::memcpy(f[0].alpha, pattern, sizeof pattern);
  f[1].dead = 1;
  for (int i = 0; i < 8; ++i) f[2].alpha[i] = 0;
  for (int i = 0; i < 8; ++i) f[3].alpha[i] = 1;

  SimpleFireShape* shape = shapeOf();
  ASSERT_NE(shape, nullptr);
  shape->fillFromFire(fire, 0);
  ASSERT_EQ(shape->shape.numLines(), fire->flameRecordCount() - 2) << "the dead and the invisible flame give none";
  const PolyLine& first = shape->shape.lines[0];
  ASSERT_EQ(first.numPts(), 6);
  const int kept[6] = {1, 2, 3, 5, 6, 7};
  for (int k = 0; k < 6; ++k) {
    // The node's transform is a pure translation, so subtracting its offset is the same as
    // applying its inverse.
    const Point3 want = f[0].points[kept[k]] - Point3(100, 0, 0);
    EXPECT_EQ(first[k], want) << "point " << kept[k] << " in the node's space";
  }
  EXPECT_FALSE(first.IsClosed());
  EXPECT_EQ(shape->shape.lines[1].numPts(), 8) << "flame 3, every point visible";
}

// No generator and no emitter is added here, so the build has nothing to grow flames from. The
// shape must still exist and simply be empty.
TEST_F(FlameShapeTest, AFireWithoutFlamesGivesAShapeWithoutLines) {
  fire->buildShapeNode();
  fire->rebuildShapeNode(true, 0, SHAPE_REDRAW_NONE);
  ASSERT_NE(shapeOf(), nullptr);
  EXPECT_EQ(shapeOf()->shape.numLines(), 0);
}

TEST_F(FlameShapeTest, BuildingTwiceKeepsOneNodeNamedColouredAndLocked) {
  addGenerator();
  fire->buildShapeNode();
  INode* node = fire->shapeNode();
  ASSERT_NE(node, nullptr);
  // The scene's node count is taken after the first build, so a second build that added a node
  // beside the first would show.
  const int nodes = ip->GetScene().NumNodes();
  fire->buildShapeNode();
  EXPECT_EQ(fire->shapeNode(), node);
  EXPECT_EQ(ip->GetScene().NumNodes(), nodes);
  EXPECT_EQ(node->GetName(), "IgnirexShapeNode");
  // Red sits in the lowest byte: 0xFF is 255, the next byte 0x96 is 150, and the blue byte above
  // it is 0.
  EXPECT_EQ(node->GetWireColor(), 0x000096FFu) << "red 255, green 150, blue 0";
  for (int kind : {INODE_LOCKPOS, INODE_LOCKROT, INODE_LOCKSCL})
    for (int axis : {INODE_LOCK_X, INODE_LOCK_Y, INODE_LOCK_Z}) EXPECT_TRUE(node->GetTransformLock(kind, axis));
  EXPECT_EQ(shapeOf()->fire(), fire);
  EXPECT_EQ(node->GetObjectRef()->ClassID(), FLAME_SHAPE_CLASS_ID);

  // A node whose object is no flame shape any more is replaced by a new one.
  node->SetObjectRef(new LinearShape);
  fire->buildShapeNode();
  ASSERT_NE(fire->shapeNode(), node);
  EXPECT_NE(shapeOf(), nullptr);
  // The replaced node stays in the scene and still holds the plain name, which is why the new one
  // gets a number.
  EXPECT_EQ(fire->shapeNode()->GetName(), "IgnirexShapeNode01") << "named unique by the host";
}

TEST_F(FlameShapeTest, OneEmitterAdoptsTheNodeAndTwoLeaveItAtTheOrigin) {
  INode* a = plane("A");
  INode* b = plane("B");
  // The emitter is both turned and moved, so the node's transform can only match it by being taken
  // over, not by resting at the identity.
  a->SetNodeTM(0, RotateZMatrix(0.3f) * TransMatrix(Point3(10, 20, 5)));
  b->SetNodeTM(0, TransMatrix(Point3(-50, 0, 0)));
  std::string why;
  ASSERT_TRUE(fire->PickNode("emitters", a, why)) << why;
  fire->buildShapeNode();
  INode* node = fire->shapeNode();
  EXPECT_EQ(node->GetParentNode(), a);
  EXPECT_TRUE(node->GetNodeTM(0) == a->GetObjTMBeforeWSM(0));

  // A second emitter takes the node out of the first one's hierarchy.
  ASSERT_TRUE(fire->PickNode("emitters", b, why)) << why;
  // One emitter gives the node a parent, two give it none: the second pick alone moves the node
  // back under the root, without another buildShapeNode.
  EXPECT_TRUE(node->GetParentNode()->IsRootNode());

  // The same end state reached the other way round: both emitters are picked before the node
  // exists, so it is never placed on either of them.
  Fire* two = addFire();
  ASSERT_TRUE(two->PickNode("emitters", a, why)) << why;
  ASSERT_TRUE(two->PickNode("emitters", b, why)) << why;
  two->buildShapeNode();
  ASSERT_NE(two->shapeNode(), nullptr);
  EXPECT_TRUE(two->shapeNode()->GetParentNode()->IsRootNode());
  EXPECT_TRUE(two->shapeNode()->GetNodeTM(0).IsIdentity());
}

TEST_F(FlameShapeTest, RebuildFillsFromAViewportBuildAndRedrawsAsAsked) {
  addGenerator();
  fire->rebuildShapeNode(true, 0, SHAPE_REDRAW_VIEWS);
  EXPECT_EQ(fire->builtTime(), FIRE_NEVER_BUILT) << "no shape node: nothing happens";
  fire->buildShapeNode();

  // views and complete are the expected rises of the two redraw counters. A views redraw raises
  // both by one, a complete redraw only the second. The value 5 is outside the enumeration and
  // must act like no redraw at all, while the build still takes place.
  const struct {
    ShapeRedraw redraw;
    int views, complete;
    uint32_t flags;
  } cases[] = {{SHAPE_REDRAW_NONE, 0, 0, 0},
               {SHAPE_REDRAW_VIEWS, 1, 1, REDRAW_INTERACTIVE},
               {SHAPE_REDRAW_COMPLETE, 0, 1, 0},
               {ShapeRedraw(5), 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redraw);
    const int views = ip->RedrawViewsCount(), complete = ip->CompleteRedrawCount();
    // The forced flag is needed because every case uses time 160. Without it, the cases after the
    // first would find the viewport build already there and skip the redraw, as the unforced call
    // at the end does.
    fire->rebuildShapeNode(true, 160, c.redraw);
    EXPECT_EQ(fire->builtMode(), BUILD_VIEWPORT);
    EXPECT_EQ(fire->builtTime(), 160);
    EXPECT_EQ(shapeOf()->shape.numLines(), fire->flameRecordCount());
    EXPECT_EQ(ip->RedrawViewsCount() - views, c.views);
    EXPECT_EQ(ip->CompleteRedrawCount() - complete, c.complete);
    // The flags describe the last views redraw, so they mean something only in a case that made
    // one.
    if (c.views) {
      EXPECT_EQ(ip->LastRedrawFlags(), c.flags);
    }
  }
  // Built already for the viewport at that time: no second build, no redraw.
  const int views = ip->RedrawViewsCount();
  fire->rebuildShapeNode(false, 160, SHAPE_REDRAW_VIEWS);
  EXPECT_EQ(ip->RedrawViewsCount(), views);
}

TEST_F(FlameShapeTest, AnAutomaticFireRefillsOnEvaluationButNotWhileBusyOrRendering) {
  TestGenerator* g = addGenerator();
  fire->buildShapeNode();
  INode* node = fire->shapeNode();
  // Manual update: evaluating the node builds nothing.
  node->EvalWorldState(320);
  EXPECT_EQ(g->prepares, 0);
  // A fire updated by hand gives its shape a validity that starts where FOREVER does, so
  // evaluating at another time has no reason to ask for new lines.
  EXPECT_EQ(shapeOf()->ObjectValidity(320).Start(), FOREVER.Start());

  fire->SetPBValue(PB_UPDATE_TYPE, 0, UPDATE_AUTOMATIC);
  // Changing the update type may itself cause a build, so the count is read after the switch and
  // later checks are relative to it.
  const int afterSwitch = g->prepares;
  node->EvalWorldState(480);
  EXPECT_EQ(g->prepares, afterSwitch + 1);
  EXPECT_EQ(fire->builtTime(), 480);
  // The rebuild must leave the busy count balanced. A count stuck above zero would block each
  // later automatic rebuild, as the raiseBusy step below shows.
  EXPECT_EQ(fire->busyCount(), 0);
  EXPECT_EQ(shapeOf()->shape.numLines(), fire->flameRecordCount());
  // The shape is valid for the single tick it was built at, 480 to 480. Any other time falls
  // outside and makes the host evaluate it again.
  const Interval valid = shapeOf()->ObjectValidity(480);
  EXPECT_EQ(valid.Start(), 480);
  EXPECT_EQ(valid.End(), 480);

  fire->raiseBusy();  // the fire itself is at work: no rebuild from inside it
  node->EvalWorldState(640);
  EXPECT_EQ(g->prepares, afterSwitch + 1);
  fire->lowerBusy();

  // A render built the frame; the renderer evaluating the scene must not replace it.
  fire->RenderBegin(800, 0);
  Interval any = FOREVER;
  // Between RenderBegin and RenderEnd the update builds in render mode. The count taken next is
  // the mark against which the node's evaluation must add nothing.
  fire->Update(800, any);
  const int rendered = g->prepares;
  EXPECT_EQ(fire->builtMode(), BUILD_RENDER);
  node->EvalWorldState(800);
  EXPECT_EQ(g->prepares, rendered);
  EXPECT_EQ(fire->builtMode(), BUILD_RENDER) << "the render's build is still there";
  fire->RenderEnd(800);
}

TEST_F(FlameShapeTest, CopiesHaveNoFireAndAnswerAsFlameShapes) {
  addGenerator();
  fire->buildShapeNode();
  fire->rebuildShapeNode(true, 0, SHAPE_REDRAW_NONE);
  SimpleFireShape* shape = shapeOf();
  // A thickness set just before copying shows that the clone carries more than its lines.
  shape->SetThickness(3);
  RemapDir remap;
  auto* clone = dynamic_cast<SimpleFireShape*>(shape->Clone(remap));
  ASSERT_NE(clone, nullptr);
  // The link to the fire is not copied: the fire has one shape node, and a copy that still pointed
  // to it would claim to be that node's shape. The lines come along as they were at the time of
  // copying.
  EXPECT_EQ(clone->fire(), nullptr);
  EXPECT_EQ(clone->shape.numLines(), shape->shape.numLines());
  EXPECT_EQ(clone->GetThickness(), 3);
  EXPECT_EQ(clone->ClassID(), FLAME_SHAPE_CLASS_ID);
  clone->DeleteMe();
  Object* shallow = shape->ShallowCopy(GEOM_CHANNEL);
  ASSERT_NE(dynamic_cast<SimpleFireShape*>(shallow), nullptr);
  EXPECT_EQ(static_cast<SimpleFireShape*>(shallow)->fire(), nullptr);
  EXPECT_EQ(static_cast<SimpleFireShape*>(shallow)->shape.numLines(), shape->shape.numLines());
  shallow->DeleteMe();
  EXPECT_EQ(shape->ClassID(), FLAME_SHAPE_CLASS_ID) << "the source answers as itself again";
}

TEST_F(FlameShapeTest, ASavedSceneGivesTheShapeItsFireBack) {
  INode* emitter = plane("Emitter");
  std::string why;
  ASSERT_TRUE(fire->PickNode("emitters", emitter, why)) << why;
  fire->buildShapeNode();
  fire->rebuildShapeNode(true, 0, SHAPE_REDRAW_NONE);
  // The line count is kept as a number because reading the file replaces the scene, after which
  // the old fire, shape and emitter pointers must not be used.
  const int lines = shapeOf()->shape.numLines();
  ASSERT_GT(lines, 0);
  const std::vector<uint8_t> bytes = WriteSceneBytes(ip->GetScene(), SceneFileSettings());
  ReadSceneBytes(bytes.data(), bytes.size(), "shape.irs");
  auto* loaded = static_cast<Fire*>(ip->GetAtmospheric(0));
  // The fixture's pointer has to move to the loaded fire, since shapeOf works through it.
  fire = loaded;
  ASSERT_NE(fire->shapeNode(), nullptr);
  SimpleFireShape* shape = shapeOf();
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->fire(), loaded) << "back-patched";
  EXPECT_EQ(shape->shape.numLines(), lines);
  EXPECT_EQ(fire->shapeNode()->GetParentNode()->GetName(), "Emitter");
  // A rebuild after loading gives the same number of lines only if the emitter and the parameters
  // came back as well, not just the stored lines.
  fire->rebuildShapeNode(true, 0, SHAPE_REDRAW_NONE);
  EXPECT_EQ(shape->shape.numLines(), lines);

  // A shape whose first chunk is not the fire's id does not load.
  SimpleFireShape fresh;
  ISave save;
  save.BeginChunk(0x20);
  save.EndChunk();
  ILoad load(save.Bytes());
  EXPECT_EQ(fresh.Load(&load), IO_ERROR);
}

TEST_F(FlameShapeTest, AWindOnTheShapeNodeBendsTheFlamesAndOnTheEmitterItDoesNot) {
  fire->SetPBValue(PB_DISTORTION_SIZE, 0, 0.0f);
  fire->SetPBValue(PB_INITIAL_SPEED, 0, 0.0f);
  INode* emitter = plane("Emitter");
  std::string why;
  ASSERT_TRUE(fire->PickNode("emitters", emitter, why)) << why;
  fire->buildShapeNode();
  auto* wind = new WindObject;
  INode* windNode = ip->CreateObjectNode(wind, "Wind");
  // The planar wind pushes along its node's -Z: turned to blow towards +X.
  windNode->SetNodeTM(0, RotateYMatrix(DegToRad(-90)));
  // Builds the fire afresh and returns one vector per flame, from its first point to its last.
  // Invalidate comes first so that Prepare cannot keep the earlier build, which knows nothing of a
  // newly bound wind. Taking the difference leaves out where the flame stands and keeps only how
  // it leans.
  auto tips = [&] {
    fire->Invalidate();
    fire->LoadFrameParams(0, 1);
    fire->Prepare(BUILD_RENDER);
    std::vector<Point3> out;
    for (int k = 0; k < fire->flameRecordCount(); ++k) {
      const FlameRecord& r = fire->flames()[k];
      out.push_back(r.points[r.pointCount - 1] - r.points[0]);
    }
    return out;
  };
  // The reference without any wind. It is later compared for exact equality, so two builds with
  // the same settings must give identical points.
  const std::vector<Point3> still = tips();
  ASSERT_FALSE(still.empty());

  ASSERT_TRUE(emitter->BindSpaceWarp(windNode, wind->CreateWSMMod(windNode)));
  EXPECT_EQ(tips(), still) << "a wind bound to the emitter moves no flame";
  // Unbound again, so that the second half measures the binding on the shape node alone.
  emitter->UnbindSpaceWarp(0);

  ASSERT_TRUE(fire->shapeNode()->BindSpaceWarp(windNode, wind->CreateWSMMod(windNode)));
  const std::vector<Point3> blown = tips();
  // Checked before the loop, which reads both lists by the same index.
  ASSERT_EQ(blown.size(), still.size());
  for (size_t k = 0; k < blown.size(); ++k)
    EXPECT_GT(blown[k].x, still[k].x + 1) << "flame " << k << " leans downwind";
}

TEST_F(FlameShapeTest, EachOfTheFiresInterfacesHasANumberOfItsOwn) {
  const uint32_t ids[] = {FIRE_BUILD_INTERFACE,      FIRE_PRESETS_INTERFACE,  FIRE_PALETTES_INTERFACE,
                          FIRE_SHAPE_NODE_INTERFACE, NODE_PICKING_INTERFACE, ATMOS_PIXEL_LAYERS_INTERFACE};
  std::vector<void*> answers;
  for (uint32_t id : ids) {
    void* p = fire->GetInterface(id);
    EXPECT_NE(p, nullptr) << std::hex << id;
    // Each answer is compared with all the earlier ones, 15 pairs for six ids. If two interfaces
    // shared an id, both queries would return the same pointer and fail here.
    for (void* q : answers) EXPECT_NE(p, q) << "interface 0x" << std::hex << id << " answers another's object";
    answers.push_back(p);
  }
}
