// Described parameter blocks: values by id over version-1 positions, tables
// of references, the automatic rollouts, and a round trip through a stream.
#include <gtest/gtest.h>

#include "host/atmospheric.h"
#include "host/class_directory.h"
#include "host/iparamb2.h"
#include "host/parammap.h"
#include "host/stream.h"

namespace {

// Describes one parameter. A single number fills all three default channels, everything but a
// reference table is animatable, and a range counts only when high exceeds low, so leaving both at
// 0 means no range.
ParamDef Def(ParamID id, const char* name, int type, float def, ParamControl control = ParamControl::None,
             std::vector<int> ids = {}, float low = 0, float high = 0) {
  ParamDef d;
  d.id = id;
  d.internalName = name;
  d.type = type;
  d.animatable = type != TYPE_REFTARG_TAB;
  d.defaultValue[0] = d.defaultValue[1] = d.defaultValue[2] = def;
  d.control = control;
  d.ctrlIds = std::move(ids);
  d.hasRange = high > low;
  d.low = low;
  d.high = high;
  return d;
}

class Owner;
// Describes a class that owns one block. Create is defined further down because Owner is still
// incomplete here.
class OwnerDesc : public ClassDesc2 {
 public:
  // Members are constructed before this body runs, so the address registered is that of a finished
  // description.
  OwnerDesc() { AddParamBlockDesc(&block); }
  int IsPublic() override { return 0; }
  Animatable* Create(bool) override;
  const char* ClassName() override { return "block owner"; }
  SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
  Class_ID ClassID() override { return Class_ID(0x7E57, 0xB10C); }
  const char* Category() override { return "Tests"; }

  // A table sits between the value parameters: positions skip it.
  ParamBlockDesc2 block{7, "test block", 0, this, 0, 900, 0, {
      Def(4, "amount", TYPE_FLOAT, 2.5f, ParamControl::Spinner, {10, 11}, 0, 10),
      Def(9, "effects", TYPE_REFTARG_TAB, 0),
      Def(2, "count", TYPE_INT, 3),
      Def(5, "tint", TYPE_RGBA, 0.5f, ParamControl::ColorSwatch, {12}),
      Def(6, "others", TYPE_REFTARG_TAB, 0),
  }};
};
OwnerDesc ownerDesc;

class Owner : public ReferenceTarget {
 public:
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int) override { return block; }
  // Anything that is not a described block, null included, leaves the pointer null.
  void SetReference(int, RefTargetHandle t) override { block = dynamic_cast<IParamBlock2*>(t); }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage m) override {
    if (m == REFMSG_CHANGE) ++changes;
    return REF_SUCCEED;
  }
  IParamBlock2* block = nullptr;
  int changes = 0;
};
Animatable* OwnerDesc::Create(bool) { return new Owner; }

struct Effect : Atmospheric {};

// Gives each test a fresh owner with its block already made from the description. The descriptor
// is a global that outlives the owners, and it enters the class directory before any block is made
// or loaded.
struct ParamBlock2Test : ::testing::Test {
  void SetUp() override {
    TheClassDirectory().Add(&ownerDesc, "tests");
    owner = new Owner;
    ownerDesc.MakeAutoParamBlocks(owner);
  }
  void TearDown() override { owner->DeleteMe(); }
  Owner* owner = nullptr;
};

TEST_F(ParamBlock2Test, ValuesByIdSitAtTheirVersionOnePositions) {
  IParamBlock2* b = owner->block;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->NumParams(), 3);  // the two tables take no position
  Interval v = FOREVER;
  EXPECT_FLOAT_EQ(b->GetFloat(4, 0, v), 2.5f);
  EXPECT_EQ(b->GetInt(2, 0, v), 3);
  EXPECT_EQ(b->GetColor(5, 0, v), Color(0.5f, 0.5f, 0.5f));
  // Positions 0, 1 and 2 belong to ids 4, 2 and 5, in the order they are described, so position 1
  // is "count".
  EXPECT_EQ(b->GetInternalName(1), "count");
  EXPECT_EQ(b->GetLocalName(2), "tint");  // no string table: the internal name
  // Written by id 2 and read back by position 1: both reach the same value.
  EXPECT_TRUE(b->SetValueByID(2, 0, 8));
  int i = 0;
  b->GetValue(1, 0, i, v);
  EXPECT_EQ(i, 8);
  // A wrong id or type reads zero and sets nothing.
  EXPECT_EQ(b->GetInt(4, 0, v), 0);
  EXPECT_FALSE(b->SetValueByID(9, 0, 1.0f));
  EXPECT_FALSE(b->SetValueByID(77, 0, 1.0f));
}

TEST_F(ParamBlock2Test, TablesHoldReferencesThatClearWhenTheTargetGoes) {
  IParamBlock2* b = owner->block;
  auto* kept = new Effect;
  // Without the lock, removing the last reference could delete the object while the test still
  // uses it.
  kept->SetLocked(true);  // the test owns it beyond its references
  auto* a = new Effect;
  auto* c = new Effect;
  c->SetLocked(true);
  EXPECT_TRUE(b->Append(9, a));
  EXPECT_TRUE(b->Append(6, c));
  EXPECT_TRUE(b->Append(9, kept));
  EXPECT_FALSE(b->Append(4, a));  // not a table
  ASSERT_EQ(b->Count(9), 2);
  EXPECT_EQ(b->GetReferenceTarget(9, 0), a);
  EXPECT_EQ(b->GetReferenceTarget(9, 1), kept);
  EXPECT_EQ(b->GetReferenceTarget(6, 0), c);
  // The three value parameters take a reference each, then come the table entries: two in table 9
  // and one in table 6.
  EXPECT_EQ(b->NumRefs(), 3 + 3);
  a->DeleteMe();
  // The entry stays and turns null, so the one behind it keeps its index.
  EXPECT_EQ(b->Count(9), 2);
  EXPECT_EQ(b->GetReferenceTarget(9, 0), nullptr);
  b->Delete(9, 0, 5);  // more than there are: up to the end
  EXPECT_EQ(b->Count(9), 0);
  EXPECT_EQ(b->GetReferenceTarget(6, 0), c);
  EXPECT_TRUE(kept->Dependents().empty());
  kept->SetLocked(false);
  kept->DeleteMe();
  // The entry goes while the object is still locked, which keeps it alive for the explicit
  // deletion below.
  b->Delete(6, 0, 1);
  c->SetLocked(false);
  c->DeleteMe();
}

TEST_F(ParamBlock2Test, AutomaticRolloutBindsTheDescribedControls) {
  ownerDesc.BeginEditParams(owner);
  ASSERT_EQ(ownerDesc.Rollouts().size(), 1u);
  IParamMap* map = ownerDesc.Rollouts()[0];
  EXPECT_EQ(map->TemplateId(), 900);
  // One binding for the spinner and one for the swatch; "count" and the tables describe no
  // control.
  EXPECT_EQ(map->NumBindings(), 2);
  // The spinner keeps the described range.
  EXPECT_TRUE(map->SetSpinnerValue(10, 50.0f, 0));
  Interval v = FOREVER;
  // The described range ends at 10, so the 50 sent to the spinner is stored as 10.
  EXPECT_FLOAT_EQ(owner->block->GetFloat(4, 0, v), 10.0f);
  EXPECT_TRUE(map->SetSwatchColor(12, Color(0.1f, 0.2f, 0.3f), 0));
  EXPECT_EQ(owner->block->GetColor(5, 0, v), Color(0.1f, 0.2f, 0.3f));
  ownerDesc.EndEditParams();
  EXPECT_TRUE(ownerDesc.Rollouts().empty());
}

TEST_F(ParamBlock2Test, SavedBlockLoadsItsDescriptionValuesAndTableSizes) {
  IParamBlock2* b = owner->block;
  b->SetValueByID(4, 0, 7.0f);
  // Null entries count towards a table's size, which lets the test check saved sizes without any
  // targets.
  b->Append(6, nullptr);
  b->Append(6, nullptr);
  ISave save;
  ASSERT_EQ(b->Save(&save), IO_OK);
  // Starts without a description, so the one found after loading must come from what the stream
  // names.
  IParamBlock2 loaded(nullptr);
  ILoad load(save.Bytes());
  ASSERT_EQ(loaded.Load(&load), IO_OK);
  ASSERT_EQ(loaded.GetDesc(), &ownerDesc.block);
  Interval v = FOREVER;
  EXPECT_FLOAT_EQ(loaded.GetFloat(4, 0, v), 7.0f);
  EXPECT_EQ(loaded.Count(6), 2);
  EXPECT_EQ(loaded.Count(9), 0);
  // Three values plus the two null entries of table 6.
  EXPECT_EQ(loaded.NumRefs(), 5);

  // A stream naming a block the owner does not describe is refused.
  std::vector<uint8_t> bytes = save.Bytes();
  // A header of 6 bytes and three words of 4 put the id at byte 18. OwnerDesc describes block 7
  // and no block 99.
  bytes[6 + 12] = 99;  // the block id, after the chunk header and three words
  IParamBlock2 wrong(nullptr);
  ILoad bad(bytes);
  EXPECT_NE(wrong.Load(&bad), IO_OK);
}

}  // namespace
