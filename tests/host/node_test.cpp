/*
 * Exercises scene nodes and the object pipeline behind them: transforms built up through parents,
 * modifier stacks run on copies, space warps working in world space, and change messages reaching
 * dependents. Small test objects and modifiers count their runs, remember what they were handed
 * and keep a count of live instances. The fixture resets the shared scene before and after a test,
 * and the last reset must bring that count to zero. The pipeline tests typically evaluate, change
 * a key, parameter or binding, and evaluate again, so a stale cache shows up as an old coordinate.
 */
#include "host/node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/core.h"
#include "host/derived.h"
#include "host/paramblock.h"
#include "host/scene.h"

namespace {

// ---- Test objects -------------------------------------------------------------------

int livePointObjects = 0;

// A deformable object of a few points; copies are counted so that leaks of
// pipeline temporaries show.
class PointsObject : public GeomObject {
 public:
  explicit PointsObject(std::vector<Point3> pts, bool copyable = true)
      : points(std::move(pts)), copyable_(copyable) {
    // ShallowCopy also goes through this constructor, so pipeline copies are counted here and
    // balanced by the destructor.
    ++livePointObjects;
  }
  ~PointsObject() override { --livePointObjects; }
  Class_ID ClassID() override { return Class_ID(0x7E57, 1); }
  bool CanConvertToType(const Class_ID& type) override {
    return type == defObjectClassID || type == ClassID();
  }
  // Hands back the object itself, not a new one, so a conversion leaves the live count unchanged
  // and the result shares its points with the original.
  Object* ConvertToType(TimeValue, const Class_ID& type) override {
    return CanConvertToType(type) ? this : nullptr;
  }
  bool IsDeformable() override { return true; }
  int NumPoints() override { return int(points.size()); }
  Point3 GetPoint(int i) override { return points[i]; }
  void SetPoint(int i, const Point3& p) override { points[i] = p; }
  // Ignores the channel mask and copies all points. An object built with copyable false returns
  // null, which stands for one the pipeline cannot duplicate.
  Object* ShallowCopy(ChannelMask) override {
    return copyable_ ? new PointsObject(points, copyable_) : nullptr;
  }
  std::vector<Point3> points;

 private:
  bool copyable_;
};

// Moves every point by `offset` scaled by the time in frames plus one, so a
// result at another time is told apart. Counts its runs.
class OffsetMod : public Modifier {
 public:
  explicit OffsetMod(Point3 o) : offset(o) {}
  void ModifyObject(TimeValue t, ModContext&, ObjectState* os, INode* node) override {
    ++runs;
    lastNode = node;
    const float k = 1.f + float(t) / float(GetTicksPerFrame());
    for (int i = 0; i < os->obj->NumPoints(); ++i)
      os->obj->SetPoint(i, os->obj->GetPoint(i) + offset * k);
  }
  // Assigning the field tells nobody, so the message is what makes dependents drop results
  // computed with the old offset.
  void SetOffset(Point3 o) {
    offset = o;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  }
  Point3 offset;
  int runs = 0;
  INode* lastNode = nullptr;
};

class ScaleMod : public Modifier {
 public:
  void ModifyObject(TimeValue, ModContext& mc, ObjectState* os, INode*) override {
    // Taken before the points are doubled, so it records the box the pipeline supplied and not
    // this modifier's own output.
    seenBox = mc.box;
    for (int i = 0; i < os->obj->NumPoints(); ++i) os->obj->SetPoint(i, os->obj->GetPoint(i) * 2.f);
  }
  Box3 seenBox;
};

// Replaces the object it receives by a new one of one point.
class ReplaceMod : public Modifier {
 public:
  // Overwrites the pointer without deleting the object it received. Whoever runs the stack has to
  // free both that object and the new one, which the live count verifies.
  void ModifyObject(TimeValue, ModContext&, ObjectState* os, INode*) override {
    os->obj = new PointsObject({{7, 7, 7}});
  }
};

// The object of a space-warp node.
class TestWarpObject : public WSMObject {
 public:
  Class_ID ClassID() override { return Class_ID(0x7E57, 2); }
};

// Flattens every point onto the warp node's height, in world space. It
// refers to its warp node (reference 0).
class FlattenWarp : public SimpleWSMMod {
 public:
  // node_ is not set here directly: MakeRefByID stores it through SetReference, which also
  // registers this modifier as a dependent of the warp node.
  explicit FlattenWarp(INode* warpNode) { MakeRefByID(FOREVER, 0, warpNode); }
  INode* GetWSMNode() override { return node_; }
  void ModifyObject(TimeValue t, ModContext&, ObjectState* os, INode* node) override {
    ++runs;
    hadTM = os->GetTM() != nullptr;
    lastNode = node;
    // The warp node's world height is written straight into the points, which is right only if
    // they have already been brought into world space.
    const float z = node_->GetNodeTM(t).GetTrans().z;
    for (int i = 0; i < os->obj->NumPoints(); ++i) {
      Point3 p = os->obj->GetPoint(i);
      p.z = z;
      os->obj->SetPoint(i, p);
    }
  }
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int) override { return node_; }
  // The cast yields null both when the reference is cleared and when the target is not a node.
  void SetReference(int, RefTargetHandle t) override { node_ = dynamic_cast<INode*>(t); }
  int runs = 0;
  // Starts as true so that a warp that never ran cannot satisfy the test's check for false.
  bool hadTM = true;
  INode* lastNode = nullptr;

 private:
  INode* node_ = nullptr;
};

// Holds one reference and records the messages it hears.
class Listener : public ReferenceMaker {
 public:
  explicit Listener(ReferenceTarget* t) { MakeRefByID(FOREVER, 0, t); }
  // Listeners are locals that die before the scene's nodes do, so the reference must be dropped
  // here or a node would go on notifying a destroyed object.
  ~Listener() override { DeleteAllRefsFromMe(); }
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int) override { return target_; }
  void SetReference(int, RefTargetHandle t) override { target_ = t; }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID& part,
                             RefMessage message) override {
    heard.push_back({message, part});
    return REF_SUCCEED;
  }
  // A part of 0 matches every mask. Any other value must equal the recorded mask exactly, so a
  // message carrying PART_TM_CHAN together with further bits is not counted under PART_TM_CHAN.
  int Count(RefMessage m, PartID part = 0) const {
    int n = 0;
    for (const auto& h : heard)
      if (h.message == m && (part == 0 || h.part == part)) ++n;
    return n;
  }
  struct Heard {
    RefMessage message;
    PartID part;
  };
  std::vector<Heard> heard;

 private:
  RefTargetHandle target_ = nullptr;
};

::testing::AssertionResult Near(const Point3& a, const Point3& b, float tol = 1e-4f) {
  // A NaN makes its comparison false, so it is reported as a mismatch and does not slip through.
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                       << b.x << ", " << b.y << ", " << b.z << ")";
}

::testing::AssertionResult Near(const Matrix3& a, const Matrix3& b, float tol = 1e-4f) {
  // Covers all four rows, so the translation is compared along with the axes, and stops at the
  // first row that differs.
  for (int r = 0; r < 4; ++r)
    if (auto res = Near(a.GetRow(r), b.GetRow(r), tol); !res) return res << " in row " << r;
  return ::testing::AssertionSuccess();
}

class NodeTest : public ::testing::Test {
 protected:
  NodeTest() {
    GetCOREInterface()->NewScene();
    // Must follow NewScene: objects left from an earlier scene lower the count as they are
    // destroyed, which would leave it negative if it were zeroed first.
    livePointObjects = 0;
  }
  ~NodeTest() override {
    // Clearing the scene releases the nodes and everything they hold, so whatever is still counted
    // afterwards has lost its owner. This is why the tests can use plain pointers without deleting
    // them.
    GetCOREInterface()->NewScene();
    EXPECT_EQ(livePointObjects, 0) << "a pipeline temporary or an object leaked";
  }
  Scene& scene() { return GetCOREInterface()->GetScene(); }
  // The node carries no object, and the null parent puts it under the scene's root.
  INode* NodeAt(const Point3& p, const std::string& name = {}) {
    INode* n = scene().CreateObjectNode(nullptr, name);
    n->GetTMController()->SetPosition(0, p);
    return n;
  }
  static constexpr TimeValue F = 160;  // one frame
};

// ---- Transforms ---------------------------------------------------------------------

struct InterpCase {
  KeyInterp interp;
  float xAtHalfFrame;  // parent x half-way between the first two keys
};

class ParentChildKeys : public NodeTest, public ::testing::WithParamInterface<InterpCase> {};

TEST_P(ParentChildKeys, ChildFollowsAnimatedRotatedParent) {
  INode* parent = NodeAt({});
  INode* child = NodeAt({0, 10, 0});
  ASSERT_TRUE(parent->AttachChild(child, false));
  TransformController* c = parent->GetTMController();
  c->SetInterpolation(GetParam().interp);
  c->SetKey(TransformController::POSITION, 0, {0, 0, 0});
  c->SetKey(TransformController::POSITION, 2 * F, {100, 0, 0});
  // Repeating the value at a third key is what sets the two interpolations apart. With two keys,
  // the one-sided tangents at both ends would be equal and the smooth curve would also pass
  // through 50.
  c->SetKey(TransformController::POSITION, 4 * F, {100, 0, 0});
  c->SetRotation(0, {0, 0, 90});  // constant quarter turn about Z

  // Evaluation narrows the interval it is given, so it has to start as FOREVER, and again before
  // the second query.
  Interval valid = FOREVER;
  const Matrix3 tm = child->GetNodeTM(F, &valid);
  // The parent's quarter turn takes the child's local +Y to world -X.
  EXPECT_TRUE(Near(tm.GetTrans(), {GetParam().xAtHalfFrame - 10, 0, 0}));
  EXPECT_TRUE(Near(tm.GetRow(0), {0, 1, 0}));
  EXPECT_EQ(valid, Interval(F, F)) << "between keys the transform holds for an instant";

  valid = FOREVER;
  child->GetNodeTM(10 * F, &valid);
  EXPECT_EQ(valid, Interval(4 * F, TIME_PosInfinity)) << "held after the last key";
}

// The smooth value is the Hermite midpoint, the mean of the keys plus the span times the tangent
// difference over 8: 50 + 320 * (100/320 - 100/640) / 8 = 56.25.
INSTANTIATE_TEST_SUITE_P(Interpolations, ParentChildKeys,
                         ::testing::Values(InterpCase{KeyInterp::Linear, 50.f},
                                           // Catmull-Rom tangents 100/320 and 100/640 per tick
                                           InterpCase{KeyInterp::Smooth, 56.25f}));

TEST_F(NodeTest, ScaleTrackWithoutKeysIsOne) {
  INode* n = NodeAt({1, 2, 3});
  // An empty scale track has to count as one; a zero would collapse the axes.
  EXPECT_TRUE(Near(n->GetNodeTM(0), TransMatrix({1, 2, 3})));
  n->GetTMController()->SetScale(0, {2, 2, 2});
  EXPECT_TRUE(Near(n->GetNodeTM(5 * F).GetRow(0), {2, 0, 0}));
}

TEST_F(NodeTest, ObjectOffsetAppliesToTheObjectOnlyNotToChildren) {
  INode* n = NodeAt({10, 0, 0});
  n->GetTMController()->SetScale(0, {2, 2, 2});
  n->SetObjOffsetPos({0, 0, 5});
  n->SetObjOffsetRot(Quat::FromAxisAngle(Point3::ZAxis, DegToRad(90)));
  INode* child = NodeAt({1, 0, 0});
  n->AttachChild(child, false);

  const Matrix3 obj = n->GetObjectTM(0);
  // Offset first (turn, then lift by 5), then the node's scale and position.
  EXPECT_TRUE(Near(Point3(0, 0, 0) * obj, {10, 0, 10}));
  // Traced: (1, 0, 0) turns to (0, 1, 0), is lifted to (0, 1, 5), doubles to (0, 2, 10) and moves
  // to (10, 2, 10).
  EXPECT_TRUE(Near(Point3(1, 0, 0) * obj, {10, 2, 10}));
  EXPECT_TRUE(Near(n->GetObjTMBeforeWSM(0), obj));
  EXPECT_TRUE(Near(n->GetObjTMAfterWSM(0), obj)) << "no space warps: the object transform";
  EXPECT_TRUE(Near(child->GetNodeTM(0).GetTrans(), {12, 0, 0})) << "children ignore the offset";
}

TEST_F(NodeTest, SetNodeTMUnderATransformedParentRoundTrips) {
  INode* parent = NodeAt({5, -3, 2});
  parent->GetTMController()->SetRotation(0, {30, 0, 45});
  // The uniform scale matters. Under an uneven parent scale, a turned child's local matrix could
  // contain shear, which separate position, rotation and scale tracks cannot express, and the
  // round trip would fail.
  parent->GetTMController()->SetScale(0, {2, 2, 2});
  INode* child = NodeAt({});
  parent->AttachChild(child, false);

  const struct {
    Point3 degrees, scale, pos;
  } cases[] = {
      {{10, 20, 30}, {1, 1, 1}, {1, 2, 3}},
      {{-45, 89.9f, 0}, {3, 1, 0.5f}, {-7, 0, 4}},
      {{170, -30, 200}, {1, 2, 3}, {9, 9, 9}},
  };
  for (const auto& c : cases) {
    Matrix3 want =
        ScaleMatrix(c.scale) * RotateXYZMatrix(Point3(DegToRad(c.degrees.x), DegToRad(c.degrees.y),
                                                      DegToRad(c.degrees.z)));
    want.SetTrans(c.pos);
    child->SetNodeTM(F, want);
    EXPECT_TRUE(Near(child->GetNodeTM(F), want, 2e-4f));
  }
}

// Compares rebuilt matrices, not angles, because the answer is not unique: at gimbal lock many X
// and Z pairs give the same turn, and a mirror may come back as a negative scale on another axis
// with a different rotation.
TEST(DecomposeTM, RebuildsTheMatrixItWasGiven) {
  const struct {
    Point3 degrees, scale;
  } cases[] = {
      {{0, 90, 0}, {1, 1, 1}},     // gimbal lock
      {{30, -90, 0}, {2, 2, 2}},   // gimbal lock with a turn about X
      {{-60, 90, 20}, {1, 1, 1}},  // X and Z fold into one turn
      {{10, 20, 30}, {-1, 1, 1}},  // a mirror
      {{0, 0, 0}, {1, -2, 1}},     // a mirror along another axis
  };
  for (const auto& c : cases) {
    Matrix3 m =
        ScaleMatrix(c.scale) * RotateXYZMatrix(Point3(DegToRad(c.degrees.x), DegToRad(c.degrees.y),
                                                      DegToRad(c.degrees.z)));
    m.SetTrans({1, 2, 3});
    Point3 pos, rot, scl;
    // The rotation comes back in degrees, hence the conversion before rebuilding.
    DecomposeTM(m, pos, rot, scl);
    Matrix3 back = ScaleMatrix(scl) *
                   RotateXYZMatrix(Point3(DegToRad(rot.x), DegToRad(rot.y), DegToRad(rot.z)));
    back.SetTrans(pos);
    EXPECT_TRUE(Near(back, m, 2e-4f)) << c.degrees.x << " " << c.degrees.y << " " << c.degrees.z;
  }
}

TEST_F(NodeTest, AttachAndDetachKeepTheWorldTransformWhenAsked) {
  INode* a = NodeAt({10, 0, 0});
  a->GetTMController()->SetRotation(0, {0, 0, 90});
  INode* b = NodeAt({0, 5, 0});

  // To stay in place, b gets a new local position: (0, 5, 0) minus the parent's (10, 0, 0) is
  // (-10, 5, 0), and undoing the quarter turn gives (5, 10, 0). The detach below exposes that
  // value.
  ASSERT_TRUE(a->AttachChild(b, true));
  EXPECT_TRUE(Near(b->GetNodeTM(0).GetTrans(), {0, 5, 0}));
  EXPECT_EQ(b->GetParentNode(), a);
  EXPECT_EQ(b->GetTMController()->GetTrack(TransformController::POSITION)->NumKeys(), 1)
      << "keeping is not animating";

  b->Detach(0, false);  // keeps the local transform instead
  EXPECT_EQ(b->GetParentNode(), scene().GetRootNode());
  // Its local position under the turned parent was (5, 10, 0).
  EXPECT_TRUE(Near(b->GetNodeTM(0).GetTrans(), {5, 10, 0}));
}

TEST_F(NodeTest, HierarchyRefusesCycles) {
  INode* a = NodeAt({});
  INode* b = NodeAt({});
  INode* c = NodeAt({});
  ASSERT_TRUE(a->AttachChild(b));
  ASSERT_TRUE(b->AttachChild(c));
  EXPECT_FALSE(c->AttachChild(a));
  EXPECT_FALSE(a->AttachChild(a));
  EXPECT_FALSE(a->AttachChild(scene().GetRootNode()));
  // A refused attachment must leave the existing parent link as it was.
  EXPECT_EQ(a->GetParentNode(), scene().GetRootNode());
}

TEST_F(NodeTest, LookAtPointsMinusZAtTheTargetAndFollowsIt) {
  INode* target = NodeAt({0, 0, 0});
  INode* cam = NodeAt({0, -100, 0});
  ASSERT_FALSE(cam->SetLookAtTarget(cam));
  ASSERT_TRUE(cam->SetLookAtTarget(target));
  Listener listener(cam);

  Matrix3 tm = cam->GetNodeTM(0);
  EXPECT_TRUE(Near(tm.GetRow(2), {0, -1, 0}));  // -Z looks along +Y
  EXPECT_TRUE(Near(tm.GetRow(1), {0, 0, 1}));   // up stays up
  EXPECT_TRUE(Near(tm.GetTrans(), {0, -100, 0}));

  // The view direction is now parallel to the world's up axis, so up no longer fixes the roll.
  // That is why only the Z row is checked after this move.
  target->GetTMController()->SetPosition(0, {0, -100, -50});  // straight below
  EXPECT_GE(listener.Count(REFMSG_CHANGE, PART_TM_CHAN), 1);
  tm = cam->GetNodeTM(0);
  EXPECT_TRUE(Near(tm.GetRow(2), {0, 0, 1}));

  // Two nodes looking at each other still evaluate.
  target->SetLookAtTarget(cam);
  // Aiming each node needs the other's position, so evaluation has to break the loop instead of
  // recursing without end. The camera's own position does not depend on its aim.
  EXPECT_TRUE(Near(cam->GetNodeTM(0).GetTrans(), {0, -100, 0}));
}

TEST_F(NodeTest, MoveHonoursTransformLocks) {
  INode* n = NodeAt({1, 1, 1});
  n->SetTransformLock(INODE_LOCKPOS, INODE_LOCK_X, true);
  n->SetTransformLock(INODE_LOCKSCL, INODE_LOCK_Z, true);
  EXPECT_TRUE(n->GetTransformLock(INODE_LOCKPOS, INODE_LOCK_X));
  EXPECT_FALSE(n->GetTransformLock(INODE_LOCKPOS, INODE_LOCK_Y));
  n->Move(0, {5, 5, 5});
  n->Scale(0, {2, 2, 2});
  Interval v = FOREVER;
  // Moving adds and scaling multiplies: the free position axes go from 1 to 6 and the free scale
  // axes from 1 to 2, while the locked ones stay at 1.
  EXPECT_TRUE(Near(n->GetTMController()->GetPosition(0, v), {1, 6, 6}));
  EXPECT_TRUE(Near(n->GetTMController()->GetScale(0, v), {2, 2, 1}));
}

// ---- World state and the pipeline ---------------------------------------------------

class PipelineTest : public NodeTest {
 protected:
  PipelineTest() {
    base = new PointsObject({{0, 0, 0}, {1, 0, 0}});
    derived = new DerivedObject(base);
    offset = new OffsetMod({1, 0, 0});
    scale = new ScaleMod;
    // Index 0 is the top of the stack, and inserting there pushes earlier modifiers down, so the
    // offset ends up at index 1.
    derived->AddModifier(offset, 0);
    derived->AddModifier(scale, 0);  // on top: runs after the offset
    node = scene().CreateObjectNode(derived, "Pts");
    node->GetTMController()->SetPosition(0, {0, 0, 10});
  }
  // Copies the points out so that a test can keep them across later evaluations. A state without
  // an object gives an empty list.
  std::vector<Point3> WorldStatePoints(TimeValue t) {
    const ObjectState& os = node->EvalWorldState(t);
    std::vector<Point3> pts;
    for (int i = 0; os.obj && i < os.obj->NumPoints(); ++i) pts.push_back(os.obj->GetPoint(i));
    return pts;
  }
  PointsObject* base;
  DerivedObject* derived;
  OffsetMod* offset;
  ScaleMod* scale;
  INode* node;
};

TEST_F(PipelineTest, StackRunsBottomUpOnACopyAndCachesPerTime) {
  std::vector<Point3> pts = WorldStatePoints(0);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_TRUE(Near(pts[0], {2, 0, 0}));  // (p + 1) * 2, not p * 2 + 1
  EXPECT_TRUE(Near(pts[1], {4, 0, 0}));
  EXPECT_TRUE(Near(base->points[1], {1, 0, 0})) << "the scene's object is never modified";
  const ObjectState& os = node->EvalWorldState(0);
  ASSERT_NE(os.GetTM(), nullptr);
  EXPECT_TRUE(Near(*os.GetTM(), node->GetObjectTM(0)));
  EXPECT_EQ(offset->lastNode, nullptr) << "object modifiers get no node";
  // The offset turns x = 0 and 1 into 1 and 2, so the box must end at 2: neither the base's 1 nor
  // the scaled 4.
  EXPECT_EQ(scale->seenBox.Max(), Point3(2, 0, 0)) << "context box: what reached the modifier";

  const int runs = offset->runs;
  WorldStatePoints(0);
  EXPECT_EQ(offset->runs, runs) << "same time: cached";
  pts = WorldStatePoints(F);
  EXPECT_EQ(offset->runs, runs + 1);
  EXPECT_TRUE(Near(pts[0], {4, 0, 0}));  // offset doubled one frame later

  offset->SetOffset({0, 1, 0});  // a change drops the cache
  pts = WorldStatePoints(F);
  // One frame in, the new offset counts double, and the scale doubles it again: 1 * 2 * 2 = 4.
  EXPECT_TRUE(Near(pts[0], {0, 4, 0}));
}

TEST_F(PipelineTest, DisabledModifiersAndUncopyableObjectsAreSkipped) {
  offset->SetEnabled(false);
  offset->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  // With the offset off, only the scale acts: 1 * 2 = 2, where both together would give 4.
  EXPECT_TRUE(Near(WorldStatePoints(0)[1], {2, 0, 0}));

  auto* fixed = new PointsObject({{1, 1, 1}}, false);
  // The derived object was the old base's only holder, so the fixture's count reaches zero only if
  // the swap frees it. `base` must not be used after this line.
  derived->SetObjRef(fixed);
  std::vector<Point3> pts = WorldStatePoints(0);
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_TRUE(Near(pts[0], {1, 1, 1})) << "no copy, so the modifier must leave it alone";
  EXPECT_TRUE(Near(fixed->points[0], {1, 1, 1}));
}

TEST_F(PipelineTest, AModifierMayReplaceTheObject) {
  derived->AddModifier(new ReplaceMod, 1);  // between the offset and the scale
  // The offset's result is thrown away, so each time gives 7 * 2 = 14 although the offset itself
  // varies. Several times are evaluated so that replacements from successive runs have to be
  // freed.
  for (TimeValue t : {0, F, 2 * F}) {
    const std::vector<Point3> pts = WorldStatePoints(t);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_TRUE(Near(pts[0], {14, 14, 14}));
  }
  // The fixture's check of live objects finds the replaced copies gone.
}

TEST_F(PipelineTest, AnAnimatedNodeRenewsItsWorldStateTransform) {
  auto* plain = new PointsObject({{0, 0, 0}});
  INode* n = scene().CreateObjectNode(plain, "Moving");
  n->GetTMController()->SetInterpolation(KeyInterp::Linear);
  n->GetTMController()->SetKey(TransformController::POSITION, 0, {0, 0, 0});
  n->GetTMController()->SetKey(TransformController::POSITION, F, {10, 0, 0});
  ASSERT_NE(n->EvalWorldState(0).GetTM(), nullptr);
  EXPECT_TRUE(Near(n->EvalWorldState(0).GetTM()->GetTrans(), {0, 0, 0}));
  // The object is the same at all times but the node moves, so the cached transform must be
  // renewed even though the object part stays valid. Half a frame between the linear keys gives x
  // = 5.
  EXPECT_TRUE(Near(n->EvalWorldState(F / 2).GetTM()->GetTrans(), {5, 0, 0}));
  EXPECT_EQ(n->EvalWorldState(F).obj, plain) << "a plain object is its own world state";
}

TEST_F(PipelineTest, ModifiersCanBeInsertedAndRemoved) {
  EXPECT_EQ(derived->NumModifiers(), 2);
  EXPECT_EQ(derived->GetModifier(0), scale);
  EXPECT_EQ(derived->FindModifier(offset), 1);
  derived->DeleteModifier(0);
  EXPECT_EQ(derived->NumModifiers(), 1);
  EXPECT_TRUE(Near(WorldStatePoints(0)[1], {2, 0, 0}));
  EXPECT_EQ(derived->FindBaseObject(), base);
  EXPECT_EQ(derived->SuperClassID(), GEN_DERIVOB_CLASS_ID);
}

TEST_F(PipelineTest, SpaceWarpActsInWorldSpace) {
  auto* warpObj = new TestWarpObject;
  INode* warpNode = scene().CreateObjectNode(warpObj, "Warp");
  warpNode->GetTMController()->SetPosition(0, {0, 0, 3});
  auto* warp = new FlattenWarp(warpNode);
  // A refused binding must leave the warp alive and unattached, since the next line binds the same
  // one.
  EXPECT_FALSE(node->BindSpaceWarp(node, warp)) << "the binding names another node";
  ASSERT_TRUE(node->BindSpaceWarp(warpNode, warp));
  ASSERT_EQ(node->NumWSMBindings(), 1);
  EXPECT_EQ(node->GetWSMBinding(0), warp);
  ASSERT_NE(node->GetWSMDerivedObject(), nullptr);
  // Warps sit in a derived object of their own, in a separate reference slot of the node, apart
  // from the object's modifier stack.
  EXPECT_EQ(node->GetReference(INode::WSM_REF)->ClassID(), WSM_DERIVOB_CLASS_ID_CID);
  EXPECT_EQ(warp->GetWSMObject(0), warpObj);

  std::vector<Point3> pts = WorldStatePoints(0);
  ASSERT_EQ(pts.size(), 2u);
  // World space: the node's height of 10 is gone, the warp's 3 is there.
  EXPECT_TRUE(Near(pts[1], {4, 0, 3}));
  EXPECT_FALSE(warp->hadTM);
  EXPECT_EQ(warp->lastNode, node);
  // A null transform says that the points are already in world space. Applying the node's
  // transform again would place them twice, so the transform after warps is the identity.
  EXPECT_EQ(node->EvalWorldState(0).GetTM(), nullptr);
  EXPECT_TRUE(Near(node->GetObjTMAfterWSM(0), Matrix3()));
  EXPECT_TRUE(Near(node->GetObjTMBeforeWSM(0), TransMatrix({0, 0, 10})));

  // Moving the warp node reaches the bound node through the binding.
  warpNode->GetTMController()->SetPosition(0, {0, 0, -2});
  EXPECT_TRUE(Near(WorldStatePoints(0)[1], {4, 0, -2}));

  warp->SetEnabled(false);
  warp->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  EXPECT_TRUE(Near(node->GetObjTMAfterWSM(0), TransMatrix({0, 0, 10})));
  EXPECT_TRUE(Near(WorldStatePoints(0)[1], {4, 0, 0})) << "disabled: object space again";

  // Removing the last binding also removes the derived object, so the node does not keep an empty
  // warp stack.
  node->UnbindSpaceWarp(0);
  EXPECT_EQ(node->NumWSMBindings(), 0);
  EXPECT_EQ(node->GetWSMDerivedObject(), nullptr);
}

TEST_F(PipelineTest, WarpOnAPlainObjectCopiesIt) {
  auto* plain = new PointsObject({{1, 2, 3}});
  INode* n = scene().CreateObjectNode(plain, "Plain");
  n->GetTMController()->SetPosition(0, {10, 0, 0});
  INode* warpNode = scene().CreateObjectNode(new TestWarpObject, "Warp");
  n->BindSpaceWarp(warpNode, new FlattenWarp(warpNode));
  const ObjectState& os = n->EvalWorldState(0);
  ASSERT_NE(os.obj, plain);
  // There is no modifier stack here to make a copy, so the warp stage must make its own. The point
  // moves to (11, 2, 3) and is then flattened to height 0, where the warp node was left.
  EXPECT_TRUE(Near(os.obj->GetPoint(0), {11, 2, 0}));
  EXPECT_TRUE(Near(plain->points[0], {1, 2, 3}));
}

// ---- Messages -----------------------------------------------------------------------

TEST_F(PipelineTest, DependentsHearNamesTransformsAndWorldStates) {
  INode* child = NodeAt({1, 0, 0}, "Child");
  node->AttachChild(child, false);
  // Listeners join after the setup, so their counts start from zero here.
  Listener onNode(node);
  Listener onChild(child);

  node->SetName("Renamed");
  EXPECT_EQ(onNode.Count(REFMSG_NODE_NAMECHANGE), 1);
  EXPECT_EQ(node->GetName(), "Renamed");

  node->EvalWorldState(0);
  node->EvalWorldState(0);
  EXPECT_EQ(onNode.Count(REFMSG_NODE_WSCACHE_UPDATE), 1) << "only a rebuilt cache is told";
  node->EvalWorldState(F);
  EXPECT_EQ(onNode.Count(REFMSG_NODE_WSCACHE_UPDATE), 2);

  node->GetTMController()->SetPosition(0, {0, 0, 20});
  // At least one, not exactly one, because the same change may arrive by more than one route.
  EXPECT_GE(onNode.Count(REFMSG_CHANGE, PART_TM_CHAN), 1);
  EXPECT_GE(onChild.Count(REFMSG_CHANGE, PART_TM_CHAN), 1) << "a parent's move moves the child";

  // A baseline is needed because the child has already heard the parent's move; the checks below
  // ask that nothing is added to it.
  const int childHeard = int(onChild.heard.size());
  offset->SetOffset({0, 0, 1});
  EXPECT_GE(onNode.Count(REFMSG_CHANGE, PART_ALL), 1) << "object change with its part mask";
  EXPECT_EQ(int(onChild.heard.size()), childHeard) << "the parent's object is not the child's";
  const int tmHeard = onNode.Count(REFMSG_CHANGE, PART_TM_CHAN);
  node->SetObjOffsetPos({0, 0, 1});
  EXPECT_EQ(onNode.Count(REFMSG_CHANGE, PART_TM_CHAN), tmHeard + 1);
  EXPECT_EQ(int(onChild.heard.size()), childHeard) << "children do not inherit the offset";

  // Cleared so that the change counted next can only come from the deletion.
  onNode.heard.clear();
  // The object is deleted while the node still refers to it. The node must drop its reference,
  // tell its own dependents and evaluate to an empty state. The fixture's pointers into the stack
  // must not be used from here on.
  derived->DeleteMe();
  EXPECT_EQ(node->GetObjectRef(), nullptr);
  EXPECT_GE(onNode.Count(REFMSG_CHANGE), 1);
  EXPECT_EQ(node->EvalWorldState(0).obj, nullptr);
}

}  // namespace
