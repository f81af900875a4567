/*
 * Tests the host's core interface and the scene behind it: node naming and deletion, effect lists,
 * starting a new scene, and the counters and settings a terminal host answers with. The fixture
 * begins and ends with an empty scene, because the core is shared between tests. Lifetimes are
 * watched from two sides: test effects write their names to a shared list as they are destroyed,
 * and a Holder keeps a reference and logs the messages it receives. The last test works without
 * the fixture and saves and loads effects directly.
 */
#include "host/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/atmospheric.h"
#include "host/core.h"
#include "host/effect.h"
#include "host/gizmo.h"
#include "host/node.h"

namespace {

std::vector<std::string> deleted;  // instance names of effects as they are destroyed

class TestAtmos : public Atmospheric {
 public:
  explicit TestAtmos(const std::string& name) { SetInstanceName(name); }
  // The derived destructor runs before the base's, so the instance name can still be read here.
  ~TestAtmos() override { deleted.push_back(GetInstanceName()); }
  std::string GetName() override { return "Test atmosphere"; }
};

class TestEffect : public Effect {
 public:
  explicit TestEffect(const std::string& name) { SetInstanceName(name); }
  ~TestEffect() override { deleted.push_back(GetInstanceName()); }
};

// Holds one reference and records the messages it hears.
class Holder : public ReferenceMaker {
 public:
  // Member initializers run before this body, so target is null and the log empty when the
  // reference is made.
  explicit Holder(ReferenceTarget* t) { MakeRefByID(FOREVER, 0, t); }
  // The reference is dropped here because in a base destructor virtual calls would no longer reach
  // GetReference and SetReference below.
  ~Holder() override { DeleteAllRefsFromMe(); }
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int) override { return target; }
  void SetReference(int, RefTargetHandle t) override { target = t; }
  // Only logs; target is left alone, so a null target after a deletion must have come through
  // SetReference.
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage m) override {
    heard.push_back(m);
    return REF_SUCCEED;
  }
  RefTargetHandle target = nullptr;
  std::vector<RefMessage> heard;
};

class SceneTest : public ::testing::Test {
 protected:
  SceneTest() {
    // Must come before the clear: dropping the old scene can destroy effects, which would add
    // their names to the list.
    core->NewScene();
    deleted.clear();
  }
  ~SceneTest() override { core->NewScene(); }
  Scene& scene() { return core->GetScene(); }
  Interface* core = GetCOREInterface();
};

TEST_F(SceneTest, NodesAreNamedUniquelyAndFoundByName) {
  INode* a = core->CreateObjectNode(nullptr);
  INode* b = core->CreateObjectNode(nullptr);
  INode* g = core->CreateObjectNode(new BoxGizmoObject);
  EXPECT_EQ(a->GetName(), "Node");
  EXPECT_EQ(b->GetName(), "Node01");
  EXPECT_EQ(g->GetName(), "Box gizmo");
  EXPECT_EQ(a->GetParentNode(), core->GetRootNode());
  EXPECT_EQ(core->GetRootNode()->NumberOfChildren(), 3);
  EXPECT_TRUE(core->GetRootNode()->IsRootNode());
  EXPECT_EQ(scene().NumNodes(), 3) << "the root is not counted";

  // Takes a numbered name while plain "Fire" stays free, to show that the number still counts up
  // from the one asked for.
  core->CreateObjectNode(nullptr, "Fire01");
  const struct {
    const char* asked;
    const char* given;
  } cases[] = {
      {"Free", "Free"},      // nobody has it
      {"Node", "Node02"},    // Node and Node01 are taken
      {"Node01", "Node02"},  // trailing digits are replaced
      {"Fire01", "Fire02"}, {"Box gizmo", "Box gizmo01"},
  };
  // MakeNameUnique proposes a name without reserving it, so "Node" and "Node01" both get "Node02".
  for (const auto& c : cases) EXPECT_EQ(core->MakeNameUnique(c.asked), c.given) << c.asked;

  EXPECT_EQ(core->GetINodeByName("Node01"), b);
  EXPECT_EQ(core->GetINodeByName("node01"), nullptr) << "names match exactly";
  EXPECT_EQ(core->GetINodeByName("Scene Root"), nullptr) << "the root is not a scene node";
}

TEST_F(SceneTest, DeletingANodeReparentsItsChildrenAndTellsItsDependents) {
  INode* top = core->CreateObjectNode(nullptr, "Top");
  INode* mid = core->CreateObjectNode(nullptr, "Mid");
  INode* leaf = core->CreateObjectNode(nullptr, "Leaf");
  top->GetTMController()->SetPosition(0, {1, 0, 0});
  mid->GetTMController()->SetPosition(0, {0, 2, 0});
  leaf->GetTMController()->SetPosition(0, {0, 0, 3});
  // With false, the child's position is taken relative to its new parent, so the offsets add up:
  // leaf stands at (1, 0, 0) + (0, 2, 0) + (0, 0, 3) = (1, 2, 3).
  top->AttachChild(mid, false);
  mid->AttachChild(leaf, false);
  Holder watcher(mid);

  EXPECT_FALSE(core->DeleteNode(core->GetRootNode()));
  // The pointer mid must not be used after this line.
  ASSERT_TRUE(core->DeleteNode(mid));
  EXPECT_EQ(watcher.target, nullptr);
  ASSERT_FALSE(watcher.heard.empty());
  EXPECT_EQ(watcher.heard.back(), REFMSG_TARGET_DELETED);
  EXPECT_EQ(leaf->GetParentNode(), top);
  // The leaf must keep its place in the world. Mid's offset of 2 in y went with mid, so y would
  // drop to 0 if the leaf's own transform were not adjusted.
  const Point3 p = leaf->GetNodeTM(0).GetTrans();
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, 3, 1e-5);
  EXPECT_EQ(scene().NumNodes(), 2);
  EXPECT_EQ(core->GetINodeByName("Mid"), nullptr);
}

TEST_F(SceneTest, TheSceneKeepsItsNodesWhileOthersLetGo) {
  INode* n = core->CreateObjectNode(nullptr, "Kept");
  {
    Holder h(n);
    // Gives up the one reference from outside, which leaves the scene's own hold to keep the node.
    h.DeleteReference(0);
  }
  EXPECT_EQ(core->GetINodeByName("Kept"), n);
  // Deleted from elsewhere, the node leaves the scene's list too.
  n->DeleteMe();
  EXPECT_EQ(scene().NumNodes(), 0);
}

TEST_F(SceneTest, EffectListsHoldReferences) {
  auto* fog = new TestAtmos("fog");
  auto* fire = new TestAtmos("fire");
  EXPECT_TRUE(core->AddAtmosphere(fog));
  EXPECT_TRUE(core->AddAtmosphere(fire));
  EXPECT_FALSE(core->AddAtmosphere(fog)) << "listed once";
  EXPECT_FALSE(core->AddAtmosphere(nullptr));
  ASSERT_EQ(core->NumAtmospheric(), 2);
  EXPECT_EQ(core->GetAtmospheric(1), fire);
  EXPECT_EQ(core->GetAtmospheric(2), nullptr);
  EXPECT_EQ(fire->SuperClassID(), ATMOSPHERIC_CLASS_ID);

  Holder light(fire);  // something else refers to the fire
  // Index 1 is the fire. The list lets go of it, but the Holder's reference keeps it alive; fog
  // has no other holder and is destroyed as soon as it leaves the list.
  core->DeleteAtmosphere(1);
  EXPECT_EQ(core->NumAtmospheric(), 1);
  EXPECT_TRUE(deleted.empty()) << "still referred to";
  core->DeleteAtmosphere(0);
  EXPECT_EQ(deleted, std::vector<std::string>{"fog"});

  auto* glow = new TestEffect("glow");
  EXPECT_TRUE(core->AddEffect(glow));
  EXPECT_EQ(core->NumEffects(), 1);
  EXPECT_EQ(core->GetEffect(0), glow);
  EXPECT_EQ(glow->SuperClassID(), RENDER_EFFECT_CLASS_ID);
  core->DeleteEffect(0);
  EXPECT_EQ(deleted.back(), "glow");
}

TEST_F(SceneTest, NewSceneDeletesTheOldScenesContents) {
  core->AddAtmosphere(new TestAtmos("a"));
  core->AddEffect(new TestEffect("e"));
  INode* n = core->CreateObjectNode(new SphereGizmoObject, "S");
  Holder h(n);
  // The node goes although h refers to it, while the two effects go because nothing but their
  // lists held them.
  core->NewScene();
  EXPECT_EQ(deleted.size(), 2u);
  EXPECT_EQ(h.target, nullptr) << "its node was deleted with the scene";
  EXPECT_EQ(core->NumAtmospheric(), 0);
  EXPECT_EQ(core->GetINodeByName("S"), nullptr);
}

TEST_F(SceneTest, InterfaceAnswersForTheTerminalHost) {
  core->SetTime(480);
  EXPECT_EQ(core->GetTime(), 480);
  EXPECT_EQ(scene().GetTime(), 480);
  EXPECT_EQ(core->GetTicksPerFrame(), 160);

  // The core outlives a single test, so its counters may not start at zero and are compared with
  // values read beforehand.
  const int redraws = core->RedrawViewsCount();
  const int complete = core->CompleteRedrawCount();
  core->RedrawViews(core->GetTime(), 8);
  core->ForceCompleteRedraw();
  EXPECT_EQ(core->RedrawViewsCount(), redraws + 1);
  EXPECT_EQ(core->LastRedrawFlags(), 8u);
  EXPECT_EQ(core->CompleteRedrawCount(), complete + 1);

  EXPECT_NE(core->GetMainHWnd(), nullptr);
  EXPECT_FALSE(core->IsMinimized());
  EXPECT_EQ(core->GetHostState() & HOST_STATE_INTERACTING, 0u);
  EXPECT_EQ(core->GetQuietMode(), 0);

  // The standard allows 0 here when the number is unknown, and the host must then answer 1.
  const unsigned machine = std::thread::hardware_concurrency();
  EXPECT_EQ(core->NumberOfProcessors(), machine > 0 ? int(machine) : 1);
  core->SetProcessorCount(3);
  EXPECT_EQ(core->NumberOfProcessors(), 3);
  core->SetProcessorCount(100000);
  EXPECT_EQ(core->NumberOfProcessors(), HOST_MAX_PROCESSORS) << "each may be a thread";
  // Zero cancels the override, which also leaves the shared core at the machine's own number for
  // later tests.
  core->SetProcessorCount(0);
  EXPECT_EQ(core->NumberOfProcessors(), machine > 0 ? int(machine) : 1);
}

TEST(EffectBase, SavesItsNameAndLeavesTheSubclassChunks) {
  std::vector<uint8_t> bytes;
  {
    TestAtmos a("campfire");
    a.SetDisabled(true);
    ISave save;
    ASSERT_EQ(a.Save(&save), IO_OK);
    save.BeginChunk(0x9192);  // what a subclass writes after the base
    save.EndChunk();
    bytes = save.Bytes();
  }
  TestAtmos b("");
  ILoad load(bytes);
  ASSERT_EQ(b.Load(&load), IO_OK);
  EXPECT_EQ(b.GetInstanceName(), "campfire");
  EXPECT_FALSE(b.Active(0));
  // The base load stops right before the subclass's chunk, so a subclass can go on reading from
  // there.
  EXPECT_EQ(load.PeekNextChunkID(), 0x9192);

  // A stream without the base chunk leaves the base as it was.
  TestAtmos c("kept");
  // The last 6 bytes are the empty 0x9192 chunk: a 2-byte id, a 4-byte length and no body.
  ILoad other(bytes.data() + (bytes.size() - 6), 6);
  ASSERT_EQ(c.Load(&other), IO_OK);
  EXPECT_EQ(c.GetInstanceName(), "kept");
  EXPECT_TRUE(c.Active(0));
  deleted.clear();
}

}  // namespace
