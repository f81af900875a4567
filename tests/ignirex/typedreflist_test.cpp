/*
 * Checks a list of references whose entries each hold a target and an integer type, mostly through
 * an owner that forwards its reference calls to the list. An emptied entry stores -2 - type, so
 * the type outlives the target and comes back when a target is set again. Entries never shift when
 * one is emptied, which keeps the owner's reference indices stable. Saving carries the types
 * without the targets.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/TypedRefList.h"

namespace {
class Target : public ReferenceTarget {};

// An owner whose references are its list, as the module's classes keep them.
class Owner : public ReferenceTarget {
 public:
  // Three fixed slots, so the first added entry gets index 3. 0x9193 is the id of the chunk the
  // list is saved in.
  Owner() { list.setup(3, 0x9193, this); }
  int NumRefs() override { return list.size(); }
  RefTargetHandle GetReference(int i) override { return list.target(i); }
  void SetReference(int i, RefTargetHandle t) override {
    // The stored value may be the emptied form, such as -7 for type 5; it is handed on as it is
    // and the list restores the 5. Only a slot that has no type gets 7.
    int stored = list.get(i);
    list.set(i, t, stored == REF_TYPE_FREE ? 7 : stored);
  }
  TypedRefList list;
};

struct TypedRefListTest : ::testing::Test {
  void SetUp() override {
    owner = new Owner;
    for (auto*& t : targets) {
      t = new Target;
      // The targets must outlive dropped references and the owner itself, as TearDown still calls
      // DeleteMe on them.
      t->SetLocked(true);
    }
  }
  void TearDown() override {
    owner->DeleteMe();
    for (auto* t : targets) t->DeleteMe();
  }
  Owner* owner = nullptr;
  Target* targets[3] = {};
};
}  // namespace

TEST_F(TypedRefListTest, EmptiedSlotRemembersItsType) {
  owner->list.set(1, targets[0], 5);
  owner->list.set(1, nullptr, 5);
  EXPECT_EQ(owner->list.get(1), -2 - 5);
  EXPECT_EQ(TypedRefList::decodeType(owner->list.get(1)), 5);
  // Setting a target again through the owner gives the type back.
  owner->MakeRefByID(FOREVER, 1, targets[0]);
  EXPECT_EQ(owner->list.get(1), 5);
  EXPECT_EQ(owner->list.count(5), 1);
}

TEST_F(TypedRefListTest, AddReusesTheFirstEmptiedEntryAfterTheFixedSlots) {
  owner->list.addReference(targets[0], 2);
  owner->list.addReference(targets[1], 2);
  EXPECT_EQ(owner->list.indexOf(targets[0]), 3);
  EXPECT_EQ(owner->list.indexOf(targets[1]), 4);
  // Takes a type and an ordinal within that type, not an index. Entry 3 is emptied and entry 4
  // stays where it is.
  owner->list.deleteNth(2, 0);  // the first gizmo goes
  EXPECT_EQ(owner->list.count(2), 1);
  EXPECT_EQ(owner->list.nth(2, 0), targets[1]);
  owner->list.addReference(targets[2], 2);
  EXPECT_EQ(owner->list.indexOf(targets[2]), 3) << "the emptied entry comes back first";
  // Ordinals follow the index, not the order of adding: the newest target sits at 3 and so comes
  // before the one at 4.
  EXPECT_EQ(owner->list.nth(2, 0), targets[2]);
  EXPECT_EQ(owner->list.ordinal(2, 4), 1);
  EXPECT_EQ(owner->list.ordinal(1, 4), -1);
  EXPECT_EQ(owner->list.size(), 5);
  EXPECT_EQ(owner->GetReference(3), targets[2]);
}

TEST_F(TypedRefListTest, WalkStopsWhenAsked) {
  owner->list.addReference(targets[0], 1);
  owner->list.addReference(targets[1], 1);
  owner->list.addReference(targets[2], 16);
  int seen = owner->list.walk(1, [](int, const TypedRefList::Entry&) { return true; });
  EXPECT_EQ(seen, 2);
  // -1 matches every type, and empty fixed slots are visited too. The callback accepts index 0 and
  // refuses index 1, and the refused entry is counted, giving 2.
  seen = owner->list.walk(-1, [](int i, const TypedRefList::Entry&) { return i < 1; });
  EXPECT_EQ(seen, 2);
  owner->list.clear(targets[2]);
  EXPECT_EQ(owner->list.count(16), 0);
  EXPECT_EQ(owner->list.get(99), -1);
}

TEST_F(TypedRefListTest, SaveAndLoadKeepTypesOnly) {
  owner->list.addReference(targets[0], 1);
  owner->list.set(1, nullptr, 4);
  ISave save;
  owner->list.save(&save);
  Owner* other = new Owner;
  ILoad load(save.Bytes());
  ASSERT_EQ(other->list.load(&load), IO_OK);
  EXPECT_EQ(other->list.size(), 4);
  EXPECT_EQ(other->list.get(3), 1);
  EXPECT_EQ(other->list.get(1), -2 - 4);
  EXPECT_EQ(other->list.target(3), nullptr);
  other->DeleteMe();
}

TEST_F(TypedRefListTest, LoadRefusesATypeAnEmptiedEntryCannotKeep) {
  owner->list.addReference(targets[0], 1);
  ISave save;
  save.BeginChunk(0x9193);
  save.WriteValue(int32_t(1));
  // The emptied form of this type would be -2 - 2147483647, one below the smallest int32_t. The
  // load has to fail and leave the existing four entries untouched.
  save.WriteValue(int32_t(INT32_MAX));
  save.WriteValue(int32_t(0));
  save.EndChunk();
  ILoad load(save.Bytes());
  EXPECT_EQ(owner->list.load(&load), IO_ERROR);
  EXPECT_EQ(owner->list.size(), 4);
  EXPECT_EQ(owner->list.get(3), 1);
}
