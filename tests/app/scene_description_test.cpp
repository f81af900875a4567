// `ignirex info scene.json`: what a loaded scene holds.
#include <gtest/gtest.h>

#include "SceneTestSession.h"
#include "scene/SceneDescription.h"
#include "scene/SceneLoader.h"

// Each expected piece runs to its line break, so extra text at the end of a line also fails the
// test. The order of the lines is not checked, only that each is there.
TEST(SceneDescription, NodesWithObjectsModifiersAndWarps) {
  const std::string text = DescribeScene(LoadSceneFile(Fixture("scene.json")));
  for (const char* line : {
           "  Ground: plane (length 200, width 150, segments 2)\n",
           "  Log: cylinder (radius 6, height keys (linear): 0 40, 24 60, sides 24, height "
           "segments 1, "
           "cap 1)\n",
           "  Rock: mesh (4 vertices, 2 faces)\n",
           "    modifier bend (angle 30, direction 0, axis 2)\n",
           "    space warp Breeze\n",
           "    parent Log\n",
           "  Path: line (3 points, open)\n",
           "  Sheet: nurbs surface (1 surface, 4 steps)\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
}

// A parameter set in the file is listed under its shown name, and keys are printed as pairs of
// frame and value: "0 40, 30 70" is 40 at frame 0 and 70 at frame 30.
TEST(SceneDescription, FiresListTheirPicksAndOnlyTheChangedParameters) {
  ASSERT_TRUE(FireAvailable()) << "the Fire class cannot be created in this build";
  const std::string text = DescribeScene(LoadSceneFile(Fixture("fire.json")));
  for (const char* line : {
           "  'Campfire' (Tarvo Ignirex)\n",
           "    emitters: Logs, Twigs\n",
           "    gizmos: Limit\n",
           "    deflectors: Ground\n",
           "      \"Number of flames\" 300\n",
           "      \"Step size\" 0.5\n",
           "      \"Length\" keys (linear): 0 40, 30 70\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  // "Smooth steps" stands for all untouched parameters: the fixture leaves it at its default, so
  // it must not appear.
  EXPECT_EQ(text.find("Smooth steps"), std::string::npos) << "a default parameter is listed:\n"
                                                          << text;

  // A fire with nothing set has no parameter lines to show and gets one sentence in their place.
  const std::string plain = DescribeScene(
      LoadSceneText(R"({"environment": [{"class": "Tarvo Ignirex"}]})", "plain.json", "."));
  EXPECT_NE(plain.find("    all parameters at their defaults\n"), std::string::npos) << plain;
}
