// Bad scene files: each gives one exact message at its line and column.
#include <gtest/gtest.h>

#include "SceneTestSession.h"
#include "host/scene.h"
#include "scene/SceneLoader.h"

TEST(BadScene, EachErrorNamesItsPlaceAndWhatWasExpected) {
  // Each message is compared whole, position included, so editing a fixture or a wording means
  // editing its row. The frame limit follows from the tick rate: 30 frames per second give 4800 /
  // 30 = 160 ticks a frame, and 13421772 x 160 = 2147483520 is the last multiple that still fits a
  // signed 32-bit integer.
  const struct {
    const char* file;
    bool needsFire;
    const char* message;  // line:column: message
  } cases[] = {
      {"trailing_comma.json", false,
       "3:20: expected a key after ',' (JSON has no trailing commas)"},
      {"unclosed.json", false, "4:1: expected ',' or ']' in a list, found the end of the file"},
      {"duplicate_key.json", false, "4:7: the key 'name' is given twice (first at 3:7)"},
      {"unknown_top_key.json", false,
       "2:3: unknown key 'node' in the scene — did you mean 'nodes'?"},
      {"unknown_key.json", false, "4:7: unknown key 'objekt' in a node — did you mean 'object'?"},
      {"unknown_class.json", false, "3:41: unknown class 'cylindre' — did you mean 'cylinder'?"},
      {"missing_class.json", false,
       "3:44: class 'volcano' is not available in this build (`ignirex info` lists the classes)"},
      {"wrong_kind.json", false,
       "3:41: class 'bend' is a modifier, which belongs in a node's \"modifiers\", not in a node's "
       "\"object\""},
      {"misspelt_param.json", false,
       "5:19: unknown parameter 'raduis' of cylinder — did you mean 'radius'?"},
      {"fire_misspelt_param.json", true,
       "5:19: unknown parameter 'Stepsize' of Tarvo Ignirex — did you mean 'Step size'?"},
      {"wrong_type.json", false, "3:57: expected a number, found a string (\"wide\")"},
      {"wrong_triple.json", false, "4:34: expected [x, y, z], found a list of 2"},
      {"whole_number.json", false, "3:62: expected a whole number, found a number (7.5)"},
      {"frame_out_of_range.json", false,
       "5:46: frame 20000000 is out of range (-13421772 to 13421772 at 30 frames per second)"},
      {"second_key_at_frame.json", false, "4:38: a second key at frame 10 (the first is at 4:29)"},
      {"not_animatable.json", false, "4:14: the parameter 'cap' of cylinder cannot be animated"},
      {"missing_name.json", false, "4:5: a node needs \"name\""},
      {"duplicate_node.json", false, "4:15: a second node named 'Log' (the first is at 3:15)"},
      {"unknown_parent.json", false, "4:32: unknown node 'Grund' — did you mean 'Ground'?"},
      {"unknown_emitter.json", true, "7:28: unknown node 'Log' — did you mean 'Logs'?"},
      {"not_a_spacewarp.json", false, "4:67: 'Ground' is not a space warp"},
      {"bad_fps.json", false,
       "2:20: the frame rate must divide 4800 ticks per second (for example 24, 25, 30 or 60)"},
      {"bad_frames.json", false, "2:25: the first frame 30 comes after the last 10"},
  };
  for (const auto& c : cases) {
    // Adds the file name to failures reported below, since all rows share the same assertions.
    SCOPED_TRACE(c.file);
    if (c.needsFire) {
      // A fatal assertion: without the Fire class the test ends here and the later rows do not
      // run.
      ASSERT_TRUE(FireAvailable()) << "the Fire class cannot be created in this build";
    }
    const std::string path = Fixture(std::string("bad/") + c.file);
    try {
      LoadSceneFile(path);
      // Reached only when the load threw nothing. It is non-fatal, unlike FAIL(), so the remaining
      // rows still run.
      ADD_FAILURE() << "loaded";
    } catch (const SceneError& e) {
      EXPECT_EQ(e.file(), path);
      EXPECT_EQ(std::to_string(e.line()) + ":" + std::to_string(e.column()) + ": " + e.message(),
                c.message);
      EXPECT_EQ(std::string(e.what()), path + ":" + c.message);
    }
    // Checked after each load, inside the loop, so that nodes left behind by a half-finished load
    // are reported under the file that left them.
    EXPECT_EQ(GetCOREInterface()->GetScene().NumNodes(), 0) << "nothing of a bad scene stays";
  }
}

TEST(BadScene, AMissingOBJFileIsReportedAtItsName) {
  const std::string path = Fixture("bad/missing_obj.json");
  try {
    LoadSceneFile(path);
    FAIL() << "loaded";
  } catch (const SceneError& e) {
    EXPECT_EQ(e.line(), 3);
    EXPECT_EQ(e.column(), 31);
    // Only the file name is looked for, so the rest of the wording may change, while line and
    // column must match exactly.
    EXPECT_NE(e.message().find("no-such-file.obj"), std::string::npos) << e.message();
  }
}

TEST(BadScene, AnUnreadableFileIsAnError) {
  try {
    LoadSceneFile(Fixture("bad/no-such-scene.json"));
    FAIL() << "loaded";
  } catch (const SceneError& e) {
    // Only the message is checked, as a file that cannot be opened has no place in its text to
    // point at.
    EXPECT_EQ(e.message(), "cannot open the scene file");
  }
}
