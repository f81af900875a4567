// Helpers and the flame shape node in scene files: a generator helper that
// picks its spline, a vector helper a fire picks, the fire's shape node by
// "shape node" with space warps bound to it by "spacewarps", and the warning
// for force warps bound to a fire's emitters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "SceneTestSession.h"
#include "host/atmospheric.h"
#include "host/core.h"
#include "host/node.h"
#include "host/node_picking.h"
#include "host/scene.h"
#include "scene/BinaryScene.h"
#include "scene/SceneLoader.h"
#include "shared/FireBuild.h"
#include "shared/FireShapeNode.h"

namespace {

// Loads scenes in which helpers, vectors and space warps shape a fire, builds the flames as a
// render would, and compares where they start and end. SceneText makes most of the scenes from one
// template; BuildFlames updates the fire at a frame and copies base and tip points out, so results
// from an earlier scene can be compared after another is loaded. Further tests check warnings and
// error positions, and that a binary save and load keeps the bindings.
struct Flames {
  std::vector<Point3> base, tip;
};

// The flames of the scene's first fire at frame `frame`, as a render builds them.
Flames BuildFlames(const LoadedScene& s, int frame) {
  // Takes the first environment entry to be the fire; at() throws if there is none.
  Atmospheric* fire = s.environment.at(0);
  const TimeValue t = frame * GetTicksPerFrame();
  GetCOREInterface()->SetTime(t);
  Interval valid = FOREVER;
  // The update makes the build for time t, so it has to come before the flames are read.
  fire->Update(t, valid);
  auto* build = static_cast<IFireBuild*>(fire->GetInterface(FIRE_BUILD_INTERFACE));
  Flames out;
  for (int i = 0; i < build->flameCount(); ++i) {
    const FlameRecord& r = *build->flame(i);
    // Leaving dead flames out means index k counts living flames, not build records; compare two
    // results by k only when their sizes agree.
    if (r.dead) continue;
    out.base.push_back(r.points[0]);
    out.tip.push_back(r.points[r.pointCount - 1]);
  }
  return out;
}

// Null covers two cases: an effect without this interface, and a fire without a shape node.
INode* ShapeNodeOf(Atmospheric* fire) {
  auto* link = static_cast<IFireShapeNode*>(fire->GetInterface(FIRE_SHAPE_NODE_INTERFACE));
  return link ? link->currentShapeNode() : nullptr;
}

// `nodes` and `params` start with a comma when given, while `fire` follows a comma already there.
// Size of distortion, initial speed and length variation are set to 0 to keep the flames plain
// enough to compare.
std::string SceneText(const std::string& nodes, const std::string& fire, const std::string& params = "") {
  // The x delimiter is needed: "Length variation (%)" contains a parenthesis followed by a quote,
  // which would end a plain raw string.
  return R"x({ "nodes": [
    { "name": "Ground", "object": { "class": "plane", "length": 100, "width": 100 } },
    { "name": "Breeze", "object": { "class": "wind", "strength": 2 }, "transform": { "rotate": [0, -90, 0] } },
    { "name": "Pull", "object": { "class": "gravity" } },
    { "name": "Ripple", "object": { "class": "wave" } })x" +
         nodes + R"x( ],
  "environment": [ { "class": "Tarvo Ignirex", "name": "Fire",
    "params": { "Number of flames": 40, "Distortion size": 0, "Initial speed": 0, "Length variation (%)": 0 )x" + params + R"x( }, )x" +
         fire + R"( } ] })";
}

const std::string kEmitter = R"(, { "name": "Log", "object": { "class": "box", "length": 20, "width": 20, "height": 2 } })";

}  // namespace

TEST(HelperScene, AGeneratorHelperPicksItsSplineAndFeedsTheFire) {
  ASSERT_TRUE(FireAvailable());
  const LoadedScene s = LoadSceneFile(std::string(IGNIREX_SOURCE_DIR) + "/examples/comb.json");
  INode* comb = GetCOREInterface()->GetINodeByName("Comb");
  ASSERT_NE(comb, nullptr);
  // The helper may sit beneath modifiers, so the base object is asked for the interface.
  auto* picking = static_cast<INodePicking*>(comb->GetObjectRef()->FindBaseObject()->GetInterface(NODE_PICKING_INTERFACE));
  ASSERT_NE(picking, nullptr);
  ASSERT_EQ(picking->PickedNodes("spline").size(), 1u);
  EXPECT_EQ(picking->PickedNodes("spline")[0]->GetName(), "Spine");
  EXPECT_EQ(comb->GetParentNode()->GetName(), "Spine");

  // One flame per helper flame is expected, so the count is fixed at 60 and not a matter of the
  // fire's own settings.
  const Flames f = BuildFlames(s, 0);
  ASSERT_EQ(f.base.size(), 60u) << "one fire flame per helper flame";
  for (size_t k = 0; k < f.base.size(); ++k) {
    EXPECT_NEAR(f.base[k].z, 2, 1e-3) << "on the spine";
    EXPECT_GT(f.tip[k].z - f.base[k].z, 15) << "stood up by \"Rotate V\"";
  }
  INode* shape = ShapeNodeOf(s.environment[0]);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->GetName(), "IgnirexShapeNode");
  EXPECT_EQ(shape->GetParentNode(), comb) << "under the fire's only emitter";
}

TEST(HelperScene, AHelperRefusesWhatItCannotPickAtTheName) {
  ASSERT_TRUE(FireAvailable());
  const char* text = R"({ "nodes": [
    { "name": "Box", "object": { "class": "box" } },
    { "name": "Gen", "object": { "class": "Ignirex Gen", "spline": "Box" } } ] })";
  try {
    LoadSceneText(text, "gen.json", ".");
    ADD_FAILURE() << "loaded";
  } catch (const SceneError& e) {
    EXPECT_EQ(std::to_string(e.line()) + ":" + std::to_string(e.column()), "3:68");
    EXPECT_NE(e.message().find("'Gen' cannot pick 'Box' as its \"spline\": only shapes"), std::string::npos)
        << e.message();
  }
}

TEST(HelperScene, AFireGrowsItsFlamesAlongItsVectorHelper) {
  ASSERT_TRUE(FireAvailable());
  // The same flames as with the direction and length typed into the fire.
  const Flames typed = BuildFlames(
      LoadSceneText(SceneText(kEmitter, R"("emitters": ["Log"])", R"(, "Direction": [-1, 0, 0], "Length": 30)"),
                    "typed.json", "."),
      0);
  // The arrow's 30 units and its quarter turn about z stand in for the typed "Length" and
  // "Direction".
  const LoadedScene s = LoadSceneText(
      SceneText(kEmitter + R"(, { "name": "Arrow", "object": { "class": "Ignirex Vec", "Length": 30 },
                                  "transform": { "rotate": [0, 0, 90] } })",
                R"("emitters": ["Log"], "vector": "Arrow")"),
      "vec.json", ".");
  const Flames f = BuildFlames(s, 0);
  ASSERT_FALSE(f.base.empty());
  // Stops here if the counts differ, since the loop reads both results by the same index.
  ASSERT_EQ(f.tip.size(), typed.tip.size());
  for (size_t k = 0; k < f.base.size(); ++k) {
    // Compares the run from base to tip, so the check is about direction and length and not about
    // position.
    const Point3 d = f.tip[k] - f.base[k], want = typed.tip[k] - typed.base[k];
    EXPECT_NEAR(d.x, want.x, 1e-3) << "the arrow turned from +Y to -X, flame " << k;
    EXPECT_NEAR(d.y, want.y, 1e-3) << "flame " << k;
    EXPECT_NEAR(d.z, want.z, 1e-3) << "flame " << k;
  }
  // Guards against both scenes being wrong in the same way: of 30 units, more than 20 must go
  // towards -X.
  EXPECT_LT(f.tip[0].x - f.base[0].x, -20) << "towards -X";
}

TEST(HelperScene, WarpsOnTheShapeNodeBendTheFlamesAndOnTheEmitterTheyWarn) {
  ASSERT_TRUE(FireAvailable());
  const LoadedScene calm = LoadSceneText(SceneText(kEmitter, R"("emitters": ["Log"])"), "calm.json", ".");
  EXPECT_TRUE(calm.warnings.empty());
  // The reference for both comparisons below: same emitter, same frame, no warp.
  const Flames still = BuildFlames(calm, 10);

  const std::string onEmitter = R"(, { "name": "Log", "object": { "class": "box", "length": 20, "width": 20, "height": 2 },
                                      "spacewarps": ["Breeze", "Pull"] })";
  const LoadedScene warned = LoadSceneText(SceneText(onEmitter, R"("emitters": ["Log"])"), "emitter.json", ".");
  ASSERT_EQ(warned.warnings.size(), 2u) << "the wind and the gravity";
  EXPECT_EQ(warned.warnings[0],
            "emitter.json:7:20: the force of 'Breeze' is bound to 'Log', an emitter of 'Fire' (Tarvo Ignirex), where it "
            "pushes no flame; bind it to the fire's flame shape node instead: \"spacewarps\": [\"Breeze\"] on the "
            "fire's entry");
  EXPECT_NE(warned.warnings[1].find("'Pull'"), std::string::npos);
  const Flames same = BuildFlames(warned, 10);
  ASSERT_EQ(same.tip.size(), still.tip.size());
  // Exact equality: forces bound to the emitter must not change a tip at all.
  for (size_t k = 0; k < same.tip.size(); ++k) EXPECT_EQ(same.tip[k], still.tip[k]) << "flame " << k;

  // A wave deforms the emitter itself: bound there, it is where it belongs.
  const std::string waved = R"(, { "name": "Log", "object": { "class": "box" }, "spacewarps": ["Ripple"] })";
  EXPECT_TRUE(LoadSceneText(SceneText(waved, R"("emitters": ["Log"])"), "wave.json", ".").warnings.empty());

  const LoadedScene windy =
      LoadSceneText(SceneText(kEmitter, R"("emitters": ["Log"], "spacewarps": ["Breeze"])"), "windy.json", ".");
  EXPECT_TRUE(windy.warnings.empty());
  INode* shape = ShapeNodeOf(windy.environment[0]);
  ASSERT_NE(shape, nullptr);
  // Has to hold before binding 0 is read.
  ASSERT_EQ(shape->NumWSMBindings(), 1);
  EXPECT_EQ(shape->GetWSMBinding(0)->GetWSMNode()->GetName(), "Breeze");
  const Flames blown = BuildFlames(windy, 10);
  ASSERT_EQ(blown.tip.size(), still.tip.size());
  // Measured against the calm flame of the same index, so a lean it had anyway does not count as
  // wind.
  for (size_t k = 0; k < blown.tip.size(); ++k)
    EXPECT_GT(blown.tip[k].x - blown.base[k].x, still.tip[k].x - still.base[k].x + 5) << "flame " << k << " downwind";
}

TEST(HelperScene, TheShapeNodeTakesANameAndItsEntryErrorsNameTheirPlace) {
  ASSERT_TRUE(FireAvailable());
  const LoadedScene s = LoadSceneText(SceneText(kEmitter, R"("emitters": ["Log"], "shape node": "Flames")"), "n.json", ".");
  INode* shape = ShapeNodeOf(s.environment[0]);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->GetName(), "Flames");
  const LoadedScene none = LoadSceneText(SceneText(kEmitter, R"("emitters": ["Log"], "shape node": false)"), "n.json", ".");
  // With false the fire has no shape node at all, which is why "spacewarps" beside it is refused
  // below.
  EXPECT_EQ(ShapeNodeOf(none.environment[0]), nullptr);

  const struct {
    const char* fire;
    const char* message;
  } cases[] = {
      {R"("shape node": "Ground")", "a node named 'Ground' exists already"},
      {R"("shape node": "")", "a node's name cannot be empty"},
      {R"("shape node": 3)", "expected true, false or the name of the flame shape node, found a number (3)"},
      {R"("shape node": false, "spacewarps": ["Breeze"])",
       "space warps act on the flame shape node, which \"shape node\": false leaves out"},
      {R"("spacewarps": ["Ground"])", "'Ground' is not a space warp"},
      {R"("spacewarps": ["Breze"])", "unknown node 'Breze' — did you mean 'Breeze'?"},
      {R"("spacewarps": ["Breeze", "Breeze"])", "is already bound to 'Breeze'"},
  };
  // Every case names a valid emitter first, so the load fails for the entry under test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fire);
    try {
      LoadSceneText(SceneText(kEmitter, std::string(R"("emitters": ["Log"], )") + c.fire), "bad.json", ".");
      ADD_FAILURE() << "loaded";
    } catch (const SceneError& e) {
      EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
      EXPECT_EQ(e.line(), 7);
    }
  }
}

TEST(HelperScene, ABinarySceneKeepsTheShapeNodeAndWarnsOfForcesOnEmitters) {
  ASSERT_TRUE(FireAvailable());
  const std::string onEmitter = R"(, { "name": "Log", "object": { "class": "box" }, "spacewarps": ["Breeze"] })";
  // One force on the emitter and one on the shape node: only the first deserves a warning, and the
  // second must survive the save.
  const LoadedScene s = LoadSceneText(SceneText(onEmitter, R"("emitters": ["Log"], "spacewarps": ["Pull"])"), "b.json", ".");
  ASSERT_EQ(s.warnings.size(), 1u);
  const std::string path = testing::TempDir() + std::to_string(getpid()) + "-helper_scene.irs";
  SaveBinaryScene(s, path);
  const LoadedScene back = LoadAnySceneFile(path);
  // Removed before the checks, so a failed assertion does not leave the file behind.
  std::remove(path.c_str());
  // The warning comes up again on loading the binary scene, so it does not depend on the JSON
  // text.
  ASSERT_EQ(back.warnings.size(), 1u);
  EXPECT_NE(back.warnings[0].find("the force of 'Breeze' is bound to 'Log'"), std::string::npos) << back.warnings[0];
  INode* shape = ShapeNodeOf(back.environment.at(0));
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->NumWSMBindings(), 1);
  // "Pull" and not "Breeze": the two bindings are not mixed up on the way through the file.
  EXPECT_EQ(shape->GetWSMBinding(0)->GetWSMNode()->GetName(), "Pull");
}

TEST(HelperScene, TheKeyedWindExampleLeansEveryFlameDownwindOnceItBlows) {
  ASSERT_TRUE(FireAvailable());
  const LoadedScene s = LoadSceneFile(std::string(IGNIREX_SOURCE_DIR) + "/examples/campfire-wind.json");
  EXPECT_TRUE(s.warnings.empty());
  const Flames calm = BuildFlames(s, 0);
  const Flames gust = BuildFlames(s, 30);
  ASSERT_GT(gust.tip.size(), 100u);
  double calmLean = 0;
  for (size_t k = 0; k < calm.tip.size(); ++k) calmLean += calm.tip[k].x - calm.base[k].x;
  // At frame 0 the mean is tested, since single flames may lean either way. With no flames the
  // division gives NaN and the check fails.
  EXPECT_LT(std::abs(calmLean / double(calm.tip.size())), 2) << "no wind at frame 0";
  // Once the wind blows, every flame must lean, not just the average.
  for (size_t k = 0; k < gust.tip.size(); ++k) EXPECT_GT(gust.tip[k].x - gust.base[k].x, 0) << "flame " << k;
}
