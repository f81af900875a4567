// A fire's colour field in scene files: palettes as knots or as text, the
// field's mode, the errors of each kind of mistake at their place, what
// `ignirex info` says of them, and the colours the examples render in.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SceneTestSession.h"
#include "host/atmospheric.h"
#include "host/bitmap.h"
#include "host/core.h"
#include "host/renderer.h"
#include "scene/ColorFieldEntry.h"
#include "scene/Parameters.h"
#include "scene/SceneDescription.h"
#include "scene/SceneError.h"
#include "scene/SceneLoader.h"

namespace {

// A fire named F whose "color field" is `field` (it starts at 2:18).
std::string FireScene(const std::string& field, const std::string& extra = "") {
  // `extra` lands inside the fire's entry right after the field, so it has to bring its own
  // leading comma. Two spaces and the 15 characters of the key with its colon and space fill
  // columns 1 to 17. In {"Emitted Up": []} the list's bracket is the sixteenth character, so a
  // mistake in it is reported at 2:33.
  return "{\"environment\": [{\"class\": \"Tarvo Ignirex\", \"name\": \"F\",\n  \"color field\": " +
         field + extra + "}]}";
}

// A scene that loads gives "no error", so a mistake that goes unnoticed shows up as a plain
// mismatch with the expected message. Only SceneError is turned into text; another kind of
// exception leaves the function and fails the test.
std::string ErrorOf(const std::string& text) {
  try {
    LoadSceneText(text, "t.json", IGNIREX_SOURCE_DIR "/examples/presets");
  } catch (const SceneError& e) {
    return e.what();
  }
  return "no error";
}

IFirePalettes* PalettesOf(const LoadedScene& s) {
  // A null from GetInterface passes through the cast unchanged, and at(0) throws when the scene
  // has no environment entry.
  return static_cast<IFirePalettes*>(s.environment.at(0)->GetInterface(FIRE_PALETTES_INTERFACE));
}

// A knot's position comes first, then red, green and blue.
const PaletteKnot kBlack{0, 0, 0, 0};

}  // namespace

TEST(ColorField, EachMistakeIsNamedAtItsPlace) {
  ASSERT_TRUE(FireAvailable());
  const struct {
    std::string field;
    // The whole text of the error, compared for equality. In the list form the column points at
    // the wrong value itself, as 2:52 does for 1.5 in the first row. In the text form every
    // mistake is reported at the opening quote, so 2:37 serves both rows of a bad "Subtracted
    // Out".
    const char* message;
  } cases[] = {
      {R"x({"Emitted Out": [[0, [0, 0, 0]], [1.5, [1, 1, 1]]]})x",
       "t.json:2:52: knot 2 of 'Emitted Out' is at 1.5, outside 0 to 1"},
      {R"x({"Emitted Out": [[-0.1, [0, 0, 0]], [1, [1, 1, 1]]]})x",
       "t.json:2:36: knot 1 of 'Emitted Out' is at -0.1, outside 0 to 1"},
      {R"x({"Emitted Out": [[0.5, [0, 0, 0]], [0.2, [1, 1, 1]]]})x",
       "t.json:2:54: knot 2 of 'Emitted Out' is at 0.2, below knot 1 at 0.5 (knots go in order of "
       "position)"},
      {R"x({"Emitted Up": [[0, [1, 1, 1]]]})x",
       "t.json:2:33: 'Emitted Up' has 1 knot; a palette needs at least 2 (with fewer it gives "
       "black)"},
      {R"x({"Emitted Up": []})x",
       "t.json:2:33: 'Emitted Up' has 0 knots; a palette needs at least 2 (with fewer it gives "
       "black)"},
      {R"x({"Emitted Out": [[0, [0, 0]], [1, [1, 1, 1]]]})x",
       "t.json:2:39: expected [x, y, z], found a list of 2"},
      {R"x({"Emitted Out": [0, 1]})x",
       "t.json:2:35: expected a knot [position, [r, g, b]], found a number (0)"},
      {R"x({"Emitted Out": 3})x",
       "t.json:2:34: expected knots [[position, [r, g, b]], ...] or the text form \"N (position r "
       "g b) "
       "...\", found a number (3)"},
      {R"x({"Emited Out": []})x",
       "t.json:2:19: unknown key 'Emited Out' in the color field of 'F' (Tarvo Ignirex) — did you "
       "mean 'Emitted Out'?"},
      {R"x({"Emitted Out": [[0, [0, 0, 0]], [1, [1e39, 1, 1]]]})x",
       "t.json:2:56: the number 1e39 is too large"},
      // The text form: the knots' own mistakes, and text that is not the form.
      {R"x({"Subtracted Out": "2 (0 0 0 0) (1.5 1 1 1)"})x",
       "t.json:2:37: knot 2 of 'Subtracted Out' is at 1.5, outside 0 to 1"},
      {R"x({"Subtracted Out": "2 (0.7 0 0 0) (0.2 1 1 1)"})x",
       "t.json:2:37: knot 2 of 'Subtracted Out' is at 0.2, below knot 1 at 0.7 (knots go in order "
       "of "
       "position)"},
      {R"x({"Subtracted Up": "1 (0 1 1 1)"})x",
       "t.json:2:36: 'Subtracted Up' has 1 knot; a palette needs at least 2 (with fewer it gives "
       "black)"},
      {R"x({"Subtracted Up": "3 (0 0 0 0) (1 1 1 1)"})x",
       "t.json:2:36: 'Subtracted Up' in the text form \"N (position r g b) ...\": the count is 3 "
       "but 2 "
       "knots follow"},
      {R"x({"Subtracted Up": "1 (0 0 0 0) (1 1 1 1)"})x",
       "t.json:2:36: 'Subtracted Up' in the text form \"N (position r g b) ...\": the count is 1 "
       "but "
       "more knots follow"},
      {R"x({"Subtracted Up": "2 (0 0 0 0) (1 1 1)"})x",
       "t.json:2:36: 'Subtracted Up' in the text form \"N (position r g b) ...\": knot 2: expected "
       "four numbers, position, red, green and blue"},
      {R"x({"Subtracted Up": "2 (0 0 0 0) (1 1 1 1 1)"})x",
       "t.json:2:36: 'Subtracted Up' in the text form \"N (position r g b) ...\": knot 2: expected "
       "')' after four numbers"},
      {R"x({"Subtracted Up": "(0 0 0 0) (1 1 1 1)"})x",
       "t.json:2:36: 'Subtracted Up' in the text form \"N (position r g b) ...\": expected the "
       "knot "
       "count first"},
      {R"x({"Subtracted Up": "2 (0 0 0 0) [1 1 1 1]"})x",
       "t.json:2:36: 'Subtracted Up' in the text form \"N (position r g b) ...\": knot 2: expected "
       "'(', found '['"},
      {R"x({"Subtracted Up": "2 (0 0 0 0) (1 nan 1 1)"})x",
       "t.json:2:36: 'Subtracted Up' in the text form \"N (position r g b) ...\": knot 2: the "
       "number "
       "nan is out of range"},
      {R"x({"Emitted Out": "5000 (0 0 0 0)"})x",
       "t.json:2:34: 'Emitted Out' has 5000 knots, more than a palette of a scene file holds "
       "(1000)"},
      // The mode is a choice.
      {R"x({"mode": "Both"})x",
       "t.json:2:27: 'mode' of the color field of 'F' (Tarvo Ignirex) has no choice 'Both' (it "
       "takes 0 "
       "(\"Emitted\") or 1 (\"Subtracted\"))"},
      {R"x({"mode": 2})x",
       "t.json:2:27: 'mode' of the color field of 'F' (Tarvo Ignirex) has no choice 2 (it takes 0 "
       "(\"Emitted\") or 1 (\"Subtracted\"))"},
      {R"x("Emitted Out")x",
       "t.json:2:18: expected an object for the color field of 'F' (Tarvo Ignirex), found a string "
       "(\"Emitted Out\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(FireScene(c.field)), c.message) << c.field;
}

TEST(ColorField, TooManyKnotsInAListAreRefusedBeforeTheyAreMade) {
  ASSERT_TRUE(FireAvailable());
  std::string knots = "[";
  // The loop includes the limit itself: k runs from 0 to 1000 and makes 1001 knots, one more than
  // allowed. They all sit at position 1, which is legal because equal positions count as in order,
  // so the count is the only mistake.
  for (int k = 0; k <= SCENE_PALETTE_MAX_KNOTS; ++k)
    knots += (k ? ", " : "") + std::string("[1, [0, 0, 0]]");
  EXPECT_EQ(ErrorOf(FireScene("{\"Emitted Out\": " + knots + "]}")),
            "t.json:2:34: 'Emitted Out' has 1001 knots, more than a palette of a scene file holds "
            "(1000)");
}

TEST(ColorField, KnotsTextAndModeReachTheFire) {
  ASSERT_TRUE(FireAvailable());
  // The lower-case "subtracted" is accepted for the choice listed as "Subtracted", and the text
  // palette has two spaces between its knots. Both forms of a palette are read back from the same
  // fire.
  const LoadedScene s = LoadSceneText(FireScene(R"x({
      "mode": "subtracted",
      "Emitted Out": [[0, [0, 0, 0]], [0.5, [0.1, 0.3, 1]], [0.5, [2, 0, -1]], [1, [0, 0, 0]]],
      "Subtracted Up": "2 (0 1 1 1)  (1 0.25 0.5 0.75)"
  })x"),
                                      "t.json", "");
  IFirePalettes* p = PalettesOf(s);
  ASSERT_NE(p, nullptr);
  // Colours stay unclamped; two knots at one place keep their order (a sharp step).
  EXPECT_EQ(
      p->paletteKnots(0, 0),
      (std::vector<PaletteKnot>{kBlack, {0.5f, 0.1f, 0.3f, 1}, {0.5f, 2, 0, -1}, {1, 0, 0, 0}}));
  // Palette 0 is "Emitted Out", 1 is "Emitted Up" and 3 is "Subtracted Up". The values here are
  // exact in binary, so comparing floats for equality holds.
  EXPECT_EQ(p->paletteKnots(3, 0),
            (std::vector<PaletteKnot>{{0, 1, 1, 1}, {1, 0.25f, 0.5f, 0.75f}}));
  EXPECT_EQ(p->paletteKnots(1, 0).size(), 4u)
      << "a palette the file does not name keeps its default";
  EXPECT_EQ(p->fieldMode(), 1);
  for (const ParamRef& r : ListParameters(s.environment[0])) {
    if (r.name != "Sub/Add color") continue;
    // Starting from -1, a read that leaves v alone cannot pass for mode 1.
    int v = -1;
    Interval valid = FOREVER;
    r.block->GetValue(r.index, 0, v, valid);
    EXPECT_EQ(v, 1) << "the mode is the fire's \"Sub/Add color\"";
  }
}

// A preset's palettes come first; the entry's colour field changes them.
TEST(ColorField, ThePresetsPalettesComeFirst) {
  ASSERT_TRUE(FireAvailable());
  // The preset is written after the colour field in the entry and is still applied first, so the
  // order of the keys in the text does not decide which one wins.
  const LoadedScene s =
      LoadSceneText(FireScene(R"x({"Emitted Out": [[0, [0, 0, 0]], [1, [0, 1, 0]]]})x",
                              R"x(, "preset": {"name": "Blue gas flame", "file": "Ignirex.cfg"})x"),
                    "t.json", IGNIREX_SOURCE_DIR "/examples/presets");
  IFirePalettes* p = PalettesOf(s);
  // The named palette is replaced as a whole: only the entry's two knots remain, with none of the
  // preset's mixed in.
  EXPECT_EQ(p->paletteKnots(0, 0), (std::vector<PaletteKnot>{kBlack, {1, 0, 1, 0}}));
  const std::vector<PaletteKnot> up = p->paletteKnots(1, 0);
  ASSERT_EQ(up.size(), 4u);
  // A default "Emitted Up" has four knots as well, so the count alone cannot tell it from the
  // preset's; the place and colour of the second knot tie it to the preset.
  EXPECT_EQ(up[1], (PaletteKnot{0.45f, 0.02f, 0.12f, 1}));
}

TEST(ColorField, InfoNamesThePalettesThatDifferFromTheDefaults) {
  ASSERT_TRUE(FireAvailable());
  const LoadedScene changed = LoadSceneText(
      FireScene(R"x({"Emitted Up": [[0, [0, 0, 0]], [0.5, [0.1, 0.25, 1]], [1, [0, 0, 0]]],
                    "Subtracted Out": "3 (0 1 1 1) (0.47 1 1 1) (1 0 0 0)"})x"),
      "t.json", "");
  const std::string text = DescribeScene(changed);
  // The expected text has "Emitted Up" directly under the heading, so another palette listed
  // before it would fail the match too.
  EXPECT_NE(
      text.find("    palettes that differ from the defaults:\n"
                "      \"Emitted Up\" [[0, [0, 0, 0]], [0.5, [0.1, 0.25, 1]], [1, [0, 0, 0]]]\n"),
      std::string::npos)
      << text;
  // Being named in the file is not enough to be listed: the three knots given here equal the
  // default ones, and it is the knots that count.
  EXPECT_EQ(text.find("\"Subtracted Out\""), std::string::npos)
      << "the default, written out, is no change";
  const LoadedScene plain =
      LoadSceneText("{\"environment\": [{\"class\": \"Tarvo Ignirex\"}]}", "t.json", "");
  EXPECT_NE(DescribeScene(plain).find("    all palettes at their defaults\n"), std::string::npos);
}

// What the fire adds to the image of an example, channel by channel: the
// frame with the fire less the frame without it.
Color FireLight(const std::string& example) {
  std::ifstream in(std::string(IGNIREX_SOURCE_DIR) + "/examples/" + example);
  std::stringstream text;
  text << in.rdbuf();
  // The last two arguments let a parse error throw and allow comments in the example. An example
  // that cannot be opened gives empty text, which throws here as well.
  Json doc = Json::parse(text.str(), nullptr, true, true);
  // Index 0 is the frame without the fire, index 1 the one with it. Both sums start from a default
  // Color, which has to be black.
  Color sum[2];
  for (int withFire = 0; withFire < 2; ++withFire) {
    // The fire has to be the first environment entry of the example. Nothing else in the document
    // changes between the two loads, so the difference of the sums is due to the fire alone.
    doc["environment"][0]["enabled"] = withFire == 1;
    const LoadedScene s =
        LoadSceneText(doc.dump(), example, std::string(IGNIREX_SOURCE_DIR) + "/examples");
    RenderParams params;
    params.width = 64;
    params.height = 48;
    params.camera = GetCOREInterface()->GetINodeByName(s.render.camera);
    Renderer renderer;
    Bitmap image;
    renderer.Render(GetCOREInterface()->GetScene(), 30 * GetTicksPerFrame(), params, image,
                    nullptr);
    for (const RGBA& px : image.Pixels()) sum[withFire] += Color(px.r, px.g, px.b);
  }
  GetCOREInterface()->NewScene();
  // Light the fire adds counts as positive and background it hides as negative. A channel that
  // sums to 50 without the fire and 80 with it gives 30.
  return sum[1] - sum[0];
}

TEST(ColorField, TheExamplesBurnInTheirColours) {
  ASSERT_TRUE(FireAvailable());
  // The limits are ratios, so the image size and the overall brightness matter little. A result of
  // (10, 14, 22) would pass, as 22 is above both 20 and 21; (10, 15, 22) would fail against green,
  // where the limit is 22.5. A fire that added no light would fail too, since 0 is not greater
  // than 0.
  const Color blue = FireLight("blue-gas.json");
  EXPECT_GT(blue.b, 2 * blue.r) << blue.r << " " << blue.g << " " << blue.b;
  EXPECT_GT(blue.b, 1.5f * blue.g) << blue.r << " " << blue.g << " " << blue.b;
  const Color green = FireLight("green-fire.json");
  EXPECT_GT(green.g, 1.8f * green.r) << green.r << " " << green.g << " " << green.b;
  EXPECT_GT(green.g, 2 * green.b) << green.r << " " << green.g << " " << green.b;
  const Color orange = FireLight("campfire.json");
  EXPECT_GT(orange.r, orange.g) << "the default palettes, for comparison";
  EXPECT_GT(orange.g, 2 * orange.b);
}
