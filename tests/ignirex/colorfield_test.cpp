/*
 * Checks a colour field that holds four palettes, an Out and an Up one for each of two modes,
 * emitted and subtracted. The fixture creates a fresh field through the class registry and hooks
 * countRepaint in as the editor's notification, so a test can follow a knot edit from palette to
 * field and on to dependents and editor. Colours are read either through lookup, which blends an
 * Out and an Up palette by the angle and length of (x, y), or from a slot that evaluate has
 * filled. The remaining tests cover entries whose palette is gone and the chunk that keeps their
 * type. The repaint counters are globals, so SetUp zeroes them for each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ColorTestSupport.h"
#include "host/diag.h"
#include "host/stream.h"

namespace {
const Color red(1.0f, 0.0f, 0.0f), blue(0.0f, 0.0f, 1.0f);
const Color black, white(1.0f, 1.0f, 1.0f);

int editorRepaints = 0;
cColorField* repaintedField = nullptr;
void countRepaint(Fire*, cColorField* field) {
  ++editorRepaints;
  repaintedField = field;
}

// Stands in for the fire that holds the field; never dereferenced.
int fakeFire;

struct ColorFieldTest : ::testing::Test {
  void SetUp() override {
    RegisterColorClasses();
    SetAssertionsQuiet(true);
    field = static_cast<cColorField*>(
        static_cast<Animatable*>(CreateInstance(COLOR_MODEL_SUPER_CLASS_ID, COLORFIELD_CLASS_ID)));
    ASSERT_NE(field, nullptr);
    editorRepaints = 0;
    repaintedField = nullptr;
    SetFieldEditorNotify(countRepaint);
  }
  void TearDown() override {
    // Unhooked before the field is deleted, so nothing the deletion triggers can reach
    // countRepaint.
    SetFieldEditorNotify(nullptr);
    // TearDown also runs when the assertion in SetUp has failed, and the field is null then.
    if (field) field->DeleteMe();
    SetAssertionsQuiet(false);
  }
  // Any non-null address will do: countRepaint ignores the fire it is handed. Tests that skip this
  // call run with a null owner.
  void attachOwner() { field->setOwner(reinterpret_cast<Fire*>(&fakeFire)); }
  cColorField* field = nullptr;
  AnimateGuard animate;
};
}  // namespace

TEST_F(ColorFieldTest, FourNamedPalettesWithTheDefaultKnots) {
  struct Row {
    const char* name;
    std::vector<float> positions;
    std::vector<uint32_t> colors;  // 0x00BBGGRR
  };
  const std::vector<float> emittedAt = {0.0f, 0.55f, 0.89f, 1.0f};
  const std::vector<uint32_t> emitted = {0x000000, 0x0082FF, 0x004EFF, 0x000000};
  const std::vector<float> subtractedAt = {0.0f, 0.47f, 1.0f};
  const std::vector<uint32_t> subtracted = {0xFFFFFF, 0xFFFFFF, 0x000000};
  // A row's index is also the palette's index, its sub-animation number and its reference slot, so
  // the order here is part of what is checked.
  const Row rows[] = {{"Emitted Out", emittedAt, emitted},
                      {"Emitted Up", emittedAt, emitted},
                      {"Subtracted Out", subtractedAt, subtracted},
                      {"Subtracted Up", subtractedAt, subtracted}};
  ASSERT_EQ(field->NumRefs(), 4);
  ASSERT_EQ(field->NumSubs(), 4);
  for (int p = 0; p < 4; ++p) {
    cPal* pal = field->palette(p);
    ASSERT_NE(pal, nullptr) << p;
    EXPECT_EQ(field->SubAnim(p), pal);
    EXPECT_EQ(field->SubAnimName(p), rows[p].name);
    ASSERT_EQ(pal->knotCount(), int(rows[p].positions.size())) << p;
    for (int k = 0; k < pal->knotCount(); ++k) {
      EXPECT_FLOAT_EQ(pal->getKnotPosition(k, 0), rows[p].positions[k]) << p << "/" << k;
      EXPECT_EQ(pal->getKnotColor(k, 0), Color::FromRGB(rows[p].colors[k])) << p << "/" << k;
    }
  }
  EXPECT_EQ(field->SubAnimName(4), "<NOT FOUND>");
  EXPECT_EQ(field->SubAnimName(-1), "<NOT FOUND>");
  // Fixes the byte order, which the loop above cannot do because it converts its expected colours
  // with the same function. The low byte is red: 0x0082FF has red 0xFF, green 0x82 = 130 and blue
  // 0.
  EXPECT_EQ(Color::FromRGB(0x0082FF), Color(1.0f, 130 / 255.0f, 0.0f));
  EXPECT_EQ(field->mode(), FIELD_MODE_EMITTED);
  EXPECT_EQ(field->owner(), nullptr);
}

TEST_F(ColorFieldTest, LookupCases) {
  cPal* out = field->palette(FIELD_EMITTED_OUT);
  cPal* up = field->palette(FIELD_EMITTED_UP);
  // Out runs through greys and Up from red to blue, so a result shows which palette it came from
  // and in what proportion.
  FillPalette(*out, {{0.0f, black}, {1.0f, white}});
  FillPalette(*up, {{0.0f, red}, {1.0f, blue}});
  struct Case {
    const char* name;
    float x, y;
    Color expected;
  };
  // The weight of Up is the angle as a fraction of a quarter turn, and the radius, held at 1, is
  // the position. For (1, 1) the weight is 0.5 and the radius 1.41 becomes 1, giving (white +
  // blue) / 2 = (0.5, 0.5, 1). The last case has a green of 1.06, so results are not clamped to 1.
  const Case cases[] = {
      {"along x: the Out palette", 0.5f, 0.0f, Color(0.5f, 0.5f, 0.5f)},
      {"along y: the Up palette", 0.0f, 0.5f, Color(0.5f, 0.0f, 0.5f)},
      {"diagonal beyond the disc: both at 1, averaged", 1.0f, 1.0f, Color(0.5f, 0.5f, 1.0f)},
      {"origin: the Out palette at 0", 0.0f, 0.0f, black},
      {"beyond radius 1 along x: position 1", 2.0f, 0.0f, white},
      // a = -0.5, r = sqrt(0.5): 1.5 * Out(r) - 0.5 * Up(r).
      {"negative y extrapolates the angle", 0.5f, -0.5f, Color(0.914214f, 1.060660f, 0.707107f)},
  };
  for (const Case& c : cases) {
    Color got = cColorField::lookup(c.x, c.y, out, up, 0, PAL_RENDER_SLOT);
    EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.name;
    EXPECT_NEAR(got.g, c.expected.g, 1e-5f) << c.name;
    EXPECT_NEAR(got.b, c.expected.b, 1e-5f) << c.name;
  }
  // With y = 0 the weight of Up is 0, so the valid Up palette cannot hide the missing Out.
  EXPECT_EQ(cColorField::lookup(0.5f, 0.0f, nullptr, up, 0, PAL_RENDER_SLOT), black)
      << "a missing palette gives black where it contributes";
  out->clear();
  EXPECT_EQ(cColorField::lookup(0.5f, 0.0f, out, up, 0, PAL_RENDER_SLOT), black)
      << "a palette without knots gives black";
}

TEST_F(ColorFieldTest, EvaluateFillsOneSlotOfAllFourPalettes) {
  for (int p = 0; p < 4; ++p) FillPalette(*field->palette(p), {{0.0f, black}, {1.0f, black}});
  SetAnimateOn(true);
  // Keyed at 480 only, on top of the black set before animation was switched on: the end knot is
  // black at 0 and white at 480.
  for (int p = 0; p < 4; ++p) field->palette(p)->setKnotColor(1, white, 480);
  SetAnimateOn(false);
  field->evaluate(0, PAL_EDITOR_SLOT);
  field->evaluate(480, PAL_RENDER_SLOT);
  for (int p = 0; p < 4; ++p) {
    // The time passed is 0, yet white is expected: a filled slot answers with the colours of its
    // last evaluate, here those of 480, and the two slots do not disturb each other.
    EXPECT_EQ(field->palette(p)->getColor(1.0f, 0, PAL_RENDER_SLOT), white) << p;
    EXPECT_EQ(field->palette(p)->getColor(1.0f, 0, PAL_EDITOR_SLOT), black) << p;
  }
  field->evaluate(480, PAL_EDITOR_SLOT);
  // The order of these two checks matters, because the call changes state. The editor slot holds
  // the colours of 480, which differ at 240, so the first call reports a change; the second finds
  // 240 already taken over, with no evaluate in between.
  EXPECT_FALSE(field->isUnchanged(240));
  EXPECT_TRUE(field->isUnchanged(240));
}

TEST_F(ColorFieldTest, ResetRestoresTheDefaultsAndRepaintsTheOwnersEditor) {
  cPal* out = field->palette(FIELD_EMITTED_OUT);
  FillPalette(*out, {{0.3f, red}});
  field->resetPalettes();
  EXPECT_EQ(out->knotCount(), 4);
  EXPECT_EQ(editorRepaints, 0) << "without an owner there is no editor to reach";
  attachOwner();
  field->reset();
  EXPECT_EQ(out->knotCount(), 4);
  EXPECT_FLOAT_EQ(out->getKnotPosition(2, 0), 0.89f);
  // A lower bound, since one reset may repaint more than once; the exact counts are checked for
  // single knot edits.
  EXPECT_GE(editorRepaints, 1);
  EXPECT_EQ(repaintedField, field);
}

TEST_F(ColorFieldTest, KnotEditsReachTheFieldsDependentsOnce) {
  attachOwner();
  Watcher watcher(field);
  // The default colour of this knot is white, so red is a real change. The exact count of 1 fails
  // if the palette's message reaches the dependents twice.
  field->palette(FIELD_SUBTRACTED_UP)->knot(1)->setColor(0, red);
  EXPECT_EQ(watcher.changes, 1);
  EXPECT_EQ(watcher.lastPart, PART_ALL);
  EXPECT_EQ(watcher.lastInterval, FOREVER);
  EXPECT_EQ(editorRepaints, 1);
  field->palette(FIELD_EMITTED_OUT)->deleteKnot(1);
  EXPECT_EQ(watcher.changes, 2);
  EXPECT_EQ(editorRepaints, 2);
}

TEST_F(ColorFieldTest, ADeletedPaletteLeavesAnEmptyEntry) {
  cPal* keep = field->palette(FIELD_EMITTED_OUT);
  field->palette(FIELD_SUBTRACTED_OUT)->DeleteMe();
  EXPECT_EQ(field->palette(FIELD_SUBTRACTED_OUT), nullptr);
  EXPECT_EQ(field->palette(FIELD_EMITTED_OUT), keep);
  EXPECT_EQ(field->NumRefs(), 4) << "the other palettes keep their indices";
  // An emptied entry still holds its type, stored as -2 - type, and decodeType recovers it.
  EXPECT_EQ(TypedRefList::decodeType(field->refs.get(FIELD_SUBTRACTED_OUT)), FIELD_SUBTRACTED_OUT);
  field->evaluate(0, PAL_RENDER_SLOT);
  field->resetPalettes();
  EXPECT_EQ(cColorField::lookup(0.5f, 0.0f, field->palette(2), field->palette(3), 0,
                                PAL_RENDER_SLOT),
            black);
}

TEST_F(ColorFieldTest, PersistenceChunksRoundTrip) {
  field->palette(FIELD_SUBTRACTED_UP)->DeleteMe();  // an emptied entry keeps its type
  ISave save;
  ASSERT_EQ(field->Save(&save), IO_OK);

  // Reads the raw values first, so that an error shared by Save and Load cannot cancel itself out
  // in the round trip.
  ILoad peek(save.Bytes());
  ASSERT_EQ(peek.OpenChunk(), IO_OK);
  EXPECT_EQ(peek.CurChunkID(), 0x9193);
  int32_t count = 0;
  peek.ReadValue(count);
  ASSERT_EQ(count, 4);
  // One record per entry, a type and a data size. The deleted palette of type 3 is written as -2 -
  // 3 = -5, which cannot be mistaken for a live type.
  const int32_t stored[] = {0, 1, 2, -2 - 3};
  for (int32_t expected : stored) {
    int32_t type = 0, dataSize = -1;
    peek.ReadValue(type);
    // The size starts at -1, so a read that delivers nothing does not pass for the expected 0.
    peek.ReadValue(dataSize);
    EXPECT_EQ(type, expected);
    EXPECT_EQ(dataSize, 0);
  }

  cColorField* loaded = new cColorField(true);
  ILoad load(save.Bytes());
  ASSERT_EQ(loaded->Load(&load), IO_OK);
  ASSERT_EQ(loaded->NumRefs(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(loaded->palette(i), nullptr) << "the host restores the palettes";
    EXPECT_EQ(TypedRefList::decodeType(loaded->refs.get(i)), i);
  }
  // Entry 3 is left out, as its palette was deleted before saving, and must keep its encoded type.
  for (int i = 0; i < 3; ++i) loaded->MakeRefByID(FOREVER, i, field->palette(i));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loaded->palette(i), field->palette(i));
  EXPECT_EQ(loaded->refs.get(3), -2 - 3);
  loaded->DeleteMe();

  ISave damaged;
  damaged.BeginChunk(0x9193);
  damaged.WriteValue(int32_t(1));
  damaged.WriteValue(int32_t(0));
  // The size promises 8 bytes that the chunk does not contain; Load has to report an error for the
  // record.
  damaged.WriteValue(int32_t(8));  // a data block, which no colour field writes
  damaged.EndChunk();
  cColorField* other = new cColorField(true);
  ILoad bad(damaged.Bytes());
  EXPECT_EQ(other->Load(&bad), IO_ERROR);
  other->DeleteMe();
}

TEST_F(ColorFieldTest, LoadingFieldHasNoPalettesAndModeIsKept) {
  cColorField* loading = new cColorField(true);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(loading->palette(i), nullptr);
  loading->evaluate(0, PAL_RENDER_SLOT);  // nothing to evaluate, nothing to fail
  EXPECT_EQ(loading->mode(), FIELD_MODE_EMITTED);
  loading->setMode(FIELD_MODE_SUBTRACTED);
  EXPECT_EQ(loading->mode(), FIELD_MODE_SUBTRACTED);
  loading->DeleteMe();
}
