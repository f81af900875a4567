// Fire lights in scene files and in renders: parameters and lists by name,
// the errors and warnings of a light without fires, and the torch examples
// rendered and measured.
#include <gtest/gtest.h>

#include <filesystem>

#include "SceneTestSession.h"
#include "host/atmospheric.h"
#include "host/bitmap.h"
#include "host/core.h"
#include "host/effect_lists.h"
#include "host/iparamb2.h"
#include "host/light.h"
#include "host/node.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "host/shadow.h"
#include "scene/ObjectData.h"
#include "scene/Parameters.h"
#include "scene/SceneLoader.h"

namespace {

// Loads scenes with lights from JSON text and checks the parameters, effect lists, shadow types,
// exclusion lists, warnings and errors that result; then renders the torch examples and compares
// pixels. The text tests splice extra entries into a scene template and read the light back as
// node 1. The render tests go through TorchRender::Render, which loads the example anew on each
// call and finds its nodes by name through the core interface, so a pointer taken from an earlier
// load must not be used for the new scene. Tests that need the fire and light classes skip
// themselves when these are not registered.
bool LightAvailable() { return FireAvailable() && TheClassDirectory().FindByName("Ignirex Light"); }

// A fire named "Campfire" on a box, a fog, and one fire light whose object
// entry ends with `light`.
std::string Scene(const std::string& light, bool withFire = true) {
  // Without a fire the environment becomes an empty list, the case that makes the loader warn.
  std::string env = withFire ? R"({ "class": "Tarvo Ignirex", "name": "Campfire", "emitters": ["Logs"] })" : "";
  return R"({ "nodes": [
    { "name": "Logs", "object": { "class": "box", "length": 20, "width": 20, "height": 5 } },
    { "name": "Glow", "object": { "class": "Ignirex Light")" + light + R"( } }
  ], "environment": [)" + env + "] }";
}

// Relies on the light being the second node, as in the Scene template.
IEffectLists* ListsOf(const LoadedScene& s) {
  Object* obj = s.nodes[1]->GetObjectRef();
  return static_cast<IEffectLists*>(obj->GetInterface(EFFECT_LISTS_INTERFACE));
}

// A load that succeeds gives "(loaded)", which holds none of the expected messages, so the
// caller's search fails and prints it.
std::string LoadError(const std::string& text) {
  try {
    LoadSceneText(text, "light.json", ".");
  } catch (const SceneError& e) {
    return e.what();
  }
  return "(loaded)";
}

TEST(FireLightScene, ParametersByLocalOrInternalNameAndListsByEffectName) {
  if (!LightAvailable()) GTEST_SKIP() << "the modules are not built";
  const LoadedScene s = LoadSceneText(Scene(R"(, "Multiplier": 2, "usellimit": true, "Limit lights": 7,
      "correctiontype": 1, "shdensity": 0.5, "Light atmospherics": ["Campfire", "Campfire"])"),
                                      "light.json", ".");
  EXPECT_TRUE(s.warnings.empty());
  // Values are read from the parameter blocks themselves, so the test sees what the light will use
  // and not what the loader parsed.
  const std::vector<ParamRef> params = ListParameters(s.nodes[1]->GetObjectRef());
  auto value = [&](const std::string& name) {
    for (const ParamRef& p : params)
      if (p.name == name) {
        // Flags and integers are read through the float overload as well: true comes back as 1.
        float v = 0;
        Interval valid = FOREVER;
        p.block->GetValue(p.index, 0, v, valid);
        return v;
      }
    // Records the failure without ending the test, so the remaining parameters are still checked.
    ADD_FAILURE() << "no parameter " << name;
    return -1.0f;
  };
  EXPECT_EQ(value("Multiplier"), 2.0f);
  EXPECT_EQ(value("usellimit"), 1.0f);
  EXPECT_EQ(value("Limit lights"), 7.0f);
  EXPECT_EQ(value("correctiontype"), 1.0f);
  // Set above as "shdensity" and found here under its other name: both lead to one parameter.
  EXPECT_EQ(value("Shadow density"), 0.5f);
  for (const ParamRef& p : params) EXPECT_NE(p.name, "Spin") << "a shared name goes by the internal one";
  // The same fire named twice stays in the list twice; duplicates are not merged.
  EXPECT_EQ(ListsOf(s)->Effects("Light atmospherics").size(), 2u);
}

TEST(FireLightScene, LightWithoutAListTakesEveryFire) {
  if (!LightAvailable()) GTEST_SKIP() << "the modules are not built";
  const LoadedScene s = LoadSceneText(Scene(""), "light.json", ".");
  // Has to stop the test when it fails, as the next line reads element 0.
  ASSERT_EQ(ListsOf(s)->Effects("Light atmospherics").size(), 1u);
  EXPECT_EQ(ListsOf(s)->Effects("Light atmospherics")[0]->GetInstanceName(), "Campfire");
  // The default fills just the light list; a fire gets into the shadow list when the scene names
  // it.
  EXPECT_TRUE(ListsOf(s)->Effects("Shadow atmospherics").empty());
}

TEST(FireLightScene, LightWithoutFireWarnsAndBadListsFail) {
  if (!LightAvailable()) GTEST_SKIP() << "the modules are not built";
  // A light without fires is no error: the scene loads and carries a warning.
  const LoadedScene s = LoadSceneText(Scene("", false), "light.json", ".");
  ASSERT_EQ(s.warnings.size(), 1u);
  EXPECT_EQ(s.warnings[0],
            "'Glow' (Ignirex Light) has nothing in \"Light atmospherics\" (no fire in the scene): it renders unlit");
  const struct {
    std::string light, error;
  } cases[] = {
      {R"(, "Light atmospherics": ["Campfir"])", "light.json:3:84: unknown effect 'Campfir' — did you mean 'Campfire'?"},
      {R"(, "Shadow atmospherics": [3])", "expected the name of an effect of \"environment\""},
      {R"(, "Light atmospherics": "Campfire")", "expected a list of effect names"},
      {R"(, "Spin": 1)", "unknown parameter 'Spin' of Ignirex Light"},
  };
  for (const auto& c : cases) EXPECT_NE(LoadError(Scene(c.light)).find(c.error), std::string::npos) << LoadError(Scene(c.light));
  // An effect that is no fire cannot light.
  const std::string fog = R"({ "nodes": [
    { "name": "Glow", "object": { "class": "Ignirex Light", "Light atmospherics": ["Box"] } },
    { "name": "Box", "object": { "class": "Box gizmo" } }
  ], "environment": [ { "class": "Tarvo Ignirex", "name": "Other" } ] })";
  // "Box" does exist as a node, but names in an effect list are looked up among the environment's
  // effects.
  EXPECT_NE(LoadError(fog).find("unknown effect 'Box'"), std::string::npos);
}

// Host lights keep the same data: a scene on its own.
std::string OmniScene(const std::string& light) {
  return R"({ "nodes": [
    { "name": "Wall", "object": { "class": "plane" } },
    { "name": "Lamp", "object": { "class": "omni light")" + light + R"( } }
  ] })";
}

TEST(FireLightScene, ShadowTypeAndIncludeOrExcludeListsOfAnyLight) {
  if (!LightAvailable()) GTEST_SKIP() << "the modules are not built";
  const LoadedScene s = LoadSceneText(
      Scene(R"(, "CastShadows": true, "shadow type": "shadow map", "shadow map size": 64, "exclude": ["Logs"])"),
      "light.json", ".");
  auto* light = static_cast<LightObject*>(s.nodes[1]->GetObjectRef());
  // The cast doubles as the type check: it gives null for a shadow type that is no shadow map.
  auto* map = dynamic_cast<ShadowMapType*>(light->GetShadowType());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->MapSize(), 64);
  EXPECT_FALSE(light->GetExclusionList().IsInclude());
  EXPECT_EQ(light->GetExclusionList().Names(), std::vector<std::string>{"Logs"});
  EXPECT_EQ(DescribeObjectData(light), "shadow map 64; excludes Logs");

  const LoadedScene omni = LoadSceneText(OmniScene(R"(, "shadows": true, "shadow type": "shadow map", "include": ["Wall"])"),
                                         "omni.json", ".");
  auto* lamp = static_cast<LightObject*>(omni.nodes[1]->GetObjectRef());
  ASSERT_NE(dynamic_cast<ShadowMapType*>(lamp->GetShadowType()), nullptr);
  EXPECT_EQ(static_cast<ShadowMapType*>(lamp->GetShadowType())->MapSize(), 256) << "the default size";
  EXPECT_TRUE(lamp->GetExclusionList().IsInclude());
  // An omni light shines in all directions, so its shadow type must be able to cover them.
  const LoadedScene rays = LoadSceneText(OmniScene(R"(, "shadow type": "ray-traced")"), "omni.json", ".");
  EXPECT_TRUE(static_cast<LightObject*>(rays.nodes[1]->GetObjectRef())->GetShadowType()->CanDoOmni());

  // These go into the Scene template, where the node "Logs" exists; so the include and exclude
  // case fails for having both lists, not for an unknown name.
  const struct {
    std::string light, error;
  } cases[] = {
      {R"(, "shadow type": "shadowmap")", "unknown shadow type 'shadowmap' — did you mean 'shadow map'?"},
      {R"(, "shadow map size": 64)", "\"shadow map size\" goes with \"shadow type\": \"shadow map\""},
      {R"(, "shadow type": "ray-traced", "shadow map size": 64)", "ray-traced shadows have no map size"},
      {R"(, "shadow type": "shadow map", "shadow map size": 100000)", "100000"},
      {R"(, "include": ["Logs"], "exclude": ["Logs"])", "either \"include\" or \"exclude\", not both"},
      {R"(, "exclude": ["Log"])", "unknown node 'Log'"},
      {R"(, "exclude": "Logs")", "expected a list of node names"},
  };
  for (const auto& c : cases)
    EXPECT_NE(LoadError(Scene(c.light)).find(c.error), std::string::npos) << LoadError(Scene(c.light));
  // Needs a scene of its own, since the limit belongs to the directional light and the templates
  // hold other classes.
  const std::string sun = R"({ "nodes": [ { "name": "Sun", "object": { "class": "directional light",
      "shadow type": "shadow map" } } ] })";
  EXPECT_NE(LoadError(sun).find("a directional light casts ray-traced shadows only"), std::string::npos)
      << LoadError(sun);
}

// The torch examples at a small size.
struct TorchRender : ::testing::Test {
  /// `excluding`: the exclusion list of that light is kept across the load.
  Bitmap Render(const std::string& example, int frame, int threads, const std::string& extra = {},
                LightObject* excluding = nullptr) {
    // Copied before the load: `excluding` belongs to the scene loaded earlier and is not touched
    // once the new one is in.
    const ExclList kept = excluding ? excluding->GetExclusionList() : ExclList();
    const LoadedScene s = LoadSceneFile((std::filesystem::path(IGNIREX_SOURCE_DIR) / "examples" / example).string());
    Interface* ip = GetCOREInterface();
    if (excluding)
      static_cast<LightObject*>(ip->GetINodeByName("Torch light")->GetObjectRef())->GetExclusionList() = kept;
    // `extra` names a parameter to set to 0 on the freshly loaded light. The light's parameter
    // blocks are searched for it, and exactly one has to take the value; otherwise a misspelled
    // name would leave the picture unchanged and the comparison meaningless.
    if (!extra.empty()) {
      auto* light = ip->GetINodeByName("Torch light")->GetObjectRef();
      int found = 0;
      for (int i = 0; i < light->NumSubs(); ++i)
        if (auto* b = dynamic_cast<IParamBlock2*>(light->SubAnim(i)); b && b->GetDesc()->IndexOf(extra) >= 0)
          found += b->SetValue(b->GetDesc()->BlockPosition(b->GetDesc()->IndexOf(extra)), 0, 0);
      EXPECT_EQ(found, 1) << extra;
    }
    RenderParams params;
    // The pixel positions in the tests below belong to this 48 by 64 image; another size or camera
    // moves what they show.
    params.width = 48;
    params.height = 64;
    params.threads = threads;
    params.background = s.render.background;
    params.camera = ip->GetINodeByName("Cam");
    Bitmap image;
    // EXPECT and not ASSERT, because a fatal check needs a function that returns void.
    EXPECT_EQ(Renderer().Render(ip->GetScene(), frame * GetTicksPerFrame(), params, image), RenderStatus::Done);
    return image;
  }
  // One brightness figure per pixel, so the tests do not depend on the flame's colour.
  static float Sum(const RGBA& p) { return p.r + p.g + p.b; }
};

TEST_F(TorchRender, WallIsLitNearTheFlameDarkFarAndBlackWithTheLightOff) {
  if (!LightAvailable()) GTEST_SKIP() << "the modules are not built";
  const Bitmap lit = Render("torch-lit.json", 0, 2);
  // Beside the flame, and up in the top corner of the wall.
  const float near = Sum(lit.Pixel(33, 26)), far = Sum(lit.Pixel(2, 2));
  // The floor matters beside the ratio: with a black corner, 8 * far is 0 and the faintest glow
  // would pass.
  EXPECT_GT(near, 0.08f);
  EXPECT_GT(near, 8 * far);
  const Bitmap off = Render("torch-lit.json", 0, 2, "onoff");
  // Exactly 0, so nothing else in the scene lights these pixels and what they showed before came
  // from the torch light.
  EXPECT_EQ(Sum(off.Pixel(33, 26)), 0.0f);
  EXPECT_EQ(Sum(off.Pixel(2, 2)), 0.0f);
}

TEST_F(TorchRender, ExcludedNodesGetNothingFromTheLight) {
  if (!LightAvailable()) GTEST_SKIP() << "the modules are not built";
  const Bitmap lit = Render("torch-lit.json", 0, 2);
  auto* light = static_cast<LightObject*>(GetCOREInterface()->GetINodeByName("Torch light")->GetObjectRef());
  // The list holds node names, so it still fits after Render has loaded the example again.
  light->GetExclusionList().Add("Wall");
  const Bitmap noWall = Render("torch-lit.json", 0, 2, {}, light);
  EXPECT_GT(Sum(lit.Pixel(33, 26)), 0.08f);
  EXPECT_EQ(Sum(noWall.Pixel(33, 26)), 0.0f) << "the wall beside the flame";
  EXPECT_EQ(Sum(noWall.Pixel(24, 62)), Sum(lit.Pixel(24, 62))) << "the floor stays lit";
  // Two black pixels would also be equal; this makes the comparison above mean something.
  EXPECT_GT(Sum(lit.Pixel(24, 62)), 0.0f);
}

TEST_F(TorchRender, ShadowsDarkenTheWallBehindTheShield) {
  if (!LightAvailable()) GTEST_SKIP() << "the modules are not built";
  const Bitmap shadowed = Render("torch-shadows.json", 0, 2);
  // Setting "CastShadows" to 0 gives the same frame without shadows as the reference.
  const Bitmap open = Render("torch-shadows.json", 0, 2, "CastShadows");
  // The wall right of the shield, where its shadow falls.
  EXPECT_LT(Sum(shadowed.Pixel(38, 24)), 0.6f * Sum(open.Pixel(38, 24)));
  // Left of the flame only the torch's own head hides a few sublights.
  EXPECT_GT(Sum(shadowed.Pixel(10, 30)), 0.8f * Sum(open.Pixel(10, 30)));
  // Shadows can take light away but never add any.
  EXPECT_LE(Sum(shadowed.Pixel(10, 30)), Sum(open.Pixel(10, 30)));
}

TEST_F(TorchRender, SameBitsForAnyThreadCountAndAloneOrInASequence) {
  if (!LightAvailable()) GTEST_SKIP() << "the modules are not built";
  const Bitmap one = Render("torch-shadows.json", 3, 1);
  const Bitmap three = Render("torch-shadows.json", 3, 3);
  // Compared bit for bit, with no tolerance: sums taken in an order that depends on the threads
  // would already differ in the last digits.
  EXPECT_EQ(one.Pixels(), three.Pixels());
  // Frames 2 and then 3 in one loaded scene, as a sequence renders them.
  const LoadedScene s = LoadSceneFile((std::filesystem::path(IGNIREX_SOURCE_DIR) / "examples/torch-shadows.json").string());
  Interface* ip = GetCOREInterface();
  RenderParams params;
  params.width = 48;
  params.height = 64;
  // A third thread count, so the sequence is checked against the single-threaded picture under yet
  // another split of the work.
  params.threads = 4;
  params.background = s.render.background;
  params.camera = ip->GetINodeByName("Cam");
  Bitmap earlier, image;
  // One renderer serves both frames on purpose: anything it kept from frame 2 would show up in
  // frame 3.
  Renderer renderer;
  renderer.Render(ip->GetScene(), 2 * GetTicksPerFrame(), params, earlier);
  renderer.Render(ip->GetScene(), 3 * GetTicksPerFrame(), params, image);
  EXPECT_EQ(image.Pixels(), one.Pixels());
  // Without this, a renderer that ignored the time would pass the checks above.
  EXPECT_NE(earlier.Pixels(), image.Pixels()) << "the flames move, and the light with them";
}

}  // namespace
