// The Fire in scene files: current scenes come back unchanged and silently;
// older layouts are converted (the oldest single block, per-block versions,
// inline palettes, the gizmo count) with their messages shown once per load;
// damaged Fire data fails the load.
#include <gtest/gtest.h>

#include <sstream>

#include "FireFixture.h"
#include "LegacyFireWriter.h"
#include "color/ColorField.h"
#include "color/Palette.h"
#include "host/diag.h"
#include "host/message_box.h"
#include "host/primitives.h"
#include "host/scene_file.h"

namespace {

// shownWith compares this text as a whole, so a change to the wording shown at load makes the
// counts below drop to 0.
constexpr const char* PREVIOUS_VERSION =
    "You are loading a file from a previous version of Ignirex. Please resave file.";
// Compared character for character, tabs included, so the literal has to equal the shown text
// exactly.
constexpr const char* NEWER_VERSION =
    "THE FILE YOU ARE LOADING CONTAINS A NEWER VERSION OF IGNIREX. No conversion is possible. "
    "\t\t\t\t\tThe file may not load correcly and you may experience crashes.";

// One call of the message box handler. The texts are held as strings of its own, so a record stays
// valid after the handler has returned.
struct Shown {
  HWND parent;
  std::string text, caption;
  UINT type;
};

/// The type and block position of a parameter id in the current layout.
ParamType typeOfId(int id) {
  // Searches all blocks in turn. ids() and params() are parallel, so the index that finds the id
  // also selects its description.
  for (int b = 0; b < FIRE_BLOCK_COUNT; ++b)
    for (int k = 0; k < FireBlockDescs[b]->count(); ++k)
      if (FireBlockDescs[b]->ids()[k] == id) return FireBlockDescs[b]->params()[k]->type();
  // ADD_FAILURE marks the test as failed but does not leave the function, so a type still has to
  // be returned for an unknown id.
  ADD_FAILURE() << "no parameter " << id;
  return TYPE_FLOAT;
}

/// The block types of the current layout of block b.
std::vector<ParamType> currentTypes(int b) {
  // The types come out in block order, which lets a test insert an extra one at a position to
  // rebuild an older layout.
  std::vector<ParamType> types;
  for (int k = 0; k < FireBlockDescs[b]->count(); ++k) types.push_back(FireBlockDescs[b]->params()[k]->type());
  return types;
}

// Reads by position in the block, not by parameter id. The result stays 0 if GetValue leaves v
// alone, and the validity interval is thrown away because the tests compare values only.
float valueAt(IParamBlock* block, int k, TimeValue t = 0) {
  float v = 0;
  Interval valid = FOREVER;
  block->GetValue(k, t, v, valid);
  return v;
}

// Gives the default in the form valueAt returns it. The descriptions keep defaults as floats, so
// for integer and check box parameters the fraction is cut off first: a default of 2.7 would be
// expected as 2. Just the first component is read, so this does not describe a Point3 default in
// full.
float defaultOf(int block, int k) {
  float d[3] = {0, 0, 0};
  const MBParamDesc* p = FireBlockDescs[block]->params()[k];
  d[0] = p->defaultValue()[0];
  return p->type() == TYPE_INT || p->type() == TYPE_BOOL ? float(int(d[0])) : d[0];
}

/// Every parameter of a fire at a few times, exactly.
std::string parameterText(Fire* fire) {
  // Writes one line per parameter, the id followed by its value at four times, so that two fires
  // can be compared as strings and a mismatch shows which id differs. Hexadecimal floats print the
  // exact value; decimal output would round and could hide a small change.
  std::ostringstream out;
  out << std::hexfloat;
  for (int i = 0; i < FIRE_PARAM_COUNT; ++i) {
    const int id = FireParamIds[i];
    out << id << ':';
    // The reload test sets a key at 160, so these times fall at the start, before the key, on it
    // and after it. A controller that came back as a constant would show up.
    for (TimeValue t : {0, 80, 160, 400}) {
      Interval valid = FOREVER;
      // The type picks the getter overload. Anything that is neither an integer, a check box, a
      // point nor a colour is read as a float.
      const ParamType type = typeOfId(id);
      if (type == TYPE_INT || type == TYPE_BOOL) {
        int v = 0;
        fire->GetPBValue(id, t, v, valid);
        out << ' ' << v;
      } else if (type == TYPE_POINT3 || type == TYPE_RGBA) {
        Point3 v;
        fire->GetPBValue(id, t, v, valid);
        out << ' ' << v.x << ',' << v.y << ',' << v.z;
      } else {
        float v = 0;
        fire->GetPBValue(id, t, v, valid);
        out << ' ' << v;
      }
    }
    out << '\n';
  }
  return out.str();
}

// A null entry is written as "null" rather than skipped, so a lost reference gives a different
// text from a list that is merely shorter.
std::string nodeNames(const std::vector<INode*>& nodes) {
  std::string s;
  for (INode* n : nodes) s += (n ? n->GetName() : "null") + " ";
  return s;
}

// Puts the knots of the four palettes on one line each, position and colour at time 0. Because
// knots are written in index order, a changed order counts as a difference too.
std::string paletteText(Fire* fire) {
  std::ostringstream out;
  for (int p = 0; p < 4; ++p) {
    cPal* pal = fire->colorField()->palette(p);
    for (int k = 0; k < pal->knotCount(); ++k) {
      const Color c = pal->getKnotColor(k, 0);
      out << pal->getKnotPosition(k, 0) << ' ' << c.r << ' ' << c.g << ' ' << c.b << ", ";
    }
    out << '\n';
  }
  return out.str();
}

// Collects the message boxes that a load shows instead of opening them, and offers the way from a
// scene to its reloaded copy. Tests build a scene, call reload and then fetch the result with
// loadedFire.
struct FirePersistenceTest : FireFixture {
  void SetUp() override {
    FireFixture::SetUp();
    RegisterGeometryClasses(TheClassDirectory());
    // The handler is global and the lambda captures this fixture, so TearDown has to put the
    // previous one back before the fixture is destroyed.
    previousHandler_ = SetMessageBoxHandler(
        [this](HWND parent, const std::string& text, const std::string& caption, UINT type) {
          shown.push_back({parent, text, caption, type});
          // Answers as if the user had pressed OK, so a load with messages runs on without
          // waiting.
          return IDOK;
        });
  }
  void TearDown() override {
    // Restored before the base class tears down, the reverse of the order in SetUp.
    SetMessageBoxHandler(previousHandler_);
    FireFixture::TearDown();
  }

  /// Saves the current scene and loads the file back; the file's bytes.
  std::vector<uint8_t> reload() {
    // Loading puts the file's scene in place of the current one. What a test needs from the old
    // fire has to be taken before this call, and the new fire fetched afterwards.
    const std::vector<uint8_t> bytes = WriteSceneBytes(ip->GetScene(), {});
    ReadSceneBytes(bytes.data(), bytes.size(), "fire.irs");
    return bytes;
  }
  Fire* loadedFire(int i = 0) {
    // A null result means the effect at this index came back as some other class. The check is
    // EXPECT because ASSERT needs a function without a return value; tests therefore check the
    // pointer again before they use it.
    auto* fire = dynamic_cast<Fire*>(ip->GetAtmospheric(i));
    EXPECT_NE(fire, nullptr);
    return fire;
  }
  LegacyFireWriter* addLegacyFire() {
    // The writer takes the place of a Fire in the scene to be saved. After reload the effect at
    // the same index is expected to be a real Fire. The writer is handed to the scene, and the
    // tests do not delete it.
    auto* writer = new LegacyFireWriter;
    ip->AddAtmosphere(writer);
    return writer;
  }
  /// The messages shown with the text given.
  int shownWith(const char* text) const {
    // Counts exact matches and checks caption, buttons and parent window for those alone. Messages
    // with other texts are passed over, so tests also look at shown.size() to rule them out.
    int n = 0;
    for (const Shown& s : shown) {
      if (s.text != text) continue;
      ++n;
      EXPECT_EQ(s.caption, "Ignirex");
      EXPECT_EQ(s.type, MB_OK);
      EXPECT_EQ(s.parent, GetCOREInterface()->GetMainHWnd());
    }
    return n;
  }

  std::vector<Shown> shown;

 private:
  MessageBoxHandler previousHandler_;
};

// ---- The current version ---------------------------------------------------------------

TEST_F(FirePersistenceTest, CurrentSceneReloadsUnchangedWithoutMessages) {
  Fire* fire = addFire();
  fire->SetInstanceName("Campfire");
  std::string why;
  ASSERT_TRUE(fire->PickNode("emitters", ip->CreateObjectNode(new SphereObject, "Log"), why)) << why;
  // Three gizmos with different names, so that a changed order or a missing one shows in the list
  // text.
  for (const char* name : {"G1", "G2", "G3"}) fire->AppendGizmo(sphereGizmo(10, name));
  ASSERT_TRUE(fire->PickNode("deflectors", ip->CreateObjectNode(new BoxObject, "Rock"), why)) << why;
  fire->SetPBValue(PB_DENSITY, 0, 2.5f);
  fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 123);
  // While animation is on, setting a value at time 160 makes a key. The values set above, with
  // animation off, are constants, so both kinds go through the file.
  SetAnimateOn(true);
  fire->SetPBValue(PB_LENGTH, 160, 70.0f);
  SetAnimateOn(false);
  // Changes one palette from its default; otherwise a load that just built default palettes would
  // pass as well.
  fire->colorField()->palette(2)->insertKnot(0.5f, Color(1, 0, 1), 0);
  // Taken as text before the reload, because the loaded fire is a different object and the old one
  // is no longer the scene's.
  const std::string params = parameterText(fire), palettes = paletteText(fire);
  const std::string lists = nodeNames(fire->PickedNodes("emitters")) + "| " +
                            nodeNames(fire->PickedNodes("gizmos")) + "| " + nodeNames(fire->PickedNodes("deflectors"));

  const std::vector<uint8_t> bytes = reload();
  Fire* loaded = loadedFire();
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(loaded->GetInstanceName(), "Campfire");
  EXPECT_EQ(parameterText(loaded), params);
  EXPECT_EQ(paletteText(loaded), palettes);
  EXPECT_EQ(nodeNames(loaded->PickedNodes("emitters")) + "| " + nodeNames(loaded->PickedNodes("gizmos")) + "| " +
                nodeNames(loaded->PickedNodes("deflectors")),
            lists);
  EXPECT_EQ(loaded->NumGizmos(), 3);
  // One emitter was picked, so one generator is expected after the load.
  EXPECT_EQ(loaded->generators().size(), 1u);
  for (int b = 0; b < FIRE_BLOCK_COUNT; ++b) EXPECT_EQ(loaded->GetBlock(b)->GetVersion(), FIRE_PARAM_VERSION);
  // Nothing was converted, so saving again writes the same file.
  EXPECT_EQ(WriteSceneBytes(ip->GetScene(), {}), bytes);
}

// ---- The oldest format -------------------------------------------------------------------

TEST_F(FirePersistenceTest, OldestFormatMapsPositionsAndFixesTwoValues) {
  // Position 39 becomes the attraction range as its reciprocal: 4 gives 1 / 4... 0.5f is checked
  // against the stored value by the load, with 0 mapped to 1000.
  struct Case {
    float stored39;
    float range;  ///< "Flame attraction range" after the load
  };
  for (const Case c : {Case{4.0f, 0.5f}, Case{0.0f, 1000.0f}, Case{0.25f, 2.0f}}) {
    SCOPED_TRACE(c.stored39);
    ip->NewScene();
    shown.clear();
    // Two fires of the oldest format in one scene: one message for the load.
    for (int f = 0; f < 2; ++f) {
      std::vector<ParamType> types;
      // The parameter id that each position of the oldest block turns into, as the list index:
      // position 10 is id 512, position 27 is id 513 and position 39 is id 520. An entry of -1
      // marks a position with no parameter in the current layout. It must stay in the list, since
      // removing it would shift all later positions.
      constexpr int ids[] = {0,    2,    3,    -1,   -1,   -1,   1041, 257,  519,  260,  512,  514,  515,  256,
                             516,  768,  772,  773,  775,  779,  776,  1028, 1034, 780,  1025, 1024, 517,  513,
                             522,  518,  1029, 774,  1026, 1027, 769,  770,  771,  777,  778,  520,  521,  1040,
                             1036, 1032, 1,    -1,   1286, 258,  259,  1033, 1030, 1031, 1038, 781,  1035, 1037,
                             1039, 4,    1280, 1281, 1282, 1283, 1284, 1285, 1042, 1043, 1044, 1045};
      // The types come from the current layout; positions without a parameter are filled with a
      // float to keep their place.
      for (int id : ids) types.push_back(id < 0 ? TYPE_FLOAT : typeOfId(id));
      IParamBlock* old = makeOldBlock(types, 1, [&](int k) {
        // Values are 10 + k unless a case needs its own, so a value read back tells its position:
        // 54 can only come from position 44.
        return k == 39 ? c.stored39 : k == 27 ? 2.0f : k == 10 ? 0.5f : float(10 + k);
      });
      // "Density" (position 2) was animated.
      auto* density = new Control(1, KeyInterp::Linear);
      // The values rise from 1 at time 0 to 3 at time 320. The plain value at position 2 would be
      // 12, so reading 1 and 3 proves that the controller was taken over.
      const float d0 = 1, d1 = 3;
      density->SetKey(0, &d0);
      density->SetKey(320, &d1);
      old->SetController(2, density);
      addLegacyFire()->setRef(FIRE_REF_LEGACY_BLOCK, old);
    }
    reload();
    // Both fires need converting, yet the message is expected once. The size check below adds that
    // nothing else was shown.
    EXPECT_EQ(shownWith(PREVIOUS_VERSION), 1);
    EXPECT_EQ(shown.size(), 1u);
    for (int f = 0; f < 2; ++f) {
      Fire* fire = loadedFire(f);
      ASSERT_NE(fire, nullptr);
      Interval valid = FOREVER;
      float range = 0, length = 0, step = 0, density0 = 0, density320 = 0;
      int smoothSteps = 0, flames = 0;
      Point3 direction;
      fire->GetPBValue(PB_FLAME_ATTRACTION_RANGE, 0, range, valid);
      fire->GetPBValue(PB_LENGTH, 0, length, valid);
      fire->GetPBValue(PB_STEP_SIZE, 0, step, valid);
      fire->GetPBValue(PB_SMOOTH_STEPS, 0, smoothSteps, valid);   // position 44, an integer
      fire->GetPBValue(PB_NUMBER_OF_FLAMES, 0, flames, valid);    // position 47
      fire->GetPBValue(PB_DIRECTION, 0, direction, valid);        // position 10, a Point3
      fire->GetPBValue(PB_DENSITY, 0, density0, valid);
      fire->GetPBValue(PB_DENSITY, 320, density320, valid);
      EXPECT_FLOAT_EQ(range, c.range);
      // Length was stored as 2 and is multiplied by 15 on conversion, which makes 30. This and the
      // attraction range are the two values the test name speaks of.
      EXPECT_FLOAT_EQ(length, 30.0f);
      EXPECT_FLOAT_EQ(step, 10.0f);
      // 10 + 44, read through the integer getter; the flames below are 10 + 47 in the same way.
      EXPECT_EQ(smoothSteps, 54);
      EXPECT_EQ(flames, 57);
      // The default direction has z = 1, so 0.5 shows that the stored value arrived.
      EXPECT_FLOAT_EQ(direction.z, 0.5f);
      EXPECT_FLOAT_EQ(density0, 1.0f);
      EXPECT_FLOAT_EQ(density320, 3.0f) << "the controller comes along";
      // The slot has to be empty after conversion, with the values now held by the current blocks.
      EXPECT_EQ(fire->GetReference(FIRE_REF_LEGACY_BLOCK), nullptr);
    }
  }
}

// ---- Per-block versions ----------------------------------------------------------------

TEST_F(FirePersistenceTest, OlderBlocksAreCopiedByTheirVersionsRules) {
  // A block's saved value at position k is 1000 * (block + 1) + k + 1.
  auto saved = [](int b, int k) { return float(1000 * (b + 1) + k + 1); };
  // One set of block versions with the values expected after the load. Listed positions are
  // checked one by one; positions in neither list are not checked.
  struct Case {
    const char* what;
    int versions[FIRE_BLOCK_COUNT];
    /// (block, position, expected value) after the load.
    std::vector<std::tuple<int, int, float>> expect;
    /// Positions expected at their defaults.
    std::vector<std::pair<int, int>> defaults;
  };
  // Traced with the formula above: in the version 7 case, block 5 keeps 6007 at position 6 and
  // takes defaults from position 7 on. In the version 10 case, block 1 position 5 gets 3006 from
  // old block 2, not its own 2006, and block 2 position 5 gets 3007 from old position 6. In the
  // version 8 case, Length becomes 3002 * 15 = 45030.
  const Case cases[] = {
      {"version 7 in block 5 copies 7 parameters",
       {13, 13, 13, 13, 13, 7},
       {{5, 0, saved(5, 0)}, {5, 6, saved(5, 6)}, {0, 6, saved(0, 6)}},
       {{5, 7}, {5, 8}, {5, 9}, {5, 10}}},
      {"version 10 moves Flammability and closes the gap",
       {10, 10, 10, 10, 10, 10},
       {{1, 5, saved(2, 5)},
        {1, 4, saved(1, 4)},
        {2, 1, saved(2, 1)},
        {2, 4, saved(2, 4)},
        {2, 5, saved(2, 6)},
        {2, 9, saved(2, 10)},
        {2, 10, 0.0f},
        {0, 6, saved(0, 6)}},
       {}},
      {"version 8 takes 5 appearance values and multiplies Length",
       {8, 8, 8, 8, 8, 8},
       {{0, 4, saved(0, 4)}, {0, 5, 1.0f}, {0, 6, 0.0f}, {2, 1, saved(2, 1) * 15}, {5, 10, saved(5, 10)}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with an empty scene, so that index 0 is the fire of this case.
    ip->NewScene();
    shown.clear();
    LegacyFireWriter* writer = addLegacyFire();
    for (int b = 0; b < FIRE_BLOCK_COUNT; ++b) {
      std::vector<ParamType> types = currentTypes(b);
      // Before version 11 block 2 held "Flammability" at position 5.
      if (b == 2 && c.versions[b] < 11) types.insert(types.begin() + 5, TYPE_FLOAT);
      // Block b sits at the reference FIRE_REF_FIRST_BLOCK + b, the same slot in old and current
      // files, with a version of its own.
      writer->setRef(FIRE_REF_FIRST_BLOCK + b, makeOldBlock(types, c.versions[b], [&](int k) { return saved(b, k); }));
    }
    reload();
    Fire* fire = loadedFire();
    ASSERT_NE(fire, nullptr);
    // Unlike the oldest single block, older per-block versions are converted without a message.
    EXPECT_TRUE(shown.empty());
    for (int b = 0; b < FIRE_BLOCK_COUNT; ++b) {
      // Every block ends with the current version and parameter count, including block 2, which
      // was saved with one parameter more.
      EXPECT_EQ(fire->GetBlock(b)->GetVersion(), FIRE_PARAM_VERSION);
      EXPECT_EQ(fire->GetBlock(b)->NumParams(), FireBlockDescs[b]->count());
    }
    for (const auto& [b, k, v] : c.expect) EXPECT_FLOAT_EQ(valueAt(fire->GetBlock(b), k), v) << b << "/" << k;
    for (const auto& [b, k] : c.defaults) EXPECT_FLOAT_EQ(valueAt(fire->GetBlock(b), k), defaultOf(b, k)) << b << "/" << k;
  }
}

// Two blocks of a newer version must not lead to two messages. Their contents are still copied by
// position, controllers included.
TEST_F(FirePersistenceTest, TwoNewerBlocksShowTheMessageOnceAndAreCopied) {
  LegacyFireWriter* writer = addLegacyFire();
  for (int b = 0; b < FIRE_BLOCK_COUNT; ++b) {
    // Blocks 3 and 4 are the newer ones; the other four carry 13.
    const int version = b == 3 || b == 4 ? 14 : 13;
    IParamBlock* block = makeOldBlock(currentTypes(b), version, [&](int k) { return float(100 * b + k); });
    if (b == 3) {
      // The plain value at this position would be 300, so the 8 expected at time 160 can only come
      // from the key.
      auto* c = new Control(1, KeyInterp::Linear);
      const float v0 = 4, v1 = 8;
      c->SetKey(0, &v0);
      c->SetKey(160, &v1);
      block->SetController(0, c);
    }
    writer->setRef(FIRE_REF_FIRST_BLOCK + b, block);
  }
  reload();
  EXPECT_EQ(shownWith(NEWER_VERSION), 1);
  EXPECT_EQ(shown.size(), 1u);
  Fire* fire = loadedFire();
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->GetBlock(4)->GetVersion(), FIRE_PARAM_VERSION);
  // 100 * 4 + 21, the last of the 22 parameters of block 4, so the copy reaches the end of the
  // block.
  EXPECT_FLOAT_EQ(valueAt(fire->GetBlock(4), 21), 421.0f);
  EXPECT_FLOAT_EQ(valueAt(fire->GetBlock(3), 0, 160), 8.0f) << "the controller comes along";
  EXPECT_FLOAT_EQ(valueAt(fire->GetBlock(1), 2), 102.0f);
}

TEST_F(FirePersistenceTest, CurrentBlocksWithoutALayoutTableStayAsTheyAre) {
  LegacyFireWriter* writer = addLegacyFire();
  for (int b = 0; b < FIRE_BLOCK_COUNT; ++b)
    writer->setRef(FIRE_REF_FIRST_BLOCK + b, makeOldBlock(currentTypes(b), 13, [&](int k) { return float(10 * b + k); }));
  reload();
  EXPECT_TRUE(shown.empty());
  // 10 * 2 + 1 = 21, the value saved at position 1 of block 2.
  EXPECT_FLOAT_EQ(valueAt(loadedFire()->GetBlock(2), 1), 21.0f);
  // The loaded block itself: a copy made from the descriptions would not
  // let "Number of flames" take a controller.
  EXPECT_TRUE(loadedFire()->GetBlock(1)->IsAnimatable(2));
}

TEST_F(FirePersistenceTest, LayoutTableOfAnotherKindLeavesTheBlocksUnconverted) {
  LegacyFireWriter* writer = addLegacyFire();
  std::vector<ParamType> types = currentTypes(2);
  // Twelve parameters instead of eleven, the layout of block 2 before version 11. Normally such a
  // block would be converted.
  types.insert(types.begin() + 5, TYPE_FLOAT);
  writer->setRef(FIRE_REF_FIRST_BLOCK + 2, makeOldBlock(types, 10, [](int k) { return float(k); }));
  // Adds a layout chunk that holds just the number 2. The load then reports one assertion and
  // leaves the blocks as they were read.
  writer->setExtraChunks([](ISave* isave) {
    isave->BeginChunk(MB_LAYOUT_CHUNK);
    isave->WriteValue(int32_t(2));
    isave->EndChunk();
  });
  // The assertion is expected here, so it is silenced and counted instead. Quiet mode is switched
  // off again right after the load, so that later assertions are heard.
  SetAssertionsQuiet(true);
  const int assertions = AssertionCount();
  reload();
  SetAssertionsQuiet(false);
  EXPECT_EQ(AssertionCount(), assertions + 1);
  EXPECT_TRUE(shown.empty());
  // Still the saved 12 parameters and version 10, which shows that no conversion took place.
  EXPECT_EQ(loadedFire()->GetBlock(2)->NumParams(), 12);
  EXPECT_EQ(loadedFire()->GetBlock(2)->GetVersion(), 10);
}

// ---- Legacy chunks -------------------------------------------------------------------------

TEST_F(FirePersistenceTest, InlinePalettesFillTheirColorFieldPalettes) {
  LegacyFireWriter* writer = addLegacyFire();
  // Chunk c holds a palette of c + 1 knots, the first coloured c / 10.
  for (uint16_t chunk = 1; chunk <= 4; ++chunk) {
    // Chunk 3, for example, gets four knots at 0, 1/3, 2/3 and 1, with red at 0.3. Both the knot
    // count and the colour therefore tell which chunk a palette came from.
    std::vector<LegacyFireWriter::InlineKnot> knots;
    for (int k = 0; k <= chunk; ++k) knots.push_back({float(k) / chunk, chunk / 10.0f, 0, 1});
    writer->addPalette(chunk, knots);
  }
  reload();
  Fire* fire = loadedFire();
  ASSERT_NE(fire, nullptr);
  ASSERT_NE(fire->colorField(), nullptr);
  // The cast brings both pointers to the same base type before they are compared.
  EXPECT_EQ(fire->GetReference(FIRE_REF_COLOR_FIELD), static_cast<ReferenceTarget*>(fire->colorField()));
  // The chunks fill the palettes in swapped pairs: palette 0 comes from chunk 2 and palette 1 from
  // chunk 1, then palette 2 from chunk 4 and palette 3 from chunk 3. Palette 2 thus has five knots
  // and red 0.4.
  const int chunkOfPalette[4] = {2, 1, 4, 3};
  for (int p = 0; p < 4; ++p) {
    cPal* pal = fire->colorField()->palette(p);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->knotCount(), chunkOfPalette[p] + 1) << p;
    EXPECT_FLOAT_EQ(pal->getKnotColor(0, 0).r, chunkOfPalette[p] / 10.0f) << p;
    EXPECT_FLOAT_EQ(pal->getKnotPosition(pal->knotCount() - 1, 0), 1.0f) << p;
  }
}

TEST_F(FirePersistenceTest, GizmoCountChunkTakesTheRestoredGizmos) {
  LegacyFireWriter* writer = addLegacyFire();
  writer->setGizmoCount(3);
  // Gizmos follow the fixed slots, one reference each. Their names carry the index, so the loop at
  // the end checks the order as well as the number.
  for (int k = 0; k < 3; ++k) writer->setRef(FIRE_FIXED_SLOTS + k, sphereGizmo(5, ("G" + std::to_string(k)).c_str()));
  reload();
  Fire* fire = loadedFire();
  ASSERT_NE(fire, nullptr);
  ASSERT_EQ(fire->NumGizmos(), 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(fire->GetGizmo(k)->GetName(), "G" + std::to_string(k));
}

TEST_F(FirePersistenceTest, ReferencesThatAreNotNodesPickNothing) {
  // A damaged file may put any object where a node belongs: in the reserved
  // slots, the slots after them and the list.
  for (int slot : {int(FIRE_REF_EMITTER_RESERVED), int(FIRE_REF_GIZMO_RESERVED), 12, int(FIRE_FIXED_SLOTS)}) {
    SCOPED_TRACE(slot);
    ip->NewScene();
    LegacyFireWriter* writer = addLegacyFire();
    // A parameter block serves as the object that is no node.
    writer->setRef(slot, makeOldBlock({TYPE_FLOAT}, 1, [](int) { return 1.0f; }));
    if (slot >= FIRE_FIXED_SLOTS) writer->setGizmoCount(1);  // what lets the list grow in this layout
    reload();
    Fire* fire = loadedFire();
    ASSERT_NE(fire, nullptr);
    for (const char* role : {"emitters", "gizmos", "deflectors"}) EXPECT_TRUE(fire->PickedNodes(role).empty()) << role;
    // Holds for the list slot too, although its file declares a count of 1.
    EXPECT_EQ(fire->NumGizmos(), 0);
  }
}

// Each case writes a chunk that cannot be read properly. The load has to throw with the id of the
// chunk concerned and leave the open scene in place.
TEST_F(FirePersistenceTest, DamagedFireDataFailsTheLoad) {
  struct Case {
    const char* what;
    std::function<void(ISave*)> chunks;
    uint16_t chunk;  ///< the chunk the message names
  };
  // Writes a reference list: the count, then two numbers per entry, the second being the size of
  // its data. Only the last entry gets dataSize, so refList(16, 4) is plain up to its sixteenth
  // entry, while refList(3, 0) has sound entries but too few.
  auto refList = [](int32_t count, int32_t dataSize) {
    return [=](ISave* isave) {
      isave->BeginChunk(FIRE_REFLIST_CHUNK);
      isave->WriteValue(count);
      for (int32_t i = 0; i < count; ++i) {
        isave->WriteValue(int32_t(-1));
        isave->WriteValue(i == count - 1 ? dataSize : 0);
      }
      isave->EndChunk();
    };
  };
  const Case cases[] = {
      {"a reference entry with data", refList(16, 4), FIRE_REFLIST_CHUNK},
      {"a reference list shorter than the fixed slots", refList(3, 0), 0x5313},
      {"a negative gizmo count",
       [](ISave* isave) {
         isave->BeginChunk(5);
         isave->WriteValue(int32_t(-2));
         isave->EndChunk();
       },
       5},
      {"a cut inline palette",
       [](ISave* isave) {
         // The count promises three knots, but a single float follows, so the data ends within the
         // first knot.
         isave->BeginChunk(2);
         isave->WriteValue(int32_t(3));
         isave->WriteValue(0.5f);
         isave->EndChunk();
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ip->NewScene();
    addLegacyFire()->setExtraChunks(c.chunks);
    const std::vector<uint8_t> bytes = WriteSceneBytes(ip->GetScene(), {});
    // Kept to compare addresses: after a failed load the scene must be the same object, not an
    // equal one.
    Scene* previous = &ip->GetScene();
    try {
      ReadSceneBytes(bytes.data(), bytes.size(), "fire.irs");
      // Reached only if the load did not throw.
      ADD_FAILURE() << "loaded";
    } catch (const SceneFileError& e) {
      EXPECT_EQ(e.chunkId(), c.chunk) << e.what();
    }
    EXPECT_EQ(&ip->GetScene(), previous);
    // The writer added for this case is still the scene's one effect.
    EXPECT_EQ(ip->NumAtmospheric(), 1);
  }
}

}  // namespace
