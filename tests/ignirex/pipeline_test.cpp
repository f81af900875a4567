// The module's own walk of a node's pipeline: listing modifiers and space
// warps, summing forces, deforming single points and evaluating a node into
// a world-space object.
#include "flames/pipeline/Pipeline.h"

#include <gtest/gtest.h>

#include "host/derived.h"
#include "host/mesh.h"
#include "host/node.h"
#include "host/scene.h"
#include "host/spacewarps.h"

namespace {

void ExpectNear(const Point3& a, const Point3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Moves every point by a fixed offset (an object-space modifier).
class ShiftMod : public Modifier {
 public:
  explicit ShiftMod(Point3 o) : offset(o) {}
  void ModifyObject(TimeValue, ModContext&, ObjectState* os, INode*) override {
    for (int i = 0; i < os->obj->NumPoints(); ++i) os->obj->SetPoint(i, os->obj->GetPoint(i) + offset);
  }
  Point3 offset;
};

// A deforming space warp that scales world positions about the origin.
class ScaleWarp : public SpaceWarpBinding {
 public:
  ScaleWarp(INode* warpNode, float f) : SpaceWarpBinding(warpNode), factor(f) {}
  Class_ID ClassID() override { return Class_ID(0x7E570010, 0); }
  void ModifyObject(TimeValue, ModContext&, ObjectState* os, INode*) override {
    for (int i = 0; i < os->obj->NumPoints(); ++i) os->obj->SetPoint(i, os->obj->GetPoint(i) * factor);
  }
  float factor;
};

// A deformable object that cannot be copied.
class FixedPoints : public GeomObject {
 public:
  Class_ID ClassID() override { return Class_ID(0x7E570011, 0); }
  bool CanConvertToType(const Class_ID& type) override { return type == defObjectClassID || type == ClassID(); }
  bool IsDeformable() override { return true; }
  int NumPoints() override { return 1; }
  Point3 GetPoint(int) override { return point; }
  void SetPoint(int, const Point3& p) override { point = p; }
  Point3 point{1.0f, 2.0f, 3.0f};
};

struct PipelineTest : ::testing::Test {
  INode* triangleNode(Point3 position, Object** base = nullptr) {
    TriObject* tri = CreateNewTriObject();
    tri->mesh.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    tri->mesh.setNumFaces(1);
    tri->mesh.faces[0].setVerts(0, 1, 2);
    if (base) *base = tri;
    return nodeAt(tri, position);
  }
  INode* nodeAt(Object* obj, Point3 position) {
    INode* n = scene.CreateObjectNode(obj);
    n->SetNodeTM(0, TransMatrix(position));
    return n;
  }
  /// Binds the warp of `warpNode`'s object to `node` and returns the binding.
  SimpleWSMMod* bind(INode* node, INode* warpNode) {
    auto* warp = static_cast<WSMObject*>(warpNode->GetObjectRef());
    SimpleWSMMod* binding = warp->CreateWSMMod(warpNode);
    EXPECT_TRUE(node->BindSpaceWarp(warpNode, binding));
    return binding;
  }
  INode* warp(WSMObject* obj) { return nodeAt(obj, Point3()); }
  Scene scene;
};

}  // namespace

TEST_F(PipelineTest, NullAndBareNodesGiveEmptyListsAndUnmovedPoints) {
  ModContext mc;
  ShiftMod stray(Point3(1, 1, 1));
  ModifierList list{{&stray, &mc}};
  collectSpaceWarps(nullptr, list);
  EXPECT_TRUE(list.empty());
  list = {{&stray, &mc}};
  collectObjectModifiers(nullptr, list);
  EXPECT_TRUE(list.empty());

  INode* node = triangleNode(Point3(5, 0, 0));
  collectSpaceWarps(node, list);
  EXPECT_TRUE(list.empty());
  collectObjectModifiers(node, list);
  EXPECT_TRUE(list.empty());
  ForceFieldList forces;
  collectForceFields(node, forces, 0);
  EXPECT_TRUE(forces.empty());
  EXPECT_EQ(sumForces(Point3(1, 2, 3), Point3(), 0, forces), Point3());

  const Point3 p(0.1f, -7.25f, 1e7f);
  EXPECT_EQ(deformPoint(p, 0, list), p);

  bool owned = true;
  EXPECT_EQ(evalNodePipeline(nullptr, 0, owned), nullptr);
  EXPECT_FALSE(owned);
  EXPECT_EQ(evalNodePipeline(scene.CreateObjectNode(nullptr), 0, owned), nullptr);
}

TEST_F(PipelineTest, ForceFieldsOfEnabledForceWarpsAreSummed) {
  INode* node = triangleNode(Point3());
  INode* g1 = warp(new GravityObject);
  INode* g2 = warp(new GravityObject);
  INode* off = warp(new GravityObject);
  INode* wave = warp(new WaveObject);
  bind(node, g1);
  ForceFieldList forces;
  collectForceFields(node, forces, 0);
  ASSERT_EQ(forces.size(), 1u);
  // Strength 1 is a force of 1e-6: the sum scales it back to 1.
  ExpectNear(sumForces(Point3(3, 4, 5), Point3(), 0, forces), Point3(0, 0, -1));

  bind(node, g2);
  bind(node, off)->SetEnabled(false);
  bind(node, wave);
  collectForceFields(node, forces, 0);
  ASSERT_EQ(forces.size(), 2u) << "the disabled gravity and the wave give no field";
  ExpectNear(sumForces(Point3(3, 4, 5), Point3(), 0, forces), Point3(0, 0, -2));

  ModifierList warps;
  collectSpaceWarps(node, warps);
  EXPECT_EQ(warps.size(), 3u) << "the disabled binding is left out";
  freeForceFields(forces);
  EXPECT_TRUE(forces.empty());
}

TEST_F(PipelineTest, DeformPointRunsOnlyDeformingWarpsBottomFirst) {
  INode* node = triangleNode(Point3());
  INode* waveNode = warp(new WaveObject);
  INode* scaleNode = warp(new GravityObject);  // any node: the scale warp ignores it
  // Bound first, so at the bottom of the list: runs before the wave.
  ASSERT_TRUE(node->BindSpaceWarp(scaleNode, new ScaleWarp(scaleNode, 2)));
  bind(node, waveNode);
  bind(node, warp(new GravityObject));  // forces only: it does not move points
  ModifierList warps;
  collectSpaceWarps(node, warps);
  ASSERT_EQ(warps.size(), 3u);

  const Point3 p(3, 1, 2);
  auto* wave = static_cast<WaveObject*>(waveNode->GetObjectRef());
  const Point3 expected = wave->Displace(0, waveNode->GetObjectTM(0), p * 2);
  ASSERT_NE(expected, p * 2) << "the wave must move this point for the test to tell";
  EXPECT_EQ(deformPoint(p, 0, warps), expected);
}

TEST_F(PipelineTest, ObjectModifiersAreListedTopFirstThroughNestedStacks) {
  Object* base = nullptr;
  INode* node = triangleNode(Point3(), &base);
  auto* lower = new DerivedObject(base);
  auto* a = new ShiftMod(Point3(1, 0, 0));
  auto* b = new ShiftMod(Point3(0, 1, 0));
  auto* c = new ShiftMod(Point3(0, 0, 1));
  lower->AddModifier(a, 0);
  auto* upper = new DerivedObject(lower);
  upper->AddModifier(c, 0);
  upper->AddModifier(b, 0);  // the top
  c->SetEnabled(false);
  node->SetObjectRef(upper);

  ModifierList mods;
  collectObjectModifiers(node, mods);
  ASSERT_EQ(mods.size(), 2u);
  EXPECT_EQ(mods[0].modifier, b);
  EXPECT_EQ(mods[1].modifier, a);
}

// Object-space modifiers act in object space, then the object transform
// takes the copy to world space, then the space warps act there.
TEST_F(PipelineTest, EvalNodePipelineGivesAWorldSpaceCopy) {
  Object* base = nullptr;
  INode* node = triangleNode(Point3(10, 0, 0), &base);
  bool owned = false;
  ObjectState* os = evalNodePipeline(node, 0, owned);
  ASSERT_NE(os, nullptr);
  EXPECT_TRUE(owned);
  ASSERT_NE(os->obj, base);
  EXPECT_EQ(os->GetTM(), nullptr) << "the geometry is in world space";
  EXPECT_EQ(os->obj->GetPoint(1), Point3(11, 0, 0));
  EXPECT_EQ(base->GetPoint(1), Point3(1, 0, 0)) << "the scene's object is untouched";
  discardTemp(os->obj, 0);
  EXPECT_EQ(os->obj, nullptr);
  delete os;

  auto* derived = new DerivedObject(base);
  derived->AddModifier(new ShiftMod(Point3(0, 0, 1)), 0);
  node->SetObjectRef(derived);
  INode* scaleNode = warp(new GravityObject);
  ASSERT_TRUE(node->BindSpaceWarp(scaleNode, new ScaleWarp(scaleNode, 2)));
  os = evalNodePipeline(node, 0, owned);
  ASSERT_NE(os, nullptr);
  EXPECT_TRUE(owned);
  EXPECT_EQ(os->obj->GetPoint(1), Point3(22, 0, 2));
  EXPECT_EQ(base->GetPoint(1), Point3(1, 0, 0));
  discardTemp(os->obj, 0);
  delete os;
}

// An object that can be neither copied nor converted stays the scene's:
// modifiers are skipped rather than run on it, and it keeps its transform.
TEST_F(PipelineTest, AnObjectThatCannotBeCopiedIsNeverModified) {
  auto* fixed = new FixedPoints;
  INode* node = nodeAt(fixed, Point3(0, 0, 5));
  auto* derived = new DerivedObject(fixed);
  derived->AddModifier(new ShiftMod(Point3(1, 0, 0)), 0);
  node->SetObjectRef(derived);

  bool owned = true;
  ObjectState* os = evalNodePipeline(node, 0, owned);
  ASSERT_NE(os, nullptr);
  EXPECT_FALSE(owned);
  EXPECT_EQ(os->obj, fixed);
  EXPECT_EQ(fixed->point, Point3(1, 2, 3));
  ASSERT_NE(os->GetTM(), nullptr);
  EXPECT_EQ(os->GetTM()->GetTrans(), Point3(0, 0, 5));
  delete os;
}
