// The Fire's presets: what a save writes, what a load sets, and the text of
// the values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ColorTestSupport.h"
#include "FireFixture.h"
#include "frame/ValueText.h"
#include "helpers/FlameShapeLink.h"
#include "host/inifile.h"
#include "host/object.h"
#include "presets/PresetFiles.h"

namespace {

// Bit b of a block mask selects parameter block b, so this ticks block 3 alone. Further down, a
// plain 1 ticks block 0 and 1 << 2 ticks block 2.
constexpr int FRACTALS = 1 << 3;
// In palette index order: the tests fill palette(0) for palUp and palette(1) for palOut, and read
// subOut back from palette(3).
const char* const PALETTE_KEYS[4] = {"palUp", "palOut", "subUp", "subOut"};

// Binary mode keeps line ends as they are in the file. A file that can't be opened gives an empty
// string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file. The stream closes when the function returns, so a load that follows
// sees all of the text.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A parameter's value at t as a comparable triple, whatever its type.
struct Value {
  // Single numbers use v[0] only. The other two stay 0, so one comparison serves every type.
  float v[3] = {0, 0, 0};
  // Exact, without a tolerance, because a preset has to bring back the very same float.
  bool operator==(const Value& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
};

// The parameter's declared type picks the GetPBValue overload, and whole numbers are widened to
// float. The id must be one the fire knows, as its description is used unchecked.
Value valueOf(Fire* fire, int id, TimeValue t = 0) {
  Value out;
  Interval valid = FOREVER;
  ParamType type = fire->paramDesc(id)->type();
  if (type == TYPE_INT || type == TYPE_BOOL) {
    int i = 0;
    fire->GetPBValue(id, t, i, valid);
    out.v[0] = float(i);
  } else if (type == TYPE_POINT3) {
    Point3 p;
    fire->GetPBValue(id, t, p, valid);
    out = {{p.x, p.y, p.z}};
  } else {
    fire->GetPBValue(id, t, out.v[0], valid);
  }
  return out;
}

// Entry i belongs to FireParamIds[i]. The tests index a snapshot by that position to find the
// parameter it came from.
std::vector<Value> allValues(Fire* fire, TimeValue t = 0) {
  std::vector<Value> values;
  for (int i = 0; i < FIRE_PARAM_COUNT; ++i) values.push_back(valueOf(fire, FireParamIds[i], t));
  return values;
}

// Gives every parameter a value other than its default, most of them with
// more digits than "%g" keeps.
void setOddValues(Fire* fire) {
  for (int i = 0; i < FIRE_PARAM_COUNT; ++i) {
    int id = FireParamIds[i];
    ParamType type = fire->paramDesc(id)->type();
    // The factor i + 1 gives each index its own number: index 0 gets 0.123456789, index 1 twice
    // that.
    float f = 0.123456789f * float(i + 1);
    // Whole numbers come from the index as well: index 1 gets 1 + 3 = 4, index 2 gets 0 + 6 = 6.
    // LoadingEqualValuesSetsNothing spells out the values of index 0 and 1, so it has to change
    // along with these formulas.
    if (type == TYPE_INT || type == TYPE_BOOL)
      fire->SetPBValue(id, 0, (i % 2) + 3 * i);
    else if (type == TYPE_POINT3)
      fire->SetPBValue(id, 0, Point3(f, -f / 3.0f, 1e-7f));
    else
      fire->SetPBValue(id, 0, f);
  }
}

// A knot copied out by value, so a list taken before a load still holds the old palette
// afterwards.
struct KnotValue {
  float position;
  Color color;
};

std::vector<KnotValue> knotsOf(cPal* pal, TimeValue t = 0) {
  std::vector<KnotValue> knots;
  for (int i = 0; i < pal->knotCount(); ++i)
    knots.push_back({pal->getKnotPosition(i, t), pal->getKnotColor(i, t)});
  return knots;
}

// Order counts, and both position and colour must match exactly.
bool sameKnots(const std::vector<KnotValue>& a, const std::vector<KnotValue>& b) {
  // Must come first: the loop indexes b by the size of a.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].position != b[i].position || !(a[i].color == b[i].color)) return false;
  return true;
}

// Every test works on a preset file of its own. The name joins process id and test name, so test
// processes running side by side don't write to each other's files.
struct PresetsTest : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    file = ::testing::TempDir() + "presets_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cfg";
    // A save keeps lines that are already in the file, so a leftover from an earlier run would
    // show up in this test's results.
    std::remove(file.c_str());
  }
  void TearDown() override {
    std::remove(file.c_str());
    FireFixture::TearDown();
  }
  // Keeps the order in which IniGetSection returns the lines, since one test compares it with the
  // declaration order of the parameters.
  std::vector<std::string> keys(const std::string& section) {
    std::vector<std::string> out;
    for (const auto& [k, v] : IniGetSection(section, file)) out.push_back(k);
    return out;
  }
  std::string file;
};

// Counts the change messages that reach a fire's blocks and palettes.
struct ChangeCounter {
  // One watcher for each parameter block and one for each of the four palettes. Create the counter
  // after the fire has its starting values, or the setup is counted too.
  explicit ChangeCounter(Fire* fire) {
    for (int b = 0; b < FIRE_BLOCK_COUNT; ++b) watchers.emplace_back(new Watcher(fire->GetBlock(b)));
    for (int p = 0; p < 4; ++p) watchers.emplace_back(new Watcher(fire->colorField()->palette(p)));
  }
  // Each watcher drops its references before it is deleted, so that no block or palette is left
  // notifying a dead object.
  ~ChangeCounter() {
    for (Watcher* w : watchers) {
      w->DeleteAllRefsFromMe();
      delete w;
    }
  }
  int changes() const {
    int n = 0;
    for (Watcher* w : watchers) n += w->changes;
    return n;
  }
  std::vector<Watcher*> watchers;
};

}  // namespace

TEST(ValueText, FormatsShortestAndParsesWholeValues) {
  struct FloatCase {
    float value;
    const char* text;
  };
  // The text is the shortest that still reads back to the same float: 130/255 needs the eight
  // digits 0.50980395, where "%g" would stop at 0.509804.
  const FloatCase floats[] = {{0.5f, "0.5"}, {55.0f, "55"}, {1e9f, "1e+09"}, {-32000.0f, "-32000"},
                              {0.2f, "0.2"}, {130.0f / 255.0f, "0.50980395"}, {0.123456789f, "0.12345679"}};
  for (const FloatCase& c : floats) {
    EXPECT_EQ(formatFloat(c.value), c.text);
    float back = 0;
    ASSERT_TRUE(parseFloat(c.text, back)) << c.text;
    EXPECT_EQ(back, c.value) << c.text << " reads back exactly";
  }
  EXPECT_EQ(formatInt(-32000), "-32000");
  EXPECT_EQ(formatPoint3(Point3(0, 0, 1)), "0 0 1");

  // Marker values: a parse that fails must leave its output alone, so f and i have to be 7 still
  // after all the bad texts.
  float f = 7;
  int i = 7;
  Point3 p(7, 7, 7);
  // The whole text has to be one finite number: trailing letters, a decimal comma, nan, inf and
  // 1e99, which no float can hold, are all refused.
  for (const char* bad : {"", "abc", "1.5x", "nan", "inf", "1e99", "1,5"})
    EXPECT_FALSE(parseFloat(bad, f)) << bad;
  // 12.5 is refused rather than cut to 12, 99999999999 doesn't fit an int, and "0x" has no digits
  // after its prefix.
  for (const char* bad : {"", "12.5", "99999999999", "0x", "4 5"}) EXPECT_FALSE(parseInt(bad, i)) << bad;
  // Exactly three numbers parted by blanks; one bad component refuses the whole point.
  for (const char* bad : {"1 2", "1 2 3 4", "1,2,3", "1 nan 3"}) EXPECT_FALSE(parsePoint3(bad, p)) << bad;
  EXPECT_EQ(f, 7.0f);
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(parseFloat("  2.5 ", f) && f == 2.5f) << "blanks around a value";
  EXPECT_TRUE(parseInt("0x10", i) && i == 16) << "as \"%i\" reads";
  EXPECT_TRUE(parsePoint3(" 1  -2 3e1 ", p) && p == Point3(1, -2, 30));
}

TEST_F(PresetsTest, OnlyTheTickedBlocksAreWrittenAndLoaded) {
  Fire* fire = addFire();
  // The false asks for the values at time 0, not at the current frame; AtTheCurrentTime shows the
  // difference.
  ASSERT_TRUE(fire->savePreset("Swirl", file.c_str(), false, FRACTALS));
  std::vector<std::string> expected;
  for (int k = 0; k < fire->paramCount(3); ++k) expected.push_back(fire->paramName(3, k));
  EXPECT_EQ(keys("Swirl"), expected) << "block 3 only, in declaration order, no palette lines";
  EXPECT_EQ(IniGetString("Swirl", "Distortion size", "", file), "5");
  EXPECT_EQ(IniGetString("Swirl", "Color fractal type", "", file), "0");

  // Another fire with every value changed takes only block 3 back.
  Fire* other = addFire();
  // A load reports only values it really changes, so each block 3 value here has to differ from
  // the preset for the changed list to be complete.
  setOddValues(other);
  std::vector<Value> before = allValues(other);
  std::vector<std::vector<KnotValue>> palettes;
  for (int p = 0; p < 4; ++p) palettes.push_back(knotsOf(other->colorField()->palette(p)));
  // All blocks are asked for although the preset holds one. The others stay as they are because
  // their lines are absent, not because a mask leaves them out.
  PresetLoadReport report = other->loadPreset("Swirl", file.c_str(), false, PRESET_ALL_BLOCKS);
  EXPECT_TRUE(report.found);
  EXPECT_EQ(report.changed, expected);
  EXPECT_TRUE(report.unreadable.empty());
  EXPECT_TRUE(report.missing.empty()) << "whole blocks are missing, not single values";
  EXPECT_EQ(report.missingBlocks, (std::vector<std::string>{"Appearance", "Topology and dynamics",
                                                             "Particles and viewports",
                                                             "Color fractal mapping", "Miscellaneous"}));
  int b, k;
  for (int i = 0; i < FIRE_PARAM_COUNT; ++i) {
    int id = FireParamIds[i];
    // Turns the id into its block b and its place k in the block; only the block decides which
    // value is expected.
    ASSERT_TRUE(other->findId(id, b, k));
    Value now = valueOf(other, id);
    if (b == 3)
      EXPECT_EQ(now, valueOf(fire, id)) << other->paramName(id);
    else
      EXPECT_EQ(now, before[size_t(i)]) << other->paramName(id) << " is left alone";
  }
  // Palette lines travel with block 0, which this preset lacks, so all four palettes must be
  // untouched.
  for (int p = 0; p < 4; ++p)
    EXPECT_TRUE(sameKnots(knotsOf(other->colorField()->palette(p)), palettes[size_t(p)]));
}

TEST_F(PresetsTest, WrittenPresetsReadBackIdentically) {
  Fire* fire = addFire();
  setOddValues(fire);
  // Awkward knots on purpose: a position with many digits, components below 0 and above 1, and one
  // small enough to be written with an exponent.
  FillPalette(*fire->colorField()->palette(0), {{0.0f, Color(0.1f, 0.2f, 0.3f)},
                                                {0.3333333f, Color(130 / 255.0f, -0.25f, 2.5f)},
                                                {1.0f, Color(1e-6f, 0, 1)}});
  ASSERT_TRUE(fire->savePreset("Odd", file.c_str(), false, PRESET_ALL_BLOCKS));
  for (const char* key : PALETTE_KEYS)
    EXPECT_NE(IniGetString("Odd", key, "", file), "") << key << " is written with block 0";

  // This fire starts with default values, so any match with the first one has to come from the
  // load.
  Fire* other = addFire();
  PresetLoadReport report = other->loadPreset("Odd", file.c_str(), false, PRESET_ALL_BLOCKS);
  EXPECT_TRUE(report.unreadable.empty());
  EXPECT_TRUE(report.missing.empty());
  EXPECT_EQ(allValues(other), allValues(fire));
  for (int p = 0; p < 4; ++p)
    EXPECT_TRUE(sameKnots(knotsOf(other->colorField()->palette(p)),
                          knotsOf(fire->colorField()->palette(p))))
        << "palette " << p;
  // Only palette 0 was altered. The other three already equal those of a new fire, so their lines
  // are read but not reported as changed: 75 + 1 = 76.
  EXPECT_EQ(report.changed.size(), size_t(FIRE_PARAM_COUNT) + 1) << "75 values and palette 0";
}

// Equality is judged on parsed values, not on text. In the second preset 0.1234567890 is the float
// of index 0 and 0x4 is the 4 of index 1, while palUp restates the palette that setOddValues left
// alone.
TEST_F(PresetsTest, LoadingEqualValuesSetsNothing) {
  Fire* fire = addFire();
  setOddValues(fire);
  ASSERT_TRUE(fire->savePreset("Same", file.c_str(), false, PRESET_ALL_BLOCKS));
  // A hand-written copy with other spellings of the same numbers.
  WriteAll(file, ReadAll(file) + "[Respelled]\nStep size = 0.1234567890\nsmooth steps=0x4\n"
                                 "palUp = 4  (0 0 0 0)(0.55 1 0.50980395 0) (0.89 1 0.30588236 0) (1 0 0 0)\n");
  // Created after setOddValues, so only what the two loads do is counted.
  ChangeCounter counter(fire);
  PresetLoadReport same = fire->loadPreset("Same", file.c_str(), false, PRESET_ALL_BLOCKS);
  EXPECT_TRUE(same.found);
  EXPECT_TRUE(same.changed.empty());
  PresetLoadReport respelled = fire->loadPreset("Respelled", file.c_str(), false, PRESET_ALL_BLOCKS);
  // The message is evaluated only when the check fails. The list then has an entry, so front() is
  // valid.
  EXPECT_TRUE(respelled.changed.empty()) << respelled.changed.front();
  EXPECT_EQ(counter.changes(), 0) << "no change notifications";
}

TEST_F(PresetsTest, MissingAndUnreadableValuesLeaveTheirParameters) {
  Fire* fire = addFire();
  WriteAll(file,
           "[Hand made]\n"
           "Step size=abc\n"            // not a number
           "Length=1e99\n"              // beyond a float
           "Number of flames=12.5\n"    // not an integer
           "Direction=1 2\n"            // two of three
           "palUp=3 (0 0 0 0) (1 1 1 1)\n"  // fewer knots than counted
           "Brightness=<none>\n"        // what a missing value reads as
           "Density=0.25\n");
  // Snapshots taken before the load, to show that a refused line changes nothing.
  std::vector<Value> before = allValues(fire);
  std::vector<KnotValue> palette0 = knotsOf(fire->colorField()->palette(0));
  PresetLoadReport r = fire->loadPreset("Hand made", file.c_str(), false, PRESET_ALL_BLOCKS);
  // Each entry gives the name and the raw text. The order follows the blocks, not the file: Length
  // stands second in the file but is in block 2, so it comes last.
  EXPECT_EQ(r.unreadable, (std::vector<std::string>{"Step size: 'abc'", "palUp: '3 (0 0 0 0) (1 1 1 1)'",
                                                     "Number of flames: '12.5'", "Direction: '1 2'",
                                                     "Length: '1e99'"}))
      << "each once, in block order";
  EXPECT_EQ(r.changed, (std::vector<std::string>{"Density"}));
  for (const char* name : {"Brightness", "Smooth steps", "palOut"})
    EXPECT_NE(std::find(r.missing.begin(), r.missing.end(), name), r.missing.end()) << name;
  // A block without a single line is reported once by its name, and its parameters are not listed
  // one by one.
  EXPECT_EQ(r.missingBlocks, (std::vector<std::string>{"Fractals", "Color fractal mapping", "Miscellaneous"}));
  std::vector<Value> after = allValues(fire);
  // Density is left out of the comparison because its line is the one that can be read.
  for (int i = 0; i < FIRE_PARAM_COUNT; ++i)
    if (FireParamIds[i] != PB_DENSITY) {
      EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << i;
    }
  // The line promises 3 knots and has 2. It is refused as a whole, so the old palette keeps all
  // its knots.
  EXPECT_TRUE(sameKnots(knotsOf(fire->colorField()->palette(0)), palette0));

  // A name without a section and, further down, a file that doesn't exist give the same answer:
  // found is false and nothing is set.
  PresetLoadReport absent = fire->loadPreset("Nowhere", file.c_str(), false, PRESET_ALL_BLOCKS);
  EXPECT_FALSE(absent.found);
  EXPECT_TRUE(absent.changed.empty());
  EXPECT_TRUE(presetNames(file + ".absent").empty()) << "a missing preset file has no presets";
  EXPECT_FALSE(fire->loadPreset("Hand made", (file + ".absent").c_str(), false, PRESET_ALL_BLOCKS).found);
}

TEST_F(PresetsTest, HandEditedFilesLoad) {
  Fire* fire = addFire();
  // Mixes what an editor may leave behind: CRLF line ends, both comment signs, and blanks around
  // section names, keys and values. Upper and lower case differ from the real names too, in the
  // section as well as in a key.
  WriteAll(file,
           "; presets kept by hand\r\n"
           "[ Torch ]\r\n"
           "# a comment\r\n"
           "  Length   =  35  \r\n"
           "Direction = 0 0.5 1\r\n"
           "number of FLAMES=120\r\n"
           "subOut = 2 (0 1 1 1) (1 0 0 0)\r\n");
  PresetLoadReport r = fire->loadPreset("torch", file.c_str(), false, PRESET_ALL_BLOCKS);
  ASSERT_TRUE(r.found);
  EXPECT_TRUE(r.unreadable.empty());
  EXPECT_EQ(valueOf(fire, PB_LENGTH).v[0], 35.0f);
  EXPECT_EQ(valueOf(fire, PB_DIRECTION), (Value{{0, 0.5f, 1}}));
  EXPECT_EQ(valueOf(fire, PB_NUMBER_OF_FLAMES).v[0], 120.0f);
  cPal* subOut = fire->colorField()->palette(3);
  // Stops the test here on a wrong count, before the knots are read by index.
  ASSERT_EQ(subOut->knotCount(), 2);
  // A knot is written as position, then red, green and blue: (0 1 1 1) is white at position 0.
  EXPECT_EQ(subOut->getKnotColor(0, 0), Color(1, 1, 1));
  EXPECT_EQ(subOut->getKnotColor(1, 0), Color(0, 0, 0));
}

TEST_F(PresetsTest, SavingKeepsOtherPresetsAndReplacesItsOwnLines) {
  Fire* fire = addFire();
  WriteAll(file, "[Other]\nLength=5\n\n[Mine]\nStep size=9\nKept=1\n");
  // Mask 1 saves block 0 only, whose first line is Step size. The 9 in the file gives way to the
  // fire's own value 1.
  ASSERT_TRUE(fire->savePreset("Mine", file.c_str(), false, 1));
  EXPECT_EQ(IniGetString("Other", "Length", "", file), "5");
  EXPECT_EQ(IniGetString("Mine", "Step size", "", file), "1") << "replaced in place";
  EXPECT_EQ(keys("Mine").front(), "Step size");
  EXPECT_EQ(IniGetString("Mine", "Kept", "", file), "1") << "a save alone adds and replaces lines";
  // A closing bracket in the name would end the section header too early, so such a save is
  // refused and returns false.
  EXPECT_FALSE(fire->savePreset("Bad]name", file.c_str(), false, 1));
  EXPECT_FALSE(fire->savePreset("Mine", (::testing::TempDir() + "no/such/dir/p.cfg").c_str(), false, 1));
}

TEST_F(PresetsTest, AtTheCurrentTime) {
  AnimateGuard guard;
  Fire* fire = addFire();
  // With animation on, setting a value at a time makes a key there, so Length gets keys at 0 and
  // 4800 and the current frame lies halfway between.
  SetAnimateOn(true);
  fire->SetPBValue(PB_LENGTH, 0, 10.0f);
  fire->SetPBValue(PB_LENGTH, 4800, 70.0f);
  SetAnimateOn(false);
  ip->SetTime(2400);
  const float atFrame = valueOf(fire, PB_LENGTH, 2400).v[0];
  // The two saves below can only be told apart if the value at this frame differs from the one at
  // time 0.
  ASSERT_NE(atFrame, 10.0f);
  // The true saves the value at the host's current time. The next line saves the same parameter at
  // time 0.
  ASSERT_TRUE(fire->savePreset("Now", file.c_str(), true, 1 << 2));
  ASSERT_TRUE(fire->savePreset("Zero", file.c_str(), false, 1 << 2));
  EXPECT_EQ(IniGetString("Now", "Length", "", file), formatFloat(atFrame));
  EXPECT_EQ(IniGetString("Zero", "Length", "", file), "10");

  IniWriteString("Set", "Length", "42", file);
  // Animation has to be on during the load, so that the loaded value becomes a key at 2400 and
  // doesn't change the whole curve.
  SetAnimateOn(true);
  fire->loadPreset("Set", file.c_str(), true, PRESET_ALL_BLOCKS);
  SetAnimateOn(false);
  // Length is the parameter at index 1 of block 2.
  Control* c = fire->GetBlock(2)->GetController(1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->NumKeys(), 3) << "a key at the current frame";
  // Keys are ordered by time, so the new one sits between those at 0 and 4800.
  EXPECT_EQ(c->GetKey(1).time, 2400);
  EXPECT_EQ(valueOf(fire, PB_LENGTH, 2400).v[0], 42.0f);
  EXPECT_EQ(valueOf(fire, PB_LENGTH, 0).v[0], 10.0f);
}

namespace {
// A stand-in for the flame shape object: counts its refills.
class CountingShape : public Object, public IFlameShape {
 public:
  Class_ID ClassID() override { return FLAME_SHAPE_CLASS_ID; }
  // The cast matters: with two base classes the IFlameShape part has its own address, and a caller
  // that asks by id must get that one.
  void* GetInterface(uint32_t id) override {
    return id == FLAME_SHAPE_INTERFACE ? static_cast<IFlameShape*>(this) : Object::GetInterface(id);
  }
  // Records the call and its time without building anything, so the test can tell how often and
  // for when a rebuild was asked.
  void fillFromFire(Fire*, TimeValue t) override {
    ++fills;
    lastTime = t;
  }
  void setFire(Fire*) override {}
  void fireGone() override {}
  int fills = 0;
  // -1 means not filled yet.
  TimeValue lastTime = -1;
};
}  // namespace

TEST_F(PresetsTest, LoadingRebuildsTheShapeNodeOfAnAutomaticFire) {
  Fire* fire = addFire();
  auto* shape = new CountingShape;
  INode* node = ip->CreateObjectNode(shape, "Shape");
  // This reference is how the fire finds the shape it has to refill.
  fire->MakeRefByID(FOREVER, FIRE_REF_SHAPE_NODE, node);
  WriteAll(file, "[Longer]\nLength=80\n");
  ip->SetTime(320);

  fire->loadPreset("Longer", file.c_str(), false, PRESET_ALL_BLOCKS);
  EXPECT_EQ(shape->fills, 0) << "manual update: no rebuild";

  fire->SetPBValue(PB_UPDATE_TYPE, 0, UPDATE_AUTOMATIC);
  // Counted only now, because setting the update type may itself cause a refill or a redraw.
  int fillsBefore = shape->fills;
  int redrawsBefore = ip->CompleteRedrawCount();
  // Two values that both differ from the fire's present ones, so a rebuild for each value would
  // show as two fills.
  WriteAll(file, "[Longer]\nLength=90\nSpawn Rate=2\n");
  fire->loadPreset("Longer", file.c_str(), false, PRESET_ALL_BLOCKS);
  EXPECT_EQ(shape->fills, fillsBefore + 1) << "one rebuild after the whole load, not one per value";
  EXPECT_EQ(shape->lastTime, 320) << "at the host's current time";
  EXPECT_GT(ip->CompleteRedrawCount(), redrawsBefore) << "every view redrawn";
  // Back at zero, so whatever the load held back while it ran has been let go again.
  EXPECT_EQ(fire->busyCount(), 0);

  fire->loadPreset("Longer", file.c_str(), false, PRESET_ALL_BLOCKS);
  EXPECT_EQ(shape->fills, fillsBefore + 1) << "nothing set, nothing rebuilt";
}

TEST_F(PresetsTest, APaletteLongerThanAFixedLineBufferIsKeptWhole) {
  // 200 knots make a palette line of several kilobytes: it is written and
  // read whole, never cut at a fixed size.
  Fire* fire = addFire();
  // The position x runs from 0 to 199/199 = 1, and most of these fractions need many digits, which
  // makes the text long.
  std::vector<KnotSpec> knots;
  for (int i = 0; i < 200; ++i) {
    float x = float(i) / 199.0f;
    knots.push_back({x, Color(x, 1.0f - x, 0.123456789f * x)});
  }
  FillPalette(*fire->colorField()->palette(1), knots);
  ASSERT_TRUE(fire->savePreset("Long", file.c_str(), false, 1));
  // Makes sure the line really is longer than 4096 characters; a shorter one would prove nothing
  // here.
  EXPECT_GT(IniGetString("Long", "palOut", "", file).size(), 4096u);
  Fire* other = addFire();
  PresetLoadReport r = other->loadPreset("Long", file.c_str(), false, 1);
  EXPECT_TRUE(r.unreadable.empty());
  EXPECT_TRUE(sameKnots(knotsOf(other->colorField()->palette(1)), knotsOf(fire->colorField()->palette(1))));
}
