/*
 * Exercises parameter blocks addressed by position: constant and animated values, integer
 * conversion, controllers and streaming. The fixture attaches a block to an owner through a
 * reference, and the owner answers the block's messages by supplying parameter names and counting
 * changes. Animation is a global switch that decides whether setting a value creates keys, so
 * tests that turn it on rely on the fixture to turn it off again.
 */
#include <gtest/gtest.h>

#include "host/paramblock.h"
#include "host/stream.h"

namespace {
// A row's index is the position used in the calls below. The third field says whether the
// parameter may be animated: the int at position 1 may not.
const ParamBlockDescID desc[] = {
    {TYPE_FLOAT, nullptr, true, 0},
    {TYPE_INT, nullptr, false, 1},
    {TYPE_POINT3, nullptr, true, 2},
};

class Owner : public ReferenceTarget {
 public:
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int) override { return block; }
  // The cast is unchecked, so whatever is attached here must be a parameter block or null.
  void SetReference(int, RefTargetHandle t) override { block = static_cast<IParamBlock*>(t); }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID& part,
                             RefMessage message) override {
    if (message == REFMSG_GET_PARAM_NAME) {
      // For this message the part id carries the address of a name query, which the owner fills
      // in. With other messages it must not be read as a pointer.
      auto* q = reinterpret_cast<GetParamName*>(part);
      q->name = "param " + std::to_string(q->index);
    } else if (message == REFMSG_CHANGE) {
      ++changes;
    }
    return REF_SUCCEED;
  }
  IParamBlock* block = nullptr;
  int changes = 0;
};

struct ParamBlockTest : ::testing::Test {
  void SetUp() override {
    owner = new Owner;
    // The block reaches the owner through MakeRefByID rather than plain assignment, so that its
    // notifications arrive in NotifyRefChanged.
    owner->MakeRefByID(FOREVER, 0, CreateParameterBlock(desc, 3, 7));
  }
  void TearDown() override {
    // The switch is global: left on, it would make later tests create keys where they expect
    // constants.
    SetAnimateOn(false);
    owner->DeleteMe();
  }
  Owner* owner = nullptr;
  IParamBlock* pb() { return owner->block; }
};
}  // namespace

TEST_F(ParamBlockTest, ConstantValuesAreValidForever) {
  EXPECT_TRUE(pb()->SetValue(0, 0, 2.5f));
  EXPECT_TRUE(pb()->SetValue(2, 0, Point3(1, 2, 3)));
  Interval valid = FOREVER;
  float f = 0;
  Point3 p;
  EXPECT_TRUE(pb()->GetValue(0, 999, f, valid));
  EXPECT_TRUE(pb()->GetValue(2, -50, p, valid));
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(p, Point3(1, 2, 3));
  // Reading at 999 and at -50 narrows nothing, because a constant holds at any time.
  EXPECT_EQ(valid, FOREVER);
  EXPECT_EQ(pb()->GetVersion(), 7);
  EXPECT_EQ(owner->changes, 2);
  EXPECT_EQ(pb()->LastNotifyParamNum(), 2);
}

TEST_F(ParamBlockTest, OutOfRangePositionsFail) {
  Interval valid = FOREVER;
  // A marker value that shows whether a failed read writes to its output. Valid positions are 0 to
  // 2, so 3 is the first one past the end.
  float f = 7;
  EXPECT_FALSE(pb()->GetValue(3, 0, f, valid));
  EXPECT_FALSE(pb()->GetValue(-1, 0, f, valid));
  EXPECT_EQ(f, 7);
  EXPECT_FALSE(pb()->SetValue(3, 0, 1.0f));
}

TEST_F(ParamBlockTest, IntegersTruncateFloatsAndNamesComeFromTheOwner) {
  pb()->SetValue(1, 0, 0.9f);
  int i = -1;
  Interval valid = FOREVER;
  pb()->GetValue(1, 0, i, valid);
  // Truncation gives 0 where rounding would give 1.
  EXPECT_EQ(i, 0);
  // The description has no name for this position, so the block asks its owner with
  // REFMSG_GET_PARAM_NAME.
  EXPECT_EQ(pb()->GetLocalName(1), "param 1");
}

TEST_F(ParamBlockTest, AnimatingCreatesKeysAndNarrowsValidity) {
  pb()->SetValue(0, 0, 10.0f);
  SetAnimateOn(true);
  pb()->SetValue(0, 100, 20.0f);
  ASSERT_NE(pb()->GetController(0), nullptr);
  // One animated set makes two keys: one keeps the earlier constant 10, the other holds 20 at time
  // 100. Time 50 therefore lies between them.
  EXPECT_EQ(pb()->GetController(0)->NumKeys(), 2);
  Interval valid = FOREVER;
  float f = 0;
  pb()->GetValue(0, 50, f, valid);
  EXPECT_GT(f, 10.0f);
  EXPECT_LT(f, 20.0f);
  EXPECT_TRUE(valid.InInterval(50));
  EXPECT_FALSE(valid.InInterval(51)) << "between keys the value holds only at the instant";
  // A non-animatable parameter stays constant even while animating.
  pb()->SetValue(1, 100, 4);
  EXPECT_EQ(pb()->GetController(1), nullptr);
}

TEST_F(ParamBlockTest, ControllerMovesToAnotherBlockWithItsKeys) {
  SetAnimateOn(true);
  pb()->SetValue(0, 160, 5.0f);
  SetAnimateOn(false);
  Control* c = pb()->GetController(0);
  ASSERT_NE(c, nullptr);
  auto* other = new Owner;
  other->MakeRefByID(FOREVER, 0, CreateParameterBlock(desc, 3, 8));
  // The second block takes the controller before the first lets go, so it is referenced throughout
  // the move.
  other->block->SetController(0, c);
  pb()->SetController(0, nullptr);  // the first block lets go of it
  float f = 0;
  Interval valid = FOREVER;
  other->block->GetValue(0, 160, f, valid);
  EXPECT_EQ(f, 5.0f);
  EXPECT_EQ(other->block->GetController(0)->NumKeys(), 2);
  other->DeleteMe();
}

TEST_F(ParamBlockTest, IntegersKeepEveryWholeValueThroughSetGetSaveAndLoad) {
  // A float holds 24 bits: 2147483647 through one comes back as -2147483648.
  const struct {
    // A double holds every 32-bit integer exactly, so one column can carry both the whole numbers
    // and the floats.
    double set;  // set as an int when whole, else as a float
    bool asInt;
    int expected;
  } cases[] = {
      {2147483647, true, 2147483647},   {-2147483647 - 1.0, true, INT32_MIN},
      {16777217, true, 16777217},       {3e9, false, INT32_MAX},  // a float past the range saturates
      {-1e30, false, INT32_MIN},        {-2.9, false, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    // The argument's type picks the overload. 16777217 is 2^24 + 1, the first whole number a float
    // can't hold; sent as a float it would arrive as 16777216.
    if (c.asInt)
      pb()->SetValue(1, 0, int(c.set));
    else
      pb()->SetValue(1, 0, float(c.set));
    int i = 0;
    Interval valid = FOREVER;
    pb()->GetValue(1, 0, i, valid);
    EXPECT_EQ(i, c.expected);

    ISave save;
    save.BeginChunk(1);
    pb()->Save(&save);
    save.EndChunk();
    // This block has no owner that would delete it, so the test frees it itself at the end of the
    // loop.
    IParamBlock* copy = CreateParameterBlock(desc, 3, 7);
    ILoad load(save.Bytes());
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    ASSERT_EQ(copy->Load(&load), IO_OK);
    int loaded = 0;
    copy->GetValue(1, 0, loaded, valid);
    EXPECT_EQ(loaded, c.expected) << "after a save and a load";
    copy->DeleteThis();
  }
}
