// Values a scene file can hold that no panel would allow: each is refused at
// its place with the value in the message, or taken whole, never crashed on,
// wrapped or allocated without bound.
#include <gtest/gtest.h>

#include <chrono>

#include "SceneTestSession.h"
#include "host/atmospheric.h"
#include "host/paramblock.h"
#include "scene/Parameters.h"
#include "scene/SceneLoader.h"

namespace {

// The message of loading `text`, "line:column: message", or "loaded".
std::string LoadError(const std::string& text) {
  try {
    LoadSceneText(text, "t.json", ".");
  } catch (const SceneError& e) {
    return std::to_string(e.line()) + ":" + std::to_string(e.column()) + ": " + e.message();
  }
  return "loaded";
}

std::string Node(const std::string& object) {
  return R"({"nodes": [{"name": "A", "object": )" + object + "}]}";
}

}  // namespace

TEST(HostileScene, ValuesNoPanelAllowsAreRefusedAtTheirPlace) {
  const std::string longName(200000, 'N');
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      // Numbers a double cannot hold.
      {R"({"render": {"width": 1e400}})",
       "1:22: the number 1e400 is out of range (numbers in a scene file stay within about 1.8e308)"},
      {R"({"render": {"background": [0, -2e308, 0]}})",
       "1:31: the number -2e308 is out of range (numbers in a scene file stay within about 1.8e308)"},
      // Frame ranges: every frame a time the host holds, no more frames than a render takes.
      {R"({"render": {"frames": 2147483647}})",
       "1:23: frame 2147483647 is out of range (-13421772 to 13421772 at 30 frames per second)"},
      {R"({"time": {"fps": 24}, "render": {"frames": "-99999999-99999999"}})",
       "1:44: frame -99999999 is out of range (-10737418 to 10737418 at 24 frames per second)"},
      {R"({"render": {"frames": "0-2000000"}})",
       "1:23: the frames 0 to 2000000 are 2000001 frames, more than one render takes (1000000)"},
      // Keys closer than a tick.
      {Node(R"({"class": "box", "height": {"keys": [[0, 1], [0.001, 2]]}})"),
       "1:82: the key at frame 0.001 falls on tick 0, as the key at frame 0 (at 1:74) does: keys are "
       "whole ticks, 160 to a frame at 30 frames per second"},
      // Integer keys are floats: only 24 bits of a whole number survive them.
      {R"({"environment": [{"class": "Tarvo Ignirex",
          "params": {"Follow movement": {"keys": [[0, 1], [10, 20000000]]}}}]})",
       "2:64: a key of the whole-number parameter 'Follow movement' holds at most 16777216 in size, "
       "not 20000000 (a constant can be larger)"},
      // Sizes that drive the host's allocations, past what the objects use.
      {Node(R"({"class": "box", "segments": 100000})"), "1:65: 'segments' of box takes 1 to 1000, not 100000"},
      {Node(R"({"class": "helix", "steps": 1000000000})"),
       "1:64: 'steps' of helix takes 0 to 100, not 1000000000"},
      {Node(R"({"class": "helix", "turns": 1e9})"), "1:64: 'turns' of helix takes -10000 to 10000, not 1e9"},
      {Node(R"({"class": "cylinder", "sides": {"keys": [[0, 10], [5, 5000]]}})"),
       "1:90: 'sides' of cylinder takes 3 to 1000, not 5000"},
      // Only regular files are read.
      {R"({"nodes": [{"name": "A", "file": "/dev/zero"}]})",
       "1:34: cannot import OBJ file '/dev/zero': it is not a regular file"},
      // A name of 200,000 characters: no suggestion matrix, a short message.
      {R"({"nodes": [{"name": ")" + longName + R"(a"}, {"name": "B", "parent": ")" + longName + R"(b"}]})",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 120));
    const auto start = std::chrono::steady_clock::now();
    const std::string error = LoadError(c.text);
    if (c.message) {
      EXPECT_EQ(error, c.message);
    } else {
      EXPECT_EQ(error, "1:200051: unknown node '" + longName.substr(0, 60) + "... (200001 characters)'");
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "no quadratic matrix";
    }
  }
}

TEST(HostileScene, WholeNumbersKeepEveryDigit) {
  ASSERT_TRUE(FireAvailable()) << "the Fire class cannot be created in this build";
  const LoadedScene s = LoadSceneText(
      R"({"environment": [{"class": "Tarvo Ignirex",
          "params": {"Number of flames": 2147483647, "...at time": -2147483648}}]})",
      "t.json", ".");
  ASSERT_EQ(s.environment.size(), 1u);
  for (const auto& [name, expected] : {std::pair<std::string, int>{"Number of flames", INT32_MAX},
                                       {"...at time", INT32_MIN}}) {
    for (const ParamRef& p : ListParameters(s.environment[0])) {
      if (p.name != name) continue;
      int v = 0;
      Interval valid = FOREVER;
      p.block->GetValue(p.index, 0, v, valid);
      EXPECT_EQ(v, expected) << name;
    }
  }
}
