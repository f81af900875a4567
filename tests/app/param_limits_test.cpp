// Parameters against what their controls offer: choices by name or number,
// values past a spinner's limits kept with a warning at their place.
#include <gtest/gtest.h>

#include "SceneTestSession.h"
#include "host/atmospheric.h"
#include "host/node.h"
#include "host/object.h"
#include "scene/Parameters.h"
#include "scene/SceneError.h"
#include "scene/SceneLoader.h"

namespace {

// What a load of `text` gave: its error, or its warnings and one value.
struct Outcome {
  // Stays empty when the load succeeds, so a test for success compares it with "".
  std::string error;
  std::vector<std::string> warnings;
  // Stays 0 when the load throws, since the parameter is read only after a successful load.
  double value = 0;
};

// Finds the parameter by its exact name and reads it at time `t`. The switch picks a variable of
// the parameter's own type to pass to GetValue, and the result is widened to double so that one
// comparison serves whole numbers, switches, floats and points alike.
double ValueOf(Animatable* object, const std::string& name, TimeValue t) {
  for (const ParamRef& p : ListParameters(object)) {
    if (p.name != name) continue;
    Interval valid = FOREVER;
    switch (p.block->GetParameterType(p.index)) {
      case TYPE_INT:
      case TYPE_BOOL: {
        int v = 0;
        p.block->GetValue(p.index, t, v, valid);
        return v;
      }
      // Only z is answered, so a test on a point must put the value it looks for in the third
      // place, as the "Direction" case does with [0, 0, 500].
      case TYPE_POINT3: {
        Point3 v;
        p.block->GetValue(p.index, t, v, valid);
        return v.z;
      }
      // Each type not named above is read as a float, so a new kind of parameter needs a case of
      // its own if a float cannot hold it.
      default: {
        float v = 0;
        p.block->GetValue(p.index, t, v, valid);
        return v;
      }
    }
  }
  // A misspelt name in a table fails the test here but does not end it; the 0 only lets the caller
  // go on.
  ADD_FAILURE() << "no parameter " << name;
  return 0;
}

// A fire whose "params" are `params`; `read` is the parameter looked at after
// the load, at frame `frame`.
Outcome LoadFire(const std::string& params, const std::string& read, double frame = 0) {
  const std::string text =
      "{\"environment\": [{\"class\": \"Tarvo Ignirex\",\n  \"params\": " + params + "}]}";
  Outcome out;
  try {
    const LoadedScene s = LoadSceneText(text, "t.json", "");
    // Copied only once the load has returned, so a refused scene leaves the list empty.
    out.warnings = s.warnings;
    // Tables give times in frames and the parameter blocks take ticks, so the frame is converted
    // here.
    out.value = ValueOf(s.environment.at(0), read, TimeValue(frame * GetTicksPerFrame()));
  } catch (const SceneError& e) {
    out.error = e.what();
  }
  return out;
}

}  // namespace

TEST(ParamLimits, ChoicesByNameOrNumber) {
  ASSERT_TRUE(FireAvailable());
  const struct {
    const char* params;
    // Null in the cases that must be refused, where there is no value to compare.
    const char* read;
    double value;
    const char* error;
  } cases[] = {
      {R"({"Color fractal type": "Plasmatic"})", "Color fractal type", 1, nullptr},
      {R"({"Color fractal type": "plasmatic"})", "Color fractal type", 1, nullptr},
      {R"({"Color fractal type": 1})", "Color fractal type", 1, nullptr},
      {R"x({"Raytracing detection": "None (always raytrace)"})x", "Raytracing detection", 1,
       nullptr},
      {R"({"Sub/Add color": "Subtracted", "Update type": "Automatic update"})", "Update type", 1,
       nullptr},
      {R"({"Color fractal type": "Plasma"})", nullptr, 0,
       "t.json:2:36: 'Color fractal type' of Tarvo Ignirex has no choice 'Plasma' (it takes 0 "
       "(\"Turbulence\") or 1 (\"Plasmatic\"))"},
      {R"({"Color fractal type": "Plasmatc"})", nullptr, 0,
       "t.json:2:36: 'Color fractal type' of Tarvo Ignirex has no choice 'Plasmatc' — did you mean "
       "'Plasmatic'?"},
      {R"({"Sub/Add color": "Both"})", nullptr, 0,
       "t.json:2:31: 'Sub/Add color' of Tarvo Ignirex has no choice 'Both' (it takes 0 "
       "(\"Emitted\") or 1 (\"Subtracted\"))"},
      {R"({"Sub/Add color": 7})", nullptr, 0,
       "t.json:2:31: 'Sub/Add color' of Tarvo Ignirex has no choice 7 (it takes 0 (\"Emitted\") or "
       "1 (\"Subtracted\"))"},
      {R"({"Sub/Add color": 0.5})", nullptr, 0,
       "t.json:2:31: 'Sub/Add color' of Tarvo Ignirex has no choice 0.5 (it takes 0 (\"Emitted\") "
       "or 1 (\"Subtracted\"))"},
      {R"({"Update type": -1})", nullptr, 0,
       "t.json:2:29: 'Update type' of Tarvo Ignirex has no choice -1 (it takes 0 (\"Manual "
       "update\") or 1 (\"Automatic update\"))"},
      {R"({"Color fractal type": [1]})", nullptr, 0,
       "t.json:2:36: expected a choice of 'Color fractal type': 0 (\"Turbulence\") or 1 "
       "(\"Plasmatic\"), found a list of 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    // A std::string cannot be built from a null pointer, so the refused cases pass "Step size" as
    // a stand-by name. It is not looked up when the load throws, and its value is not compared.
    const Outcome o = LoadFire(c.params, c.read ? c.read : "Step size");
    // A null error becomes "", so this one line demands success from the good cases and the exact
    // message from the others.
    EXPECT_EQ(o.error, c.error ? c.error : "");
    EXPECT_TRUE(o.warnings.empty());
    if (c.read) {
      EXPECT_EQ(o.value, c.value);
    }
  }
}

TEST(ParamLimits, ValuesPastTheLimitsAreKeptWithAWarning) {
  ASSERT_TRUE(FireAvailable());
  const struct {
    const char* params;
    const char* read;
    // The frame matters for keyed values: "Brightness" is 1 at frame 0 and 250 at frame 10, and
    // only the second lies outside the range.
    double frame, value;
    const char* warning;  // nullptr: none
  } cases[] = {
      {R"({"Number of flames": -5})", "Number of flames", 0, -5,
       "t.json:2:34: 'Number of flames' of Tarvo Ignirex is -5, outside its range 0 to 10000000 "
       "(kept: values from files are not limited)"},
      {R"({"Step size": 1e4})", "Step size", 0, 10000,
       "t.json:2:27: 'Step size' of Tarvo Ignirex is 1e4, outside its range 0 to 1000 (kept: "
       "values from files are not limited)"},
      {R"({"Per emitter": 5})", "Per emitter", 0, 5,
       "t.json:2:29: 'Per emitter' of Tarvo Ignirex is 5, outside its range 0 to 1 (kept: values "
       "from files are not limited)"},
      {R"({"Direction": [0, 0, 500]})", "Direction", 0, 500,
       "t.json:2:27: 'Direction' of Tarvo Ignirex is [0,0,500], outside its range -100 to 100 "
       "(kept: values from files are not limited)"},
      // Each key is checked at its own value.
      {R"({"Brightness": {"keys": [[0, 1], [10, 250]]}})", "Brightness", 10, 250,
       "t.json:2:51: 'Brightness' of Tarvo Ignirex is 250, outside its range 0 to 100 (kept: "
       "values from files are not limited)"},
      // Inside the limits, and still not used as it stands: what the fire
      // does with it is told.
      {R"({"Step size": 0.0001})", "Step size", 0, 0.0001f,
       "t.json:2:27: 'Step size' of Tarvo Ignirex is 0.0001: a ray takes at most 4096 steps through "
       "the fire; where this step would take more, the ray's steps are widened to fit"},
      {R"({"Step size": {"keys": [[0, 1], [10, 0]]}})", "Step size", 10, 0,
       "t.json:2:50: 'Step size' of Tarvo Ignirex is 0: a ray takes at most 4096 steps through "
       "the fire; where this step would take more, the ray's steps are widened to fit"},
      {R"({"Step size": 0.25})", "Step size", 0, 0.25, nullptr},
      // At the limits, and times anywhere in the tick range, nothing is said.
      {R"({"Number of flames": 10000000})", "Number of flames", 0, 10000000, nullptr},
      {R"({"Number of segments": 0})", "Number of segments", 0, 0, nullptr},
      {R"({"...at time": -2147483648})", "...at time", 0, -2147483648.0, nullptr},
      {R"({"Per emitter": true})", "Per emitter", 0, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    const Outcome o = LoadFire(c.params, c.read, c.frame);
    EXPECT_EQ(o.error, "");
    // The comparison is exact. That is why the table writes 0.0001f: the value is read as a float
    // and widened, and the double 0.0001 would differ from it.
    EXPECT_EQ(o.value, c.value);
    if (c.warning) {
      // Comparing the whole list also proves that there is just one warning, so the key inside the
      // limits adds none of its own.
      EXPECT_EQ(o.warnings, std::vector<std::string>{c.warning});
    } else {
      // The message is built only when the check fails, so at(0) is not reached on an empty list.
      EXPECT_TRUE(o.warnings.empty()) << o.warnings.at(0);
    }
  }
}

// The light module's described blocks: ranges from the descriptions and
// choices named by the captions of the rollout's radio buttons.
TEST(ParamLimits, DescribedBlocksGiveRangesAndCaptions) {
  const std::string text = R"({"nodes": [{"name": "L", "object": {"class": "Ignirex Light",
      "correctiontype": "Mix", "emittype": "cached", "Nth flame": 0}}]})";
  const LoadedScene s = LoadSceneText(text, "t.json", "");
  Animatable* light = s.nodes.at(0)->GetObjectRef();
  // The names were turned into numbers during the load: "Mix" is choice 2 and "cached", in lower
  // case, is choice 1.
  EXPECT_EQ(ValueOf(light, "correctiontype", 0), 2);
  EXPECT_EQ(ValueOf(light, "emittype", 0), 1);
  EXPECT_EQ(ValueOf(light, "Nth flame", 0), 0);
  // Ends the test before the first element is read from an empty list. Only that first warning is
  // compared, so further ones would not fail the test.
  ASSERT_FALSE(s.warnings.empty());
  EXPECT_EQ(s.warnings[0],
            "t.json:2:67: 'Nth flame' of Ignirex Light is 0, outside its range 1 to 1000000 (kept: "
            "values from files are not limited)");
  try {
    LoadSceneText(
        R"({"nodes": [{"name": "L", "object": {"class": "Ignirex Light", "source": 2}}]})",
        "t.json", "");
    // Reached only if the load accepts choice 2; without it the test would pass when no error is
    // thrown.
    ADD_FAILURE() << "loaded";
  } catch (const SceneError& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "t.json:1:73: 'source' of Ignirex Light has no choice 2 (it takes 0 (\"Assigned\") or "
        "1 (\"Atmospheric\"))");
  }
}
