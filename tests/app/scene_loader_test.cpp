// Scenes that load: nodes and their objects, transforms with keys, parameters
// set by name and keyed, modifiers, space warps, and a fire with its picks.
#include <gtest/gtest.h>

#include <algorithm>

#include "SceneTestSession.h"
#include "host/atmospheric.h"
#include "host/derived.h"
#include "host/effect.h"
#include "host/effect_lists.h"
#include "host/mesh.h"
#include "host/node.h"
#include "host/node_picking.h"
#include "host/nurbs.h"
#include "host/primitives.h"
#include "host/scene.h"
#include "host/shape.h"
#include "host/transform_control.h"
#include "host/undo.h"
#include "scene/Parameters.h"
#include "scene/SceneLoader.h"

namespace {

// Returns the first node of that name in the loaded order, or null when there is none.
INode* NodeNamed(const LoadedScene& s, const std::string& name) {
  for (INode* n : s.nodes)
    if (n->GetName() == name) return n;
  return nullptr;
}

// A parameter of an object by name, as the loader finds it.
ParamRef Param(Animatable* object, const std::string& name) {
  // The match is exact, capitals included, which is stricter than the loader: a scene file may
  // write "step size" for "Step size", a test may not.
  for (const ParamRef& p : ListParameters(object))
    if (p.name == name) return p;
  ADD_FAILURE() << "no parameter " << name;
  // A missing parameter has already failed the test; the null block lets FloatAt and IntAt return
  // 0 instead of following a bad pointer.
  return {nullptr, -1, name, {}};
}

// Reads the parameter at time `t`, which is in ticks, not frames. GetValue also takes a validity
// interval, which the tests do not look at.
float FloatAt(Animatable* object, const std::string& name, TimeValue t) {
  const ParamRef p = Param(object, name);
  float v = 0;
  Interval valid = FOREVER;
  if (p.block) p.block->GetValue(p.index, t, v, valid);
  return v;
}

// Reads at time 0 only, so it suits parameters without keys.
int IntAt(Animatable* object, const std::string& name) {
  const ParamRef p = Param(object, name);
  int v = 0;
  Interval valid = FOREVER;
  if (p.block) p.block->GetValue(p.index, 0, v, valid);
  return v;
}

// Transforms go through float rotations and products, so each component may be off by up to 1e-4.
void ExpectNear(const Point3& a, const Point3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

std::vector<std::string> Names(const std::vector<INode*>& nodes) {
  std::vector<std::string> names;
  // A null entry is written out as "(null)", so a list holding one fails with a readable
  // difference instead of crashing.
  for (INode* n : nodes) names.push_back(n ? n->GetName() : "(null)");
  return names;
}

}  // namespace

TEST(SceneLoader, SessionLoadsTheModules) {
  ASSERT_NE(SceneTestSession::session(), nullptr);
  // Each load error becomes a failure of its own, so a module that did not load is named here and
  // not only guessed at from later tests.
  for (const std::string& e : SceneTestSession::session()->loadErrors()) ADD_FAILURE() << e;
}

TEST(SceneLoader, GoodSceneBuildsNodesObjectsAndSettings) {
  const LoadedScene s = LoadSceneFile(Fixture("scene.json"));
  // The nodes must come back in this order, not merely all be present.
  EXPECT_EQ(Names(s.nodes), (std::vector<std::string>{"Ground", "Log", "Rock", "Rig", "Path",
                                                      "Sheet", "Breeze", "Pull"}));
  EXPECT_EQ(GetCOREInterface()->GetScene().NumNodes(), 8);
  EXPECT_EQ(s.framesPerSecond, 24);
  // The frame rate sets the length of a frame in ticks: 24 frames of 200 ticks make a second of
  // 4800.
  EXPECT_EQ(GetTicksPerFrame(), 200);
  EXPECT_EQ(s.render.width, 320);
  EXPECT_EQ(s.render.height, 200);
  EXPECT_EQ(s.render.firstFrame, 0);
  EXPECT_EQ(s.render.lastFrame, 30);
  EXPECT_EQ(s.render.camera, "Rig");
  EXPECT_EQ(s.render.output, "out/scene.####.exr");
  EXPECT_EQ(s.render.background, Color(0.1f, 0.2f, 0.3f));
  // An empty undo name means that nodes, parameters and settings were created without leaving a
  // step the user could undo.
  EXPECT_EQ(theHold.UndoName(), "") << "loading records no undo";

  Object* ground = NodeNamed(s, "Ground")->GetObjectRef();
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->ClassID(), PLANE_CLASS_ID);
  EXPECT_EQ(FloatAt(ground, "length", 0), 200.f);
  EXPECT_EQ(FloatAt(ground, "width", 0), 150.f);
  EXPECT_EQ(IntAt(ground, "segments"), 2);

  // OBJ import, relative to the scene file.
  Object* rock = NodeNamed(s, "Rock")->GetObjectRef();
  ASSERT_NE(rock, nullptr);
  // The imported file must become a real triangle mesh object; its counts show that the OBJ was
  // found and read.
  auto* tri = dynamic_cast<TriObject*>(rock);
  ASSERT_NE(tri, nullptr);
  EXPECT_EQ(tri->GetMesh().getNumVerts(), 4);
  EXPECT_EQ(tri->GetMesh().getNumFaces(), 2);

  auto* path = dynamic_cast<SplineShape*>(NodeNamed(s, "Path")->GetObjectRef());
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(path->shape.SplineCount(), 1);
  EXPECT_EQ(path->shape.GetSpline(0).KnotCount(), 3);
  EXPECT_FALSE(path->shape.GetSpline(0).IsClosed());

  auto* sheet = dynamic_cast<NURBSSurfaceObject*>(NodeNamed(s, "Sheet")->GetObjectRef());
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->GetNURBSSet().GetNumObjects(), 1);
  // The set stores general NURBS objects, so the cast also checks that the first one is a surface.
  auto* surface = dynamic_cast<NURBSSurface*>(sheet->GetNURBSSet().GetNURBSObject(0));
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->MatID(), 3);
  EXPECT_EQ(sheet->GetTessSteps(), 4);

  EXPECT_EQ(FloatAt(NodeNamed(s, "Breeze")->GetObjectRef(), "strength", 0), 0.5f);
  EXPECT_EQ(IntAt(NodeNamed(s, "Pull")->GetObjectRef(), "type"), 1);
}

TEST(SceneLoader, KeyedTransformsAndParametersTakeTheirValuesAtFrames) {
  const LoadedScene s = LoadSceneFile(Fixture("scene.json"));
  // All evaluation times are in ticks, so frames are multiplied by this: frame 12 is 12 * 200 =
  // 2400.
  const TimeValue tpf = GetTicksPerFrame();
  INode* log = NodeNamed(s, "Log");
  ASSERT_NE(log, nullptr);
  // Position keys [0: origin, 24: (48, 0, 0)], linear; rotation 90° about Z; scale 2.
  ExpectNear(log->GetNodeTM(0).GetTrans(), Point3(0, 0, 0));
  // Halfway between the keys at frames 0 and 24, linear interpolation gives half of 48.
  ExpectNear(log->GetNodeTM(12 * tpf).GetTrans(), Point3(24, 0, 0));
  ExpectNear(log->GetNodeTM(24 * tpf).GetTrans(), Point3(48, 0, 0));
  ExpectNear(log->GetNodeTM(36 * tpf).GetTrans(), Point3(48, 0, 0));  // held after the last key
  // Points are row vectors here, so the point stands left of the matrix. Subtracting the
  // translation leaves the turn and the scale alone: (1, 0, 0) turned 90° about Z is (0, 1, 0),
  // and scaled by 2 is (0, 2, 0).
  ExpectNear(Point3(1, 0, 0) * log->GetNodeTM(0) - log->GetNodeTM(0).GetTrans(), Point3(0, 2, 0));
  EXPECT_EQ(log->GetTMController()->GetTrack(TransformController::POSITION)->Interpolation(),
            KeyInterp::Linear);

  // A child keeps the transform the file gives it, in its parent's space.
  INode* rock = NodeNamed(s, "Rock");
  EXPECT_EQ(rock->GetParentNode(), log);
  // At frame 12 the parent has moved to x = 24, and the child must have moved with it. The
  // parent's turn and scale apply too: a local offset of (0, 5, 0) would come out as (-10, 0, 0)
  // in the world.
  ExpectNear(rock->GetNodeTM(12 * tpf).GetTrans(), Point3(24 - 10, 0, 0));

  INode* rig = NodeNamed(s, "Rig");
  EXPECT_EQ(rig->GetLookAtTarget(), log);

  // The cylinder: radius constant, height keyed linearly 40 → 60 over 24 frames.
  Object* cylinder = log->GetObjectRef()->FindBaseObject();
  // The node's object is the modifier stack, so the cylinder has to be looked up beneath it before
  // its parameters can be read.
  EXPECT_EQ(cylinder->ClassID(), CYLINDER_CLASS_ID);
  EXPECT_EQ(FloatAt(cylinder, "radius", 12 * tpf), 6.f);
  EXPECT_FLOAT_EQ(FloatAt(cylinder, "height", 0), 40.f);
  EXPECT_FLOAT_EQ(FloatAt(cylinder, "height", 12 * tpf), 50.f);
  EXPECT_FLOAT_EQ(FloatAt(cylinder, "height", 24 * tpf), 60.f);
  const ParamRef height = Param(cylinder, "height");
  // A controller on the parameter is what shows that the keys were kept as animation and not
  // reduced to a single value.
  ASSERT_NE(height.block->GetController(height.index), nullptr);
  EXPECT_EQ(height.block->GetController(height.index)->NumKeys(), 2);
}

TEST(SceneLoader, ModifiersStackInFileOrderAndSpaceWarpsBind) {
  const LoadedScene s = LoadSceneFile(Fixture("scene.json"));
  INode* log = NodeNamed(s, "Log");
  // A node with modifiers refers to a derived object that wraps the base object; without modifiers
  // this cast would give null.
  auto* derived = dynamic_cast<IDerivedObject*>(log->GetObjectRef());
  ASSERT_NE(derived, nullptr);
  ASSERT_EQ(derived->NumModifiers(), 2);
  // The first of the file applies first: it is the bottom of the stack.
  EXPECT_EQ(derived->GetModifier(1)->ClassID(), BEND_CLASS_ID);
  // Index 0 is the top of the stack, so the file's second modifier is found before its first.
  EXPECT_EQ(derived->GetModifier(0)->ClassID(), NOISE_CLASS_ID);
  EXPECT_EQ(FloatAt(derived->GetModifier(1), "angle", 0), 30.f);
  const ParamRef strength = Param(derived->GetModifier(0), "strength");
  Point3 v;
  Interval valid = FOREVER;
  strength.block->GetValue(strength.index, 0, v, valid);
  EXPECT_EQ(v, Point3(0, 0, 4));

  ASSERT_EQ(log->NumWSMBindings(), 2);
  // The position of a binding counts as well: Pull is expected at index 0 and Breeze at 1.
  EXPECT_EQ(log->GetWSMBinding(1)->GetWSMNode(), NodeNamed(s, "Breeze"));
  EXPECT_EQ(log->GetWSMBinding(0)->GetWSMNode(), NodeNamed(s, "Pull"));
}

TEST(SceneLoader, FireTakesParametersByNameAndPicksNodes) {
  ASSERT_TRUE(FireAvailable()) << "the Fire class cannot be created in this build";
  const LoadedScene s = LoadSceneFile(Fixture("fire.json"));
  ASSERT_EQ(s.environment.size(), 1u);
  Atmospheric* fire = s.environment[0];
  EXPECT_EQ(GetCOREInterface()->GetScene().NumAtmospheric(), 1);
  // The same pointer must be in the loaded scene and in the host's scene: `environment` refers to
  // the host's effects and holds no copies.
  EXPECT_EQ(GetCOREInterface()->GetScene().GetAtmospheric(0), fire);
  EXPECT_EQ(fire->GetInstanceName(), "Campfire");

  EXPECT_EQ(IntAt(fire, "Number of flames"), 300);
  EXPECT_FLOAT_EQ(FloatAt(fire, "Step size", 0), 0.5f);  // written "step size" in the file
  const ParamRef direction = Param(fire, "Direction");
  Point3 d;
  Interval valid = FOREVER;
  direction.block->GetValue(direction.index, 0, d, valid);
  EXPECT_EQ(d, Point3(0, 0.25f, 1));
  EXPECT_FLOAT_EQ(FloatAt(fire, "Length", 0), 40.f);
  // Linear between 40 at frame 0 and 70 at frame 30, so frame 15 gives 40 + 30 / 2 = 55.
  EXPECT_FLOAT_EQ(FloatAt(fire, "Length", 15 * GetTicksPerFrame()), 55.f);
  EXPECT_FLOAT_EQ(FloatAt(fire, "Length", 30 * GetTicksPerFrame()), 70.f);
  // Untouched parameters keep their defaults.
  EXPECT_EQ(IntAt(fire, "Smooth steps"), 5);

  // static_cast checks nothing at run time; asking for this interface ID is what makes the target
  // type right.
  auto* picking = static_cast<INodePicking*>(fire->GetInterface(NODE_PICKING_INTERFACE));
  ASSERT_NE(picking, nullptr);
  // The lists are compared in order, so the nodes must be picked as the test lists them, each
  // under its own list's name.
  EXPECT_EQ(Names(picking->PickedNodes("emitters")), (std::vector<std::string>{"Logs", "Twigs"}));
  EXPECT_EQ(Names(picking->PickedNodes("deflectors")), (std::vector<std::string>{"Ground"}));
  // Gizmos are read through the effect's own functions, not through the picking interface used for
  // the other lists.
  ASSERT_EQ(fire->NumGizmos(), 1);
  EXPECT_EQ(fire->GetGizmo(0)->GetName(), "Limit");
}

TEST(SceneLoader, CampfireExampleLoads) {
  ASSERT_TRUE(FireAvailable()) << "the Fire class cannot be created in this build";
  const LoadedScene s = LoadSceneFile(std::string(IGNIREX_SOURCE_DIR) + "/examples/campfire.json");
  EXPECT_EQ(s.render.camera, "Cam");
  ASSERT_EQ(s.environment.size(), 1u);
  auto* picking =
      static_cast<INodePicking*>(s.environment[0]->GetInterface(NODE_PICKING_INTERFACE));
  ASSERT_NE(picking, nullptr);
  EXPECT_EQ(picking->PickedNodes("emitters").size(), 5u);
  // A lower bound, so the example's number of flames can be changed without breaking the test as
  // long as it stays at 200 or more.
  EXPECT_GE(IntAt(s.environment[0], "Number of flames"), 200);
}

TEST(SceneLoader, ABadSceneLeavesNothingBehind) {
  // Gives the host a scene and a known frame rate first, so that both the clearing and the
  // restoring can be seen. At 60 frames per second the failed scene would leave 4800 / 60 = 80
  // ticks a frame.
  LoadSceneFile(Fixture("scene.json"));  // 24 frames per second
  ASSERT_EQ(GetTicksPerFrame(), 200);
  // A valid start (a node, a new frame rate), then an unknown parent.
  const char* text = R"({ "time": { "fps": 60 },
    "nodes": [ { "name": "A", "object": { "class": "box" } },
               { "name": "B", "parent": "C" } ] })";
  EXPECT_THROW(LoadSceneText(text, "bad.json", "."), SceneError);
  // Zero covers both scenes: the nodes of the earlier good load are gone, and so is "A", which
  // comes before the error in the text.
  EXPECT_EQ(GetCOREInterface()->GetScene().NumNodes(), 0);
  EXPECT_EQ(GetCOREInterface()->GetScene().NumAtmospheric(), 0);
  EXPECT_EQ(GetTicksPerFrame(), 200) << "the frame rate before the failed load comes back";
  EXPECT_EQ(theHold.UndoName(), "");
}

TEST(SceneLoader, RenderEffectsTakeParametersByNameAndFiresByEffectName) {
  ASSERT_TRUE(FireAvailable()) << "the Fire class cannot be created in this build";
  const LoadedScene s = LoadSceneFile(std::string(IGNIREX_SOURCE_DIR) + "/examples/compositing.json");
  EXPECT_EQ(s.render.samples, 3);
  EXPECT_EQ(s.render.aov, (std::vector<std::string>{"fire", "crypto"}));
  ASSERT_EQ(s.effects.size(), 1u);
  Effect* effect = s.effects[0];
  EXPECT_EQ(effect->GetInstanceName(), "Tag the fire");
  // Switches share their shown name, so they go by their internal names.
  EXPECT_EQ(IntAt(effect, "UseMat"), 1);
  EXPECT_EQ(IntAt(effect, "MatID"), 5);
  EXPECT_EQ(IntAt(effect, "GID"), 9);
  EXPECT_EQ(IntAt(effect, "UseNonClamp"), 0);
  EXPECT_FLOAT_EQ(FloatAt(effect, "Material brightness threshold", 0), 0.3f);
  auto* lists = static_cast<IEffectLists*>(effect->GetInterface(EFFECT_LISTS_INTERFACE));
  ASSERT_NE(lists, nullptr);
  // Compares the pointers in order: the effect's list must hold the very fires of the environment.
  EXPECT_EQ(lists->Effects("fires"), s.environment);
  EXPECT_EQ(GetCOREInterface()->GetScene().NumEffects(), 1);
}

TEST(SceneLoader, RenderEffectErrorsNameTheirPlace) {
  ASSERT_TRUE(FireAvailable()) << "the Fire class cannot be created in this build";
  const std::string head = R"({ "environment": [ { "class": "Tarvo Ignirex", "name": "Campfire" },
                     { "class": "Tarvo Ignirex", "name": "Torch" } ],
  )";
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {R"("effects": [ { "class": "Ignirex Effect", "fires": ["Campfir"] } ] })",
       "unknown effect 'Campfir' — did you mean 'Campfire'?"},
      {R"("effects": [ { "class": "Ignirex Effect", "params": { "UseMatt": 1 } } ] })",
       "did you mean 'UseMat'?"},
      {R"("effects": [ { "class": "Ignirex Effect", "firez": [] } ] })", "did you mean 'fires'?"},
      // Presets belong to fires; the effect's lists are no presets.
      {R"("effects": [ { "class": "Ignirex Effect", "preset": "Warm" } ] })", "unknown key 'preset'"},
      {R"("render": { "samples": 0 } })", "expected a whole number from 1 to 16"},
      {R"("render": { "aov": ["fire", "glow"] } })", "unknown layer 'glow'"},
  };
  for (const Case& c : cases) {
    try {
      LoadSceneText(head + c.body, "effects.json", ".");
      // Reached only when the load did not throw, so a scene that is wrongly accepted is reported
      // with its text.
      ADD_FAILURE() << c.body;
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("effects.json:3:"), std::string::npos) << e.what();
    }
  }
  // Without "fires" the effect takes every fire of the environment.
  const LoadedScene s = LoadSceneText(head + R"("effects": [ { "class": "Ignirex Effect" } ] })", "all.json", ".");
  auto* lists = static_cast<IEffectLists*>(s.effects[0]->GetInterface(EFFECT_LISTS_INTERFACE));
  // The environment in `head` has two fires, Campfire and Torch, and both must be in the list.
  EXPECT_EQ(lists->Effects("fires").size(), 2u);
}
