/*
 * Checks cPal, a palette of knots that each hold a position and a colour, from lookup and editing
 * through animation to text and stream storage. Setters write a knot's parameters, evaluate copies
 * their values at one time into an editor or a render slot, and getColor reads only that slot's
 * copies, so a test that edits must evaluate before it looks at the render slot. Each test gets an
 * empty palette from the fixture and usually loads it with FillPalette, which leaves the render
 * slot ready to read. A Watcher counts the change messages that reach a palette's dependents.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "ColorTestSupport.h"
#include "host/core.h"
#include "host/diag.h"
#include "host/inifile.h"
#include "host/stream.h"

namespace {
const Color red(1.0f, 0.0f, 0.0f), green(0.0f, 1.0f, 0.0f), blue(0.0f, 0.0f, 1.0f);
// black relies on Color's default constructor giving three zeros; the text tests see it written as
// "0 0 0".
const Color black, white(1.0f, 1.0f, 1.0f);

// A tolerance of 0 demands equal channel values, which the tests use where a value should be
// copied and not computed. Zeros of either sign still pass here.
void ExpectColor(const Color& c, const Color& expected, float tol, const std::string& what) {
  EXPECT_NEAR(c.r, expected.r, tol) << what;
  EXPECT_NEAR(c.g, expected.g, tol) << what;
  EXPECT_NEAR(c.b, expected.b, tol) << what;
}

struct PaletteTest : ::testing::Test {
  // Assertions are silenced because refusing to clone raises them on purpose; they are still
  // counted, which the cloning test relies on.
  void SetUp() override {
    RegisterColorClasses();
    SetAssertionsQuiet(true);
    pal = new cPal();
  }
  // The quiet flag and the interface time outlive a test, so both are put back.
  // TextAtTheCurrentTime leaves the time at 480, which would otherwise leak into the next test.
  void TearDown() override {
    pal->DeleteMe();
    SetAssertionsQuiet(false);
    GetCOREInterface()->SetTime(0);
  }
  // Reads at time 0, so position keys at later times don't show up here.
  std::vector<float> positions() {
    std::vector<float> p;
    for (int i = 0; i < pal->knotCount(); ++i) p.push_back(pal->getKnotPosition(i, 0));
    return p;
  }
  // The process id keeps test processes running side by side from sharing a file, and removing a
  // leftover means the path names no existing file. The missing-file case depends on that.
  std::string tempFile(const char* name) {
    std::string path = ::testing::TempDir() + "palette_" + std::to_string(getpid()) + "_" + name + ".ini";
    std::remove(path.c_str());
    return path;
  }
  cPal* pal = nullptr;
  AnimateGuard animate;
};
}  // namespace

TEST_F(PaletteTest, LookupCases) {
  struct Case {
    const char* name;
    std::vector<KnotSpec> knots;
    float x;
    Color expected;
  };
  // Past the last knot, the lookup ignores the positions 0.2 and 0.8 and blends red at 0 with blue
  // at 1: x = 0.9 gives 0.1 red + 0.9 blue, not plain blue.
  const std::vector<KnotSpec> redBlue = {{0.2f, red}, {0.8f, blue}};
  // Twin knots make a hard step at 0.5. x = 0.25 is halfway from red to green, (0.5, 0.5, 0),
  // while x = 0.75 is halfway from blue to white, (0.5, 0.5, 1). insertKnot can't build such a
  // pair, since it recolours a knot at an equal position.
  const std::vector<KnotSpec> twins = {{0.0f, red}, {0.5f, green}, {0.5f, blue}, {1.0f, white}};
  const Case cases[] = {
      {"below the first knot: its colour", redBlue, 0.1f, red},
      {"on the first knot", redBlue, 0.2f, red},
      {"between knots: linear", redBlue, 0.5f, Color(0.5f, 0.0f, 0.5f)},
      {"above the last: the line from knot 0 at 0 to the last at 1", redBlue, 0.9f,
       Color(0.1f, 0.0f, 0.9f)},
      {"beyond 1: extrapolated, unclamped", {{0.0f, black}, {1.0f, white}}, 1.5f,
       Color(1.5f, 1.5f, 1.5f)},
      {"below a first knot at 0: finite, its colour", {{0.0f, red}, {1.0f, blue}}, -0.5f, red},
      {"up to twin knots: towards the first twin", twins, 0.25f, Color(0.5f, 0.5f, 0.0f)},
      {"on twin knots: the second twin", twins, 0.5f, blue},
      {"past twin knots: from the second twin", twins, 0.75f, Color(0.5f, 0.5f, 1.0f)},
      {"one knot: black", {{0.5f, white}}, 0.5f, black},
      {"no knots: black", {}, 0.5f, black},
  };
  for (const Case& c : cases) {
    FillPalette(*pal, c.knots);
    Color got = pal->getColor(c.x, 0, PAL_RENDER_SLOT);
    // Spans of zero width, as between the twins or from 0 to a first knot at 0, would turn a plain
    // division into NaN or infinity, so finiteness is checked separately.
    EXPECT_TRUE(std::isfinite(got.r) && std::isfinite(got.g) && std::isfinite(got.b)) << c.name;
    ExpectColor(got, c.expected, 1e-6f, c.name);
  }
}

TEST_F(PaletteTest, SameColoursOnlyForTheSameKnotsBitForBit) {
  const std::vector<KnotSpec> redBlue = {{0.2f, red}, {0.8f, blue}};
  struct Case {
    const char* name;
    std::vector<KnotSpec> other;
    bool same;
  };
  // -0.0f equals 0.0f in a float comparison, so the sign case passes only if the bits are
  // compared. The lists are also compared in both directions, so a shorter one must not match as a
  // prefix of a longer one.
  const Case cases[] = {
      {"the same knots", redBlue, true},
      {"a position apart", {{0.2f, red}, {0.80001f, blue}}, false},
      {"a colour apart", {{0.2f, red}, {0.8f, Color(0.0f, 0.0f, 0.99f)}}, false},
      {"a zero of the other sign", {{0.2f, red}, {0.8f, Color(-0.0f, 0.0f, 1.0f)}}, false},
      {"one knot more", {{0.2f, red}, {0.5f, blue}, {0.8f, blue}}, false},
      {"no knots", {}, false},
  };
  cPal* other = new cPal();
  FillPalette(*pal, redBlue);
  for (const Case& c : cases) {
    FillPalette(*other, c.other);
    EXPECT_EQ(cPal::sameColours(pal, other, PAL_RENDER_SLOT), c.same) << c.name;
    EXPECT_EQ(cPal::sameColours(other, pal, PAL_RENDER_SLOT), c.same) << c.name;
  }
  FillPalette(*other, redBlue);
  // The edit changes knot 1's parameter and editor copy, but the render copy keeps the blue from
  // FillPalette. The same two palettes therefore differ in one slot and match in the other.
  other->setKnotColor(1, green, 0);
  other->evaluate(0, PAL_EDITOR_SLOT);
  EXPECT_FALSE(cPal::sameColours(pal, other, PAL_EDITOR_SLOT)) << "the slot's copies count";
  EXPECT_TRUE(cPal::sameColours(pal, other, PAL_RENDER_SLOT)) << "the slot's copies count";
  EXPECT_TRUE(cPal::sameColours(pal, pal, PAL_RENDER_SLOT));
  // Two null palettes count as the same, a null and a real one as different.
  EXPECT_TRUE(cPal::sameColours(nullptr, nullptr, PAL_RENDER_SLOT));
  EXPECT_FALSE(cPal::sameColours(pal, nullptr, PAL_RENDER_SLOT));
  other->DeleteMe();
}

TEST_F(PaletteTest, InsertKeepsOrderAndReplacesAnEqualPosition) {
  EXPECT_EQ(pal->insertKnot(0.5f, red, 0), 0);
  EXPECT_EQ(pal->insertKnot(0.8f, green, 0), 1);
  EXPECT_EQ(pal->insertKnot(0.2f, blue, 0), 0) << "below the first knot";
  EXPECT_EQ(positions(), (std::vector<float>{0.2f, 0.5f, 0.8f}));
  // Position 0.5 has moved to index 1 because 0.2 went in below it. Keeping the pointer tells
  // recolouring in place from deleting the knot and inserting a new one.
  cKnot* middle = pal->knot(1);
  EXPECT_EQ(pal->insertKnot(0.5f, white, 0), 1) << "an equal position takes the colour";
  EXPECT_EQ(pal->knotCount(), 3);
  EXPECT_EQ(pal->knot(1), middle);
  EXPECT_EQ(pal->getKnotColor(1, 0), white);
  EXPECT_EQ(pal->getKnotColor(0, 0), blue);
  EXPECT_EQ(pal->insertKnot(1.0f, black, 0), 3) << "past the last knot: appended";
  EXPECT_EQ(pal->NumRefs(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pal->GetReference(i), pal->knot(i)) << "reference i is knot i";
}

TEST_F(PaletteTest, DeleteKnotRemovesInRangeOnly) {
  FillPalette(*pal, {{0.0f, red}, {0.5f, green}, {1.0f, blue}});
  // Attached after the fill, so the count starts at 0 and covers only the deletions.
  Watcher watcher(pal);
  for (int bad : {-1, 3, 100}) pal->deleteKnot(bad);
  EXPECT_EQ(pal->knotCount(), 3);
  EXPECT_EQ(watcher.changes, 0) << "out of range: nothing, not even a message";
  pal->deleteKnot(1);
  EXPECT_EQ(positions(), (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(watcher.changes, 1);
  EXPECT_EQ(watcher.lastPart, PART_ALL);
}

TEST_F(PaletteTest, EditorAndRenderSlotsAreIndependent) {
  FillPalette(*pal, {{0.0f, black}, {1.0f, black}});
  pal->setKnotColor(1, white, 0);  // writes the parameter and the editor copy only
  ExpectColor(pal->getColor(1.0f, 0, PAL_EDITOR_SLOT), white, 0, "editor copy follows the edit");
  ExpectColor(pal->getColor(1.0f, 0, PAL_RENDER_SLOT), black, 0, "render copy waits for evaluate");
  pal->evaluate(0, PAL_RENDER_SLOT);
  ExpectColor(pal->getColor(1.0f, 0, PAL_RENDER_SLOT), white, 0, "render copy after evaluate");

  // The parameter is now red but the render slot still holds the white of its last evaluate, so an
  // editor evaluate that touched both slots would show up here.
  pal->setKnotColor(1, red, 0);
  pal->evaluate(0, PAL_EDITOR_SLOT);
  ExpectColor(pal->getColor(1.0f, 0, PAL_RENDER_SLOT), white, 0, "editor evaluate leaves render");
  EXPECT_EQ(pal->knot(1)->editorTime(), 0);
}

TEST_F(PaletteTest, AnimatedKnotColours) {
  FillPalette(*pal, {{0.0f, black}, {1.0f, black}});
  EXPECT_EQ(pal->knot(1)->editorTime(), 0);
  EXPECT_FALSE(pal->anyKeyAt(480));
  // With animate on, setting a value at a time other than 0 creates keys instead of changing the
  // constant value, and the old value is kept as a key at 0.
  SetAnimateOn(true);
  pal->setKnotColor(1, white, 480);  // keys black at 0 and white at 480
  SetAnimateOn(false);
  EXPECT_TRUE(pal->anyKeyAt(0));
  EXPECT_TRUE(pal->anyKeyAt(480));
  EXPECT_FALSE(pal->anyKeyAt(240));
  EXPECT_EQ(pal->getKnotColor(1, 0), black);
  EXPECT_EQ(pal->getKnotColor(1, 480), white);
  // Only bounds are checked at the midpoint, so the test doesn't depend on the shape of the
  // interpolation curve.
  Color mid = pal->getKnotColor(1, 240);
  EXPECT_GT(mid.r, 0.0f);
  EXPECT_LT(mid.r, 1.0f);

  // The two slots hold different times at once: white from 480 for render, black from 0 for the
  // editor.
  pal->evaluate(480, PAL_RENDER_SLOT);
  pal->evaluate(0, PAL_EDITOR_SLOT);
  ExpectColor(pal->getColor(1.0f, 480, PAL_RENDER_SLOT), white, 0, "render slot at 480");
  ExpectColor(pal->getColor(1.0f, 0, PAL_EDITOR_SLOT), black, 0, "editor slot at 0");

  // An animated value holds only at its own time, so moving the time changes it.
  EXPECT_FALSE(pal->isUnchanged(240));
  ExpectColor(pal->getColor(1.0f, 240, PAL_EDITOR_SLOT), mid, 0, "isUnchanged re-evaluates");
  // The failed check at 240 refreshed the editor copies as a side effect, so asking again for 240
  // succeeds, while 300 is a new time for an animated value and fails.
  EXPECT_TRUE(pal->isUnchanged(240));
  EXPECT_FALSE(pal->isUnchanged(300));

  SetAnimateOn(true);
  pal->setKnotPosition(0, 0.1f, 960);
  SetAnimateOn(false);
  EXPECT_TRUE(pal->anyKeyAt(960)) << "a key of the position counts too";
}

// Without keys, the values hold at every time, so moving from 0 to 4800 needs no new evaluation.
TEST_F(PaletteTest, ConstantPaletteStaysUnchangedOverTime) {
  FillPalette(*pal, {{0.0f, red}, {1.0f, blue}});
  EXPECT_TRUE(pal->isUnchanged(0));
  EXPECT_TRUE(pal->isUnchanged(4800));
}

TEST_F(PaletteTest, TextFormRoundTrip) {
  std::string file = tempFile("roundtrip");
  FillPalette(*pal, {{0.0f, black}, {1.0f, white}});
  ASSERT_TRUE(pal->writeText("Preset", "palUp", file.c_str(), false));
  // The text is the knot count followed by one "(position r g b)" group per knot.
  EXPECT_EQ(IniGetString("Preset", "palUp", "", file), "2 (0 0 0 0) (1 1 1 1)");

  // The channels -0.25 and 2.5 lie outside 0 to 1 and must come back unclamped, and 0.123456789
  // must survive to within 1e-6, so two or three decimals in the text would not do.
  FillPalette(*pal, {{0.0f, black},
                     {0.123456789f, Color(0.3f, -0.25f, 2.5f)},
                     {0.55f, Color::FromRGB(0x0082FF)},
                     {1.0f, black}});
  ASSERT_TRUE(pal->writeText("Preset", "palOut", file.c_str(), false));
  cPal* back = new cPal();
  ASSERT_TRUE(back->readText("Preset", "palOut", file.c_str(), false));
  ASSERT_EQ(back->knotCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(back->getKnotPosition(i, 0), pal->getKnotPosition(i, 0), 1e-6f) << i;
    ExpectColor(back->getKnotColor(i, 0), pal->getKnotColor(i, 0), 1e-6f, "knot colour");
  }
  back->DeleteMe();
}

TEST_F(PaletteTest, TextWithTheSameCountKeepsTheKnots) {
  std::string file = tempFile("samecount");
  FillPalette(*pal, {{0.0f, red}, {1.0f, blue}});
  // Kept to see whether reading reuses the knot objects, on which keys and outside references
  // depend.
  cKnot* first = pal->knot(0);
  IniWriteString("P", "k", "2 (0.25 0 1 0) (0.75 1 1 1)", file);
  ASSERT_TRUE(pal->readText("P", "k", file.c_str(), false));
  EXPECT_EQ(pal->knot(0), first) << "same count: values change, knots stay";
  EXPECT_EQ(positions(), (std::vector<float>{0.25f, 0.75f}));
  EXPECT_EQ(pal->getKnotColor(0, 0), green);

  IniWriteString("P", "k", "3 (0 1 0 0) (0.5 0 1 0) (1 0 0 1)", file);
  ASSERT_TRUE(pal->readText("P", "k", file.c_str(), false));
  EXPECT_EQ(pal->knotCount(), 3) << "another count rebuilds the palette";
  EXPECT_EQ(pal->getKnotColor(2, 0), blue);
}

TEST_F(PaletteTest, TextThatIsMissingOrDoesNotParseLeavesThePalette) {
  std::string file = tempFile("bad");
  FillPalette(*pal, {{0.0f, red}, {1.0f, blue}});
  EXPECT_FALSE(pal->readText("P", "absent", file.c_str(), false)) << "no file";
  const char* bad[] = {
      "None",                      // the missing-value marker itself
      "",                          // nothing at all
      "abc",                       // no count
      "-1",                        // negative count
      "3 (0 0 0 0) (1 1 1 1)",     // fewer knots than counted
      "2 (0 0 0) (1 1 1 1)",       // a knot with three numbers
      "2 (0 0 0 0 (1 1 1 1)",      // an unclosed knot
      "99999999999999999999 (0 0 0 0)",  // a count beyond any integer
  };
  for (const char* text : bad) {
    // The write is asserted because a failed write would also make readText return false, for the
    // wrong reason. The palette isn't refilled between texts, so damage done by one would show in
    // the checks that follow.
    ASSERT_TRUE(IniWriteString("P", "k", text, file));
    EXPECT_FALSE(pal->readText("P", "k", file.c_str(), false)) << text;
    EXPECT_EQ(positions(), (std::vector<float>{0.0f, 1.0f})) << text;
    EXPECT_EQ(pal->getKnotColor(1, 0), blue) << text;
  }
}

TEST_F(PaletteTest, TextAtTheCurrentTime) {
  std::string file = tempFile("current");
  FillPalette(*pal, {{0.0f, black}, {1.0f, black}});
  SetAnimateOn(true);
  pal->setKnotColor(1, white, 480);
  SetAnimateOn(false);
  // The last argument of writeText and readText selects this interface time when true and time 0
  // when false. Knot 1 is white at 480 and black at 0, so the two written texts must differ.
  GetCOREInterface()->SetTime(480);
  pal->writeText("P", "now", file.c_str(), true);
  pal->writeText("P", "zero", file.c_str(), false);
  EXPECT_EQ(IniGetString("P", "now", "", file), "2 (0 0 0 0) (1 1 1 1)");
  EXPECT_EQ(IniGetString("P", "zero", "", file), "2 (0 0 0 0) (1 0 0 0)");

  // Same count, current time: the values are set at 480, keying the animation there.
  IniWriteString("P", "k", "2 (0 0 0 0) (1 0 0 1)", file);
  ASSERT_TRUE(pal->readText("P", "k", file.c_str(), true));
  EXPECT_EQ(pal->getKnotColor(1, 480), blue);
  // Setting blue at 480 must leave the key at 0 alone.
  EXPECT_EQ(pal->getKnotColor(1, 0), black);

  // Another count: the new knots are set at 0 whatever the flag, so even
  // with the animate button on they get no keys.
  SetAnimateOn(true);
  IniWriteString("P", "k", "3 (0 0 0 0) (0.5 1 0 0) (1 0 0 1)", file);
  ASSERT_TRUE(pal->readText("P", "k", file.c_str(), true));
  SetAnimateOn(false);
  ASSERT_EQ(pal->knotCount(), 3);
  EXPECT_FALSE(pal->anyKeyAt(480));
  EXPECT_EQ(pal->getKnotColor(1, 0), red);
}

TEST_F(PaletteTest, LegacyStreamForm) {
  ISave save;
  save.BeginChunk(2);
  save.WriteValue(int32_t(2));
  // After the count come four floats per knot, position then r, g, b: 0 with (1, 0, 0) is red at
  // 0, and 1 with (0, 0, 1) is blue at 1.
  for (float f : {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}) save.WriteValue(f);
  save.EndChunk();
  save.BeginChunk(3);  // counts three knots, holds two
  // Three knots would need 12 floats, and only 8 follow.
  save.WriteValue(int32_t(3));
  for (float f : {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}) save.WriteValue(f);
  save.EndChunk();
  save.BeginChunk(4);
  save.WriteValue(int32_t(-1));
  save.EndChunk();
  save.BeginChunk(5);  // a count far beyond what follows
  // 0x7FFFFFFF knots of 16 bytes would take about 34 GB, and that size doesn't fit in 32 bits, so
  // the count can't be trusted for an allocation before it is held against the data.
  save.WriteValue(int32_t(0x7FFFFFFF));
  save.WriteValue(0.5f);
  save.EndChunk();

  // Three green knots differ from the stored two in both number and colour, so a successful read
  // has to replace them.
  FillPalette(*pal, {{0.0f, green}, {0.5f, green}, {1.0f, green}});
  ILoad load(save.Bytes());
  ASSERT_EQ(load.OpenChunk(), IO_OK);
  ASSERT_EQ(pal->readLegacy(&load), IO_OK);
  EXPECT_EQ(positions(), (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(pal->getKnotColor(0, 0), red);
  EXPECT_EQ(pal->getKnotColor(1, 0), blue);
  ASSERT_EQ(load.CloseChunk(), IO_OK);

  // The chunks are read in the order they were written, and each must be closed before the next is
  // opened, even after a failed read.
  for (int chunk : {3, 4, 5}) {
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(pal->readLegacy(&load), IO_ERROR) << "chunk " << chunk;
    EXPECT_EQ(positions(), (std::vector<float>{0.0f, 1.0f})) << "left as it was, chunk " << chunk;
    ASSERT_EQ(load.CloseChunk(), IO_OK);
  }
}

TEST_F(PaletteTest, SavesItsKnotCountForTheHostToRestore) {
  FillPalette(*pal, {{0.0f, red}, {0.5f, green}, {1.0f, blue}});
  ISave save;
  ASSERT_EQ(pal->Save(&save), IO_OK);
  ILoad peek(save.Bytes());
  ASSERT_EQ(peek.OpenChunk(), IO_OK);
  EXPECT_EQ(peek.CurChunkID(), PAL_COUNT_CHUNK);
  // The chunk holds just the 32-bit count; the knots themselves are not in it.
  EXPECT_EQ(peek.CurChunkLength(), 4u);

  cPal* loaded = new cPal();
  ILoad load(save.Bytes());
  ASSERT_EQ(loaded->Load(&load), IO_OK);
  // Load only makes room: three empty references that the host fills in afterwards. The palette
  // has to cope with null knots in between, and evaluate comes after the restore because the slots
  // have nothing to copy before it.
  ASSERT_EQ(loaded->NumRefs(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loaded->GetReference(i), nullptr);
  for (int i = 0; i < 3; ++i) loaded->MakeRefByID(FOREVER, i, pal->knot(i));  // the host restores
  loaded->evaluate(0, PAL_RENDER_SLOT);
  // 0.25 lies halfway between red at 0 and green at 0.5. The knots are shared with pal, which
  // refers to the same objects.
  ExpectColor(loaded->getColor(0.25f, 0, PAL_RENDER_SLOT), Color(0.5f, 0.5f, 0.0f), 1e-6f,
              "restored knots");
  loaded->DeleteMe();

  ISave damaged;
  damaged.BeginChunk(PAL_COUNT_CHUNK);
  damaged.WriteValue(int32_t(-5));
  damaged.EndChunk();
  cPal* other = new cPal();
  ILoad bad(damaged.Bytes());
  EXPECT_EQ(other->Load(&bad), IO_ERROR);
  other->DeleteMe();
}

TEST_F(PaletteTest, KnotEditsReachThePalettesDependents) {
  FillPalette(*pal, {{0.0f, red}, {1.0f, blue}});
  Watcher watcher(pal);
  pal->knot(0)->setColor(0, green);  // straight through the knot's block
  EXPECT_EQ(watcher.changes, 1);
  EXPECT_EQ(watcher.lastPart, PART_ALL);
  // Each edit adds exactly one message, whether it goes through the knot or the palette; a palette
  // that announced its own edit on top of the knot's message would count 3 here.
  pal->setKnotPosition(1, 0.9f, 0);
  EXPECT_EQ(watcher.changes, 2);
  pal->appendKnot();
  EXPECT_EQ(watcher.changes, 3);
}

TEST_F(PaletteTest, DeletingAKnotObjectDropsItsEntry) {
  FillPalette(*pal, {{0.0f, red}, {0.5f, green}, {1.0f, blue}});
  Watcher watcher(pal);
  // The knot is deleted directly, not through deleteKnot. The palette must drop the entry and
  // close the gap, with a single message, rather than keep a null knot in the middle.
  pal->knot(1)->DeleteMe();
  EXPECT_EQ(positions(), (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(watcher.changes, 1);
}

TEST_F(PaletteTest, KnotParameters) {
  FillPalette(*pal, {{0.25f, red}, {1.0f, blue}});
  cKnot* k = pal->knot(0);
  IParamBlock* block = k->GetBlock(0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->NumParams(), 2);
  EXPECT_EQ(block->GetLocalName(0), "Position");
  EXPECT_EQ(block->GetLocalName(1), "Color");
  EXPECT_EQ(k->SubAnimName(0), "Node");
  GetParamDim dim;
  dim.index = 1;
  // The message has no argument of its own for a structure, so the address of dim travels in the
  // PartID. The knot reads index from it and writes dimension back during the call.
  PartID carrier = reinterpret_cast<PartID>(&dim);
  k->NotifyRefChanged(FOREVER, block, carrier, REFMSG_GET_PARAM_DIM);
  EXPECT_EQ(dim.dimension, COLOR255_DIM);
  // dim still holds COLOR255_DIM from the first query, so the second passes only if the knot
  // writes the default for the position.
  dim.index = 0;
  k->NotifyRefChanged(FOREVER, block, carrier, REFMSG_GET_PARAM_DIM);
  EXPECT_EQ(dim.dimension, DEFAULT_DIM);
  std::string name;
  k->GetClassName(name);
  EXPECT_EQ(name, "KNOT");
  EXPECT_EQ(k->ClassID(), KNOT_CLASS_ID);
  EXPECT_EQ(k->SuperClassID(), 0x10u);
}

TEST_F(PaletteTest, AKnotTakesOnlyAParameterBlockAsItsReference) {
  // A damaged scene file may offer anything there, a palette too: a knot that
  // held it would make a cycle that is never deleted.
  auto* knot = static_cast<cKnot*>(CreateKnot(false));
  knot->MakeRefByID(FOREVER, 0, pal);
  // Reference 0 is where a knot keeps its parameter block, and this one was created without a
  // block, so both accessors stay null once the palette is refused.
  EXPECT_EQ(knot->GetReference(0), nullptr);
  EXPECT_EQ(knot->GetBlock(0), nullptr);
  knot->DeleteMe();
}

TEST_F(PaletteTest, ColourClassesRefuseToBeCloned) {
  FillPalette(*pal, {{0.0f, red}, {1.0f, blue}});
  auto* field = static_cast<cColorField*>(
      static_cast<Animatable*>(CreateInstance(COLOR_MODEL_SUPER_CLASS_ID, COLORFIELD_CLASS_ID)));
  ASSERT_NE(field, nullptr);
  ReferenceTarget* targets[] = {pal, pal->knot(0), field};
  for (ReferenceTarget* t : targets) {
    RemapDir remap;
    // The assertion counter keeps running from one target to the next, so each clone is measured
    // against the count just before it: a null result and exactly one assertion.
    int before = AssertionCount();
    EXPECT_EQ(remap.CloneRef(t), nullptr);
    EXPECT_EQ(AssertionCount(), before + 1);
    // rfind with start position 0 can only match at the beginning, so this tests for the prefix,
    // which palette, knot and field all share.
    EXPECT_EQ(LastAssertion().rfind("ColorField:", 0), 0u) << LastAssertion();
  }
  field->DeleteMe();
}
