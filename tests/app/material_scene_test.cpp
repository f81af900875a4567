// Materials and texture maps in scene files: a node's material with its
// parameters and map slots, a map's own parameters, coordinates and colours,
// the fire's texture map, and the mistakes each names at its place.
#include <gtest/gtest.h>

#include "SceneTestSession.h"
#include "host/atmospheric.h"
#include "host/core.h"
#include "host/node.h"
#include "host/paramblock.h"
#include "host/scene.h"
#include "host/texmap.h"
#include "scene/SceneLoader.h"
#include "shared/FirePalettes.h"

namespace {
// Gives null when the reference is empty or is something other than a parameter block.
IParamBlock* Block(ReferenceTarget* owner, int ref) {
  return dynamic_cast<IParamBlock*>(owner->GetReference(ref));
}
// The cast is not checked at run time, so the interface ID and the type cast to must stay a pair.
// An object without slots gives null.
ISubMap* Slots(ReferenceTarget* holder) {
  return static_cast<ISubMap*>(holder->GetInterface(SUBMAP_INTERFACE));
}

// The fractions are sums of powers of two, exact in a float, so the test can compare them with ==.
// The material names a bump amount but no bump map, which lets the test check that the second slot
// stays empty.
const char* const kWall = R"({ "nodes": [ { "name": "Wall", "object": { "class": "plane" },
  "material": { "class": "standard", "diffuse": [0.5, 0.25, 0.125], "bump amount": 0.5,
    "diffuse map": { "class": "Ignirex Fractal", "Color size": 2.5, "Fractal type": "Plasmatic",
      "coordinates": { "source": "world", "tiling": [0.5, 0.25, 1] },
      "color field": { "Emitted Out": [[0, [0, 0, 0]], [1, [1, 0.5, 0]]] } } } } ] })";
}  // namespace

// Loads the text into the host's scene and then follows the chain from node to material, map slot,
// map, coordinate generator and palette, checking at each stage that the value from the file
// arrived.
TEST(MaterialScene, ANodesMaterialTakesItsParametersAndMaps) {
  ASSERT_TRUE(FireAvailable());
  LoadSceneText(kWall, "wall.json", ".");
  INode* wall = GetCOREInterface()->GetINodeByName("Wall");
  ASSERT_NE(wall, nullptr);
  Mtl* mtl = wall->GetMtl();
  ASSERT_NE(mtl, nullptr);
  EXPECT_EQ(mtl->ClassID(), STANDARD_MATERIAL_CLASS_ID);
  Point3 diffuse;
  float bump = 0;
  Interval valid = FOREVER;
  // These blocks are read by position: in the material's, 0 is the diffuse colour and 2 the bump
  // amount. Reordering the parameters breaks these reads.
  Block(mtl, 0)->GetValue(0, 0, diffuse, valid);
  Block(mtl, 0)->GetValue(2, 0, bump, valid);
  EXPECT_EQ(diffuse, Point3(0.5f, 0.25f, 0.125f));
  EXPECT_EQ(bump, 0.5f);
  EXPECT_EQ(Slots(mtl)->GetSubTexmap(1), nullptr) << "no bump map named";
  Texmap* map = Slots(mtl)->GetSubTexmap(0);
  ASSERT_NE(map, nullptr);
  std::string name;
  map->GetClassName(name);
  EXPECT_EQ(name, "Ignirex Fractal");
  // "Fractal params" is the map's sub-animation 1 and its reference 1.
  IParamBlock* params = Block(map, 1);
  ASSERT_NE(params, nullptr);
  float size = 0;
  int type = 0;
  // Looks the parameters up by name, so their order does not matter here. Both variables start at
  // 0, so a name that is not found fails against the expected 2.5 and 1.
  for (int i = 0; i < params->NumParams(); ++i) {
    if (params->GetLocalName(i) == "Color size") params->GetValue(i, 0, size, valid);
    if (params->GetLocalName(i) == "Fractal type") params->GetValue(i, 0, type, valid);
  }
  EXPECT_EQ(size, 2.5f);
  // A choice is stored as a number: "Plasmatic" is 1 here, and the coordinate source "world" is 1
  // below.
  EXPECT_EQ(type, 1);
  XYZGen* gen = map->GetTheXYZGen();
  ASSERT_NE(gen, nullptr);
  int source = 0;
  Point3 tiling;
  Block(gen, 0)->GetValue(0, 0, source, valid);
  Block(gen, 0)->GetValue(2, 0, tiling, valid);
  EXPECT_EQ(source, 1);
  EXPECT_EQ(tiling, Point3(0.5f, 0.25f, 1));
  auto* palettes = static_cast<IFirePalettes*>(map->GetInterface(FIRE_PALETTES_INTERFACE));
  ASSERT_NE(palettes, nullptr);
  // A knot is a position followed by red, green and blue, so [1, [1, 0.5, 0]] in the file becomes
  // {1, 1, 0.5, 0}.
  EXPECT_EQ(palettes->paletteKnots(0, 0),
            (std::vector<PaletteKnot>{{0, 0, 0, 0}, {1, 1, 0.5f, 0}}));
  // The scene belongs to the host and outlives the test, so it is emptied here; a later test
  // expects to count no nodes.
  GetCOREInterface()->NewScene();
}

TEST(MaterialScene, TheFireTakesATextureMap) {
  ASSERT_TRUE(FireAvailable());
  const LoadedScene s = LoadSceneText(R"({ "environment": [ { "class": "Tarvo Ignirex",
      "texture map": { "class": "Ignirex Fractal", "Opacity": 0.5 } } ] })",
                                      "fire.json", ".");
  ASSERT_EQ(s.environment.size(), 1u);
  ISubMap* slots = Slots(s.environment[0]);
  ASSERT_NE(slots, nullptr);
  ASSERT_EQ(slots->NumSubTexmaps(), 1);
  EXPECT_EQ(slots->GetSubTexmapSlotName(0), "texture map");
  ASSERT_NE(slots->GetSubTexmap(0), nullptr);
  // The fire's map can be reached both as slot 0 and as reference 3, and both must give the same
  // object. The cast brings the two pointers to one base type before they are compared.
  EXPECT_EQ(s.environment[0]->GetReference(3),
            static_cast<RefTargetHandle>(slots->GetSubTexmap(0)));
  GetCOREInterface()->NewScene();
}

TEST(MaterialScene, MistakesNameTheirPlace) {
  ASSERT_TRUE(FireAvailable());
  // Stops after the comma that follows the object, so each body carries on inside the node and
  // must close the node, the list and the file itself.
  const std::string head = R"({ "nodes": [ { "name": "Wall", "object": { "class": "plane" },
  )";
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {R"("material": { "class": "standrad" } } ] })",
       "unknown class 'standrad' — did you mean 'standard'?"},
      {R"("material": { "class": "Ignirex Fractal" } } ] })",
       "is a texture map, which belongs in a map slot"},
      {R"("material": { "class": "standard", "difuse": [1, 1, 1] } } ] })",
       "did you mean 'diffuse'?"},
      {R"("material": { "class": "standard", "bump mpa": { "class": "Ignirex Fractal" } } } ] })",
       "did you mean 'bump map'?"},
      {R"("material": { "class": "standard", "diffuse map": { "class": "standard" } } } ] })",
       "is a material, which belongs in a node's \"material\""},
      {R"("material": { "class": "standard", "diffuse map": { "class": "Ignirex Fractal", "Colour size": 1 } } } ] })",
       "unknown parameter 'Colour size' of Ignirex Fractal — did you mean 'Color size'?"},
      {R"("material": { "class": "standard", "diffuse map": { "class": "Ignirex Fractal",
          "coordinates": { "source": "camera" } } } } ] })",
       "no choice 'camera'"},
      {R"("material": { "class": "standard", "diffuse map": { "class": "Ignirex Fractal",
          "coordinates": [1, 2] } } } ] })",
       "expected the coordinate generator's parameters"},
      {R"("material": "standard" } ] })", "expected an object for a material"},
  };
  for (const Case& c : cases) {
    try {
      LoadSceneText(head + c.body, "wall.json", ".");
      ADD_FAILURE() << c.body;
    } catch (const SceneError& e) {
      // Only part of the message is compared, which leaves its line and column free; the second
      // check makes sure that the file name passed to the loader leads to the place.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("wall.json:"), std::string::npos) << e.what();
    }
    // Checked after each case, because the node's name and object are valid and come before the
    // mistake in the text: the loader must not leave a half-made Wall behind.
    EXPECT_EQ(GetCOREInterface()->GetScene().NumNodes(), 0) << "nothing of a bad scene stays";
  }
}
