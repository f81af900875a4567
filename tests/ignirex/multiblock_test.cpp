#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "BlockOwner.h"
#include "host/diag.h"
#include "host/stream.h"

namespace {
// An old layout: "Speed" (10) and "Count" (11) in block 0, "Size" (20) in block 1.
MBParamDesc oldSpeed(10, "Speed", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1, 2, 0, 100, 1, 3.0f);
MBParamDesc oldCount(11, "Count", TYPE_INT, false, EDITTYPE_INT, 3, 4, 0, 100, 1, 40.0f);
MBParamDesc oldSize(20, "Size", TYPE_FLOAT, true, EDITTYPE_FLOAT, 5, 6, 0, 100, 1, 1.0f);
MBParamDesc* const oldBlock0Params[] = {&oldSpeed, &oldCount};
MBParamDesc* const oldBlock1Params[] = {&oldSize};
MBBlockDesc oldBlock0("First", oldBlock0Params, 2, 0);
MBBlockDesc oldBlock1("Second", oldBlock1Params, 1, 1);
MBBlockDesc* const oldLayout[] = {&oldBlock0, &oldBlock1};

// The current layout: "Speed" moved to block 1, "Fraction" (21) is new, and
// its integer default of 0.9 truncates to 0.
MBParamDesc newCount(11, "Count", TYPE_INT, false, EDITTYPE_INT, 3, 4, 0, 100, 1, 40.0f);
MBParamDesc newSize(20, "Size", TYPE_FLOAT, true, EDITTYPE_FLOAT, 5, 6, 0, 100, 1, 1.0f);
MBParamDesc newSpeed(10, "Speed", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1, 2, 0, 100, 1, 3.0f);
MBParamDesc newFraction(21, "Fraction", TYPE_INT, false, EDITTYPE_INT, 7, 8, 0, 100, 1, 0.9f);
MBParamDesc* const newBlock0Params[] = {&newCount};
MBParamDesc* const newBlock1Params[] = {&newSize, &newSpeed, &newFraction};
MBBlockDesc newBlock0("First", newBlock0Params, 1, 0);
MBBlockDesc newBlock1("Second", newBlock1Params, 3, 1);
MBBlockDesc* const newLayout[] = {&newBlock0, &newBlock1};

float getFloat(MultiBlock& mb, int id, TimeValue t = 0) {
  float v = -1;
  Interval valid = FOREVER;
  mb.GetPBValue(id, t, v, valid);
  return v;
}
int getInt(MultiBlock& mb, int id) {
  int v = -1;
  Interval valid = FOREVER;
  mb.GetPBValue(id, 0, v, valid);
  return v;
}

// An owner saved with the old layout at version 3, its speed animated.
struct OldScene {
  OldScene() {
    owner = new BlockOwner(oldLayout, 2, 3, 2);
    owner->ResetParamsToDefaults();
    owner->SetPBValue(11, 0, 7);
    owner->SetPBValue(20, 0, 2.5f);
    SetAnimateOn(true);
    owner->SetPBValue(10, 0, 1.0f);
    owner->SetPBValue(10, 480, 9.0f);
    SetAnimateOn(false);
    owner->saveLayout(&save);
  }
  ~OldScene() { owner->DeleteMe(); }
  BlockOwner* owner;
  ISave save;
};

// Loads an old scene into an owner with the new layout: the host restores the
// saved blocks at their reference indices, then the owner reads its chunks.
void loadInto(BlockOwner* current, OldScene& old) {
  for (int b = 0; b < 2; ++b) {
    IParamBlock* saved = old.owner->GetBlock(b);
    saved->SetLocked(true);  // stays alive for the old owner too
    current->ReplaceReference(b, saved, true);
  }
  ILoad load(old.save.Bytes());
  ASSERT_EQ(current->loadLayout(&load), IO_OK);
  EXPECT_TRUE(current->layoutLoaded());
  load.RunPostLoadCallbacks();
}
}  // namespace

TEST(MultiBlock, GettersOfShortBlocksZeroTheOutput) {
  // A block loaded from an older scene can be shorter than the description.
  auto* owner = new BlockOwner(newLayout, 2, 4, 2);
  const ParamBlockDescID one[] = {{TYPE_FLOAT, nullptr, true, 0}};
  owner->ReplaceReference(1, CreateParameterBlock(one, 1, 4));
  float f = 5;
  Interval valid = FOREVER;
  EXPECT_EQ(owner->GetPBValue(10, 0, f, valid), 0);  // position 1 of a one-entry block
  EXPECT_EQ(f, 0);
  EXPECT_EQ(owner->SetPBValue(10, 0, 1.0f), 0);
  owner->DeleteMe();
}

TEST(MultiBlock, DefaultsTruncateIntegers) {
  auto* owner = new BlockOwner(newLayout, 2, 4, 2);
  owner->ResetParamsToDefaults();
  EXPECT_EQ(getInt(*owner, 11), 40);
  EXPECT_EQ(getInt(*owner, 21), 0);
  float d[3] = {-1, -1, -1};
  EXPECT_EQ(owner->getDefault(21, d), TYPE_INT);
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_EQ(owner->getDefault(99, d), -1);
  owner->DeleteMe();
}

TEST(MultiBlock, LastChangedIdMapsThePosition) {
  auto* owner = new BlockOwner(newLayout, 2, 4, 2);
  owner->SetPBValue(10, 0, 2.0f);
  EXPECT_EQ(owner->lastChangedId(owner->GetBlock(1)), 10);
  owner->SetPBValue(21, 0, 3);
  EXPECT_EQ(owner->lastChangedId(owner->GetBlock(1)), 21);
  int before = AssertionCount();
  SetAssertionsQuiet(true);
  EXPECT_EQ(owner->indexOfBlock(nullptr), -1);
  SetAssertionsQuiet(false);
  EXPECT_EQ(AssertionCount(), before + 1) << "a null block pointer is reported";
  owner->DeleteMe();
}

TEST(MultiBlock, LayoutTableRoundTrip) {
  OldScene old;
  auto* reader = new BlockOwner(oldLayout, 2, 3, 2);
  ILoad load(old.save.Bytes());
  ASSERT_EQ(reader->loadLayout(&load), IO_OK);
  EXPECT_EQ(reader->loadedVersion(), 3);
  ASSERT_EQ(reader->loadedCount(), 3);
  // Block after block; within a block from the last position to the first.
  const LayoutEntry* t = reader->layoutTable();
  EXPECT_EQ(t[0].id, 11);
  EXPECT_EQ(t[0].index, 1);
  EXPECT_EQ(t[0].block, 0);
  EXPECT_EQ(t[1].id, 10);
  EXPECT_EQ(t[1].index, 0);
  EXPECT_EQ(t[2].id, 20);
  EXPECT_EQ(t[2].block, 1);
  EXPECT_EQ(reader->refs.size(), 2);
  reader->DeleteMe();
}

TEST(MultiBlock, OlderLayoutConvertsByIdAndKeepsAnimation) {
  OldScene old;
  auto* current = new BlockOwner(newLayout, 2, 4, 2);
  loadInto(current, old);
  EXPECT_EQ(current->GetBlock(0)->NumParams(), 1);
  EXPECT_EQ(current->GetBlock(1)->NumParams(), 3);
  EXPECT_EQ(current->GetBlock(1)->GetVersion(), 4);
  EXPECT_EQ(getInt(*current, 11), 7);
  EXPECT_EQ(getFloat(*current, 20), 2.5f);
  EXPECT_EQ(getFloat(*current, 10, 0), 1.0f);
  EXPECT_EQ(getFloat(*current, 10, 480), 9.0f) << "the moved parameter keeps its keys";
  EXPECT_EQ(getInt(*current, 21), 0) << "an id the old layout lacks gets its default";
  EXPECT_EQ(current->layoutTable(), nullptr) << "the table is freed after conversion";
  current->DeleteMe();
}

TEST(MultiBlock, CurrentVersionBlocksAreNotConverted) {
  OldScene old;
  auto* current = new BlockOwner(oldLayout, 2, 3, 2);  // same version as the scene
  IParamBlock* saved = old.owner->GetBlock(1);
  loadInto(current, old);
  EXPECT_EQ(current->GetBlock(1), saved) << "a layout table was read, but nothing converts";
  current->DeleteMe();
}

TEST(MultiBlock, LayoutOfUnknownKindLeavesNoTable) {
  ISave save;
  save.BeginChunk(MB_LAYOUT_CHUNK);
  save.WriteValue(int32_t(2));
  save.EndChunk();
  auto* owner = new BlockOwner(newLayout, 2, 4, 2);
  IParamBlock* before = owner->GetBlock(0);
  ILoad load(save.Bytes());
  SetAssertionsQuiet(true);
  EXPECT_EQ(owner->loadLayout(&load), IO_OK);
  SetAssertionsQuiet(false);
  EXPECT_TRUE(owner->layoutLoaded());
  EXPECT_EQ(owner->layoutTable(), nullptr);
  load.RunPostLoadCallbacks();
  EXPECT_EQ(owner->GetBlock(0), before);
  owner->DeleteMe();
}

// Damaged layout and reference-list chunks yield the I/O error, never a crash.
TEST(MultiBlock, DamagedChunksFailTheLoad) {
  struct Case {
    const char* what;
    std::vector<int32_t> layout;  // payload of the layout chunk, empty for none
    std::vector<int32_t> refList;  // payload of the reference list chunk, empty for none
  };
  const Case cases[] = {
      {"table shorter than its count", {1, 20, 4, 5}, {}},
      {"negative count", {1, 20, 4, -1}, {}},
      {"missing count", {1, 20}, {}},
      {"reference list with a data size", {}, {1, 3, 8}},
      {"reference list shorter than its count", {}, {4, 1, 0}},
      {"reference list without a count", {}, {}},
  };
  for (const Case& c : cases) {
    ISave save;
    if (!c.layout.empty()) {
      save.BeginChunk(MB_LAYOUT_CHUNK);
      for (int32_t w : c.layout) save.WriteValue(w);
      save.EndChunk();
    }
    if (c.layout.empty()) {
      save.BeginChunk(0x9193);
      for (int32_t w : c.refList) save.WriteValue(w);
      save.EndChunk();
    }
    auto* owner = new BlockOwner(newLayout, 2, 4, 2);
    ILoad load(save.Bytes());
    EXPECT_EQ(owner->loadLayout(&load), IO_ERROR) << c.what;
    owner->DeleteMe();
  }
}

// IntegrateFloat sums one value per frame, weighting the last partial frame.
TEST(MultiBlock, IntegrateFloat) {
  auto* owner = new BlockOwner(newLayout, 2, 4, 2);
  owner->SetPBValue(10, 0, 2.0f);
  const int f = GetTicksPerFrame();
  struct Case {
    TimeValue T, S;
    float initial, expected;
  };
  const Case cases[] = {
      {100, 100, 7, 7},            // S = T: the initial value
      {3 * f, 0, 1, 1 + 3 * 2},    // three whole frames of a constant 2
      {0, 3 * f, 0, -3 * 2},       // backwards
      {f / 2, 0, 0, 2 * 0.5f},     // half a frame
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(owner->IntegrateFloat(c.T, c.S, c.initial, 10), c.expected)
        << c.T << " from " << c.S;
  // A ramp: the last partial frame takes the value at the first sample beyond T.
  SetAnimateOn(true);
  owner->SetPBValue(10, 0, 0.0f);
  owner->SetPBValue(10, 10 * f, 10.0f);
  SetAnimateOn(false);
  owner->GetBlock(1)->GetController(1)->SetInterpolation(KeyInterp::Linear);
  // Samples at 0 and f (values 0 and 1); T = 1.5f stops at t = 2f (value 2).
  EXPECT_FLOAT_EQ(owner->IntegrateFloat(3 * f / 2, 0, 0, 10), 0 + 1 - 0.5f * 2);
  owner->DeleteMe();
}

// The series gives each time's integral bit for bit, from either side of S
// and across it, whatever the times' spacing; times that do not fall are
// integrated one by one.
TEST(MultiBlock, IntegrateFloatSeriesMatchesEachIntegral) {
  auto* owner = new BlockOwner(newLayout, 2, 4, 2);
  const int f = GetTicksPerFrame();
  SetAnimateOn(true);
  owner->SetPBValue(10, -50 * f, 0.37f);
  owner->SetPBValue(10, 0, -1.3f);
  owner->SetPBValue(10, 40 * f, 2.9f);
  SetAnimateOn(false);
  struct Case {
    TimeValue first, spacing, S;
    float initial;
    int count;
  };
  const Case cases[] = {
      {60 * f, -f, 0, 0, 130},            // whole frames, across S
      {60 * f + 7, -f, -3 * f + 1, 13.5f, 130},
      {10 * f, -37, 0, 0.1f, 200},        // less than a frame apart
      {-5 * f, -3 * f, 0, 2, 40},         // all below S
      {90 * f, -f / 2, -32000, 300, 40},  // all above S
      {20 * f, 0, 20 * f, 7, 3},          // equal times, equal to S
      {-100 * f, 5 * f, 0, 1, 30},        // rising: one by one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("first " + std::to_string(c.first) + " spacing " + std::to_string(c.spacing));
    std::vector<TimeValue> T;
    for (int i = 0; i < c.count; ++i) T.push_back(c.first + i * c.spacing);
    std::vector<float> got(T.size(), -12345.0f);
    std::vector<int> calls(T.size(), 0);
    owner->IntegrateFloatSeries(T.data(), int64_t(T.size()), c.S, c.initial, 10, [&](int64_t i, float v) {
      got[size_t(i)] = v;
      ++calls[size_t(i)];
    });
    for (size_t i = 0; i < T.size(); ++i) {
      EXPECT_EQ(calls[i], 1) << T[i];
      EXPECT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(owner->IntegrateFloat(T[i], c.S, c.initial, 10)))
          << T[i];
    }
  }
  owner->DeleteMe();
}
