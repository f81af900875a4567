/*
 * Exercises a keyframe controller: how it samples between and beyond its keys, how long a sampled
 * value stays valid, how edits move keys and notify dependents, and how a track survives saving
 * and loading. The fixture owns one three-component linear controller with a counter attached as
 * its dependent; tests edit it through Key or directly, and read it back through ValueAt and
 * ValidityAt. The stream tests build their own controllers instead: Saved turns one into bytes,
 * ILoad feeds bytes back, and the result is compared key by key or by saving again. KeyChunk
 * assembles the same chunk by hand, so that a load can be tried with one property wrong at a time.
 */
#include "host/control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Holds a reference to a controller and counts the change messages it sends.
class ChangeCounter : public ReferenceMaker {
 public:
  // There is a single slot, so GetReference and SetReference ignore the index they are given.
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int) override { return target_; }
  void SetReference(int, RefTargetHandle t) override { target_ = t; }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID& part,
                             RefMessage message) override {
    // Only a change that covers all parts counts. Other messages are still answered with success,
    // so the counter does not stand in the way of whatever the controller is doing.
    if (message == REFMSG_CHANGE && part == PART_ALL) ++changes;
    return REF_SUCCEED;
  }
  int changes = 0;

 private:
  RefTargetHandle target_ = nullptr;
};

class ControlTest : public ::testing::Test {
 protected:
  ControlTest() {
    // The lock is set before the first reference is made, so dropping that reference later cannot
    // take the controller away from the fixture.
    control->SetLocked(true);  // the test owns it, not its dependents
    counter.MakeRefByID(FOREVER, 0, control);
  }
  ~ControlTest() override {
    // Detach first: the counter member outlives this destructor body, so it must not be left
    // holding a controller that DeleteThis has already removed.
    counter.DeleteAllRefsFromMe();
    control->DeleteThis();
  }

  float ValueAt(TimeValue t, int c = 0) {
    // The -1 fill makes a component that GetValue fails to write stand out from a genuine zero.
    float v[3] = {-1, -1, -1};
    Interval valid = FOREVER;
    control->GetValue(t, v, valid);
    return v[c];
  }
  Interval ValidityAt(TimeValue t) {
    float v[3];
    // GetValue intersects with the interval it receives, so starting from FOREVER yields the
    // controller's own validity.
    Interval valid = FOREVER;
    control->GetValue(t, v, valid);
    return valid;
  }
  // Each call sends one change message, whether it adds a key or replaces the one at that time;
  // tests that check the counter rely on this.
  void Key(TimeValue t, float x, float y = 0, float z = 0) {
    const float v[3] = {x, y, z};
    control->SetKey(t, v);
  }

  Control* control = new Control(3, KeyInterp::Linear);
  ChangeCounter counter;
};

TEST_F(ControlTest, NoKeysGivesZerosForever) {
  // Sevens rather than zeros go in, so the test shows that an empty track writes its outputs
  // instead of leaving them alone.
  float v[3] = {7, 7, 7};
  Interval valid = FOREVER;
  control->GetValue(123, v, valid);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(valid, FOREVER);
}

TEST_F(ControlTest, KeysStaySortedWithOneKeyPerTime) {
  Key(300, 3);
  Key(100, 1);
  Key(200, 2);
  Key(100, 10);  // replaces, does not add
  ASSERT_EQ(control->NumKeys(), 3);
  EXPECT_EQ(control->GetKey(0).time, 100);
  EXPECT_EQ(control->GetKey(0).value[0], 10);
  EXPECT_EQ(control->GetKey(1).time, 200);
  EXPECT_EQ(control->GetKey(2).time, 300);
  control->DeleteKey(1);
  control->DeleteKey(5);  // out of range: nothing
  ASSERT_EQ(control->NumKeys(), 2);
  EXPECT_EQ(control->GetKey(1).time, 300);
  // Four SetKey calls, the replacing one included, plus the one effective DeleteKey make five. The
  // out-of-range delete must stay silent.
  EXPECT_EQ(counter.changes, 5);
}

TEST_F(ControlTest, LinearInterpolatesEveryComponent) {
  Key(0, 0, 10, -4);
  Key(160, 8, 20, 4);
  float v[3];
  Interval valid = FOREVER;
  // Time 80 is halfway through the 160-tick span, so the third component gives (-4 + 4) / 2 = 0,
  // crossing from negative to positive.
  control->GetValue(80, v, valid);
  EXPECT_FLOAT_EQ(v[0], 4);
  EXPECT_FLOAT_EQ(v[1], 15);
  EXPECT_FLOAT_EQ(v[2], 0);
  EXPECT_FLOAT_EQ(ValueAt(40), 2);
}

TEST_F(ControlTest, StepHoldsTheEarlierKey) {
  control->SetInterpolation(KeyInterp::Step);
  Key(0, 1);
  Key(100, 5);
  EXPECT_EQ(ValueAt(0), 1);
  // The switch happens exactly on the later key: 99 still reads 1 and 100 already reads 5, with
  // nothing in between.
  EXPECT_EQ(ValueAt(99), 1);
  EXPECT_EQ(ValueAt(100), 5);
}

TEST_F(ControlTest, SmoothPassesThroughKeysAndCurvesBetween) {
  control->SetInterpolation(KeyInterp::Smooth);
  Key(0, 0);
  Key(100, 10);
  Key(200, 0);
  // The last span is 200 ticks against 100 for the others, so slopes have to be taken per tick,
  // not per key.
  Key(400, 10);
  for (int i = 0; i < control->NumKeys(); ++i) {
    const Control::Key& k = control->GetKey(i);
    EXPECT_FLOAT_EQ(ValueAt(k.time), k.value[0]) << "key " << i;
    // Continuous on both sides of every key.
    EXPECT_NEAR(ValueAt(k.time - 1), k.value[0], 0.2f) << "key " << i;
    // The curve leaves key 0 with slope 10 / 100, about 0.1 in one tick. A tolerance of 0.2 lets
    // that pass but would catch a jump between segments.
    EXPECT_NEAR(ValueAt(k.time + 1), k.value[0], 0.2f) << "key " << i;
  }
  // Key 1 is a peak: its Catmull-Rom tangent is flat, so the curve bends
  // above the straight line towards it.
  EXPECT_GT(ValueAt(50), 5.0f);
  // Interior tangent of key 2 = (10 - 10) / 300 = 0, end tangents one-sided:
  // the Hermite value halfway through the last segment is the average plus
  // (span / 8) * (m2 - m3) = 5 + 200 / 8 * (0 - 10 / 200).
  EXPECT_NEAR(ValueAt(300), 5.0f - 1.25f, 1e-4f);
}

TEST_F(ControlTest, SmoothWithTwoKeysIsAStraightLine) {
  control->SetInterpolation(KeyInterp::Smooth);
  Key(0, 0);
  Key(100, 10);
  // With only two keys both tangents are one-sided and equal the slope 10 / 100, so the Hermite
  // curve collapses to the line: 25 * 0.1 = 2.5.
  EXPECT_NEAR(ValueAt(25), 2.5f, 1e-5f);
  EXPECT_NEAR(ValueAt(70), 7.0f, 1e-5f);
}

TEST_F(ControlTest, HoldsEndValuesOutsideTheKeys) {
  for (KeyInterp interp : {KeyInterp::Linear, KeyInterp::Smooth, KeyInterp::Step}) {
    control->SetInterpolation(interp);
    // The keys survive from one pass to the next. Setting the same two times again replaces them,
    // so each mode sees exactly two keys.
    Key(100, 1, 2, 3);
    Key(200, 4, 5, 6);
    EXPECT_EQ(ValueAt(-100000, 2), 3);
    EXPECT_EQ(ValueAt(99), 1);
    EXPECT_EQ(ValueAt(201, 1), 5);
    // Even the infinite times read as a held end value, so no arithmetic on them may leak into the
    // result.
    EXPECT_EQ(ValueAt(TIME_PosInfinity), 4);
    EXPECT_EQ(ValueAt(TIME_NegInfinity), 1);
  }
}

TEST_F(ControlTest, ValidityNarrowsToWhereTheValueHolds) {
  Key(100, 1);
  Key(200, 2);
  Key(300, 4);
  struct Case {
    KeyInterp interp;
    TimeValue t;
    Interval valid;
  };
  // Held ranges include the end key's own time, since the value there is the same: 100 belongs to
  // the range that runs up from negative infinity. Between two keys a linear or smooth value
  // changes with time, so its validity is a single instant.
  const Case cases[] = {
      {KeyInterp::Linear, 50, Interval(TIME_NegInfinity, 100)},
      {KeyInterp::Linear, 100, Interval(TIME_NegInfinity, 100)},
      {KeyInterp::Linear, 150, Interval(150, 150)},
      {KeyInterp::Smooth, 250, Interval(250, 250)},
      {KeyInterp::Linear, 300, Interval(300, TIME_PosInfinity)},
      {KeyInterp::Smooth, 9999, Interval(300, TIME_PosInfinity)},
      // A step value holds until the next key.
      {KeyInterp::Step, 150, Interval(100, 199)},
      {KeyInterp::Step, 200, Interval(200, 299)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "interp " << int(c.interp) << " at " << c.t);
    control->SetInterpolation(c.interp);
    EXPECT_EQ(ValidityAt(c.t), c.valid);
  }
  // The incoming interval is intersected, never widened.
  float v[3];
  Interval valid(0, 120);
  // The last case left the controller in Step mode, yet time 50 lies before the first key, where
  // validity ends at 100 and not at 199. Cutting that with 0 to 120 leaves 0 to 100.
  control->GetValue(50, v, valid);
  EXPECT_EQ(valid, Interval(0, 100));
}

TEST_F(ControlTest, ASingleKeyIsConstantForever) {
  Key(100, 7);
  // With one key the held ranges before and after it carry the same value, so they merge into
  // FOREVER instead of ending at 100.
  EXPECT_EQ(ValidityAt(0), FOREVER);
  EXPECT_EQ(ValidityAt(500), FOREVER);
  EXPECT_EQ(ValueAt(500), 7);
}

TEST_F(ControlTest, SetValueMovesTheKeyAtTOrOffsetsAllKeys) {
  const float three[3] = {3, 30, 0};
  control->SetValue(50, three);  // no keys: adds one
  ASSERT_EQ(control->NumKeys(), 1);
  EXPECT_EQ(control->GetKey(0).time, 50);

  // Removing the key at 50 leaves an empty track, so the two keys that follow are the only ones
  // the offsets below can touch.
  control->DeleteKey(0);
  Key(0, 0, 0);
  Key(100, 10, 100);
  const float atKey[3] = {20, 200, 0};
  control->SetValue(100, atKey);  // key at t: only it changes
  EXPECT_EQ(control->GetKey(0).value[0], 0);
  EXPECT_EQ(control->GetKey(1).value[0], 20);
  EXPECT_EQ(control->GetKey(1).value[1], 200);

  // At 50 the track reads (0 + 20) / 2 = 10 in x and (0 + 200) / 2 = 100 in y, so the offsets are
  // +5 and -100, worked out separately per component.
  const float between[3] = {15, 0, 0};
  control->SetValue(50, between);  // was 10 there: every key moves by +5
  ASSERT_EQ(control->NumKeys(), 2);
  EXPECT_FLOAT_EQ(control->GetKey(0).value[0], 5);
  EXPECT_FLOAT_EQ(control->GetKey(1).value[0], 25);
  EXPECT_FLOAT_EQ(control->GetKey(1).value[1], 100);  // y: 100 at t, asked for 0
  EXPECT_FLOAT_EQ(ValueAt(50), 15);

  const float outside[3] = {0, 0, 0};
  // The value held at 1000 is the last key's 25, so the offset is -25 and the first key goes from
  // 5 to -20.
  control->SetValue(1000, outside);  // past the end: the held value moves too
  EXPECT_FLOAT_EQ(ValueAt(1000), 0);
  EXPECT_FLOAT_EQ(control->GetKey(0).value[0], -20);
  // One message per edit: four SetValue calls, two Key calls and one DeleteKey. Offsetting all
  // keys still counts as a single change.
  EXPECT_EQ(counter.changes, 7);
}

TEST_F(ControlTest, InterpolationChangeNotifiesOnlyWhenItChanges) {
  // The fixture's controller starts out Linear, so this sets what is already there.
  control->SetInterpolation(KeyInterp::Linear);
  EXPECT_EQ(counter.changes, 0);
  control->SetInterpolation(KeyInterp::Step);
  EXPECT_EQ(counter.changes, 1);
}

TEST(ControlClass, IdsFollowTheDimension) {
  Control f(1), p(3);
  EXPECT_EQ(f.ClassID(), KEYFRAME_FLOAT_CLASS_ID);
  EXPECT_EQ(f.SuperClassID(), CTRL_FLOAT_CLASS_ID);
  EXPECT_EQ(p.ClassID(), KEYFRAME_POINT3_CLASS_ID);
  EXPECT_EQ(p.SuperClassID(), CTRL_POINT3_CLASS_ID);
  // A dimension of 2 is not kept: the controller becomes a three-component one.
  EXPECT_EQ(Control(2).Dimension(), 3);
}

// ---- Save and Load ----------------------------------------------------------

std::vector<uint8_t> Saved(Control& c) {
  ISave save;
  EXPECT_EQ(c.Save(&save), IO_OK);
  // A depth of zero means that each chunk Save opened was also closed, so the bytes form a
  // complete stream.
  EXPECT_EQ(save.OpenDepth(), 0);
  return save.Bytes();
}

void ExpectSameKeys(const Control& a, const Control& b) {
  // The dimension and key count are asserted before the loop, because the indexing below would
  // otherwise run past the shorter track.
  ASSERT_EQ(a.Dimension(), b.Dimension());
  EXPECT_EQ(a.Interpolation(), b.Interpolation());
  ASSERT_EQ(a.NumKeys(), b.NumKeys());
  for (int i = 0; i < a.NumKeys(); ++i) {
    EXPECT_EQ(a.GetKey(i).time, b.GetKey(i).time);
    for (int c = 0; c < a.Dimension(); ++c) EXPECT_EQ(a.GetKey(i).value[c], b.GetKey(i).value[c]);
  }
}

TEST(ControlStream, SaveThenLoadGivesTheSameTrack) {
  for (int dim : {1, 3}) {
    SCOPED_TRACE(dim);
    Control original(dim, KeyInterp::Step);
    // A one-component track uses just the first number of each array. Exact comparison after
    // loading is fair, since the floats are stored as raw bytes.
    const float a[3] = {1.5f, -2, 3}, b[3] = {-0.25f, 8, 1e6f};
    original.SetKey(-480, a);
    original.SetKey(4800, b);
    const std::vector<uint8_t> bytes = Saved(original);

    Control loaded(dim == 1 ? 3 : 1);  // the stream decides the dimension
    const float old[3] = {9, 9, 9};
    // This key must be gone after loading: a load replaces the track and does not merge into it.
    loaded.SetKey(7, old);
    ILoad load(bytes);
    ASSERT_EQ(loaded.Load(&load), IO_OK);
    ExpectSameKeys(loaded, original);
    EXPECT_EQ(loaded.ClassID(), original.ClassID());
  }
}

TEST(ControlStream, SavedLayout) {
  Control c(1, KeyInterp::Linear);
  const float v[1] = {2.0f};
  c.SetKey(160, v);
  // The payload is five fields of four bytes: dimension, interpolation, count, then one time and
  // one float for the single key. A second key would add 8 bytes here, or 16 with three
  // components.
  std::vector<uint8_t> expected = {0x00, 0x01, 20, 0, 0, 0};  // id 0x0100, 20 payload bytes
  auto put = [&](const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    expected.insert(expected.end(), b, b + 4);
  };
  const int32_t dim = 1, interp = int32_t(KeyInterp::Linear), count = 1, time = 160;
  put(&dim);
  put(&interp);
  put(&count);
  put(&time);
  put(&v[0]);
  EXPECT_EQ(Saved(c), expected);
}

// Builds the key chunk by hand so each case can damage one field.
struct KeyChunk {
  // The defaults describe a valid chunk: 12 header bytes and two keys of 4 + 12 bytes, 44 in all.
  int32_t dimension = 3;
  int32_t interp = int32_t(KeyInterp::Smooth);
  // Kept apart from the number of entries in times, so a case can make the two disagree.
  int32_t count = 2;
  std::vector<int32_t> times = {0, 160};
  float value = 1.0f;
  int extraBytes = 0;  // positive: bytes appended, negative: bytes cut from the end
  uint16_t id = 0x0100;

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> payload;
    auto put = [&](const void* p) {
      const auto* b = static_cast<const uint8_t*>(p);
      payload.insert(payload.end(), b, b + 4);
    };
    put(&dimension);
    put(&interp);
    put(&count);
    // A bad dimension such as 2 or 0 still writes three floats per key, so the payload keeps its
    // usual size and the dimension itself is what has to be rejected.
    const int32_t floats = dimension == 1 ? 1 : 3;
    for (int32_t t : times) {
      put(&t);
      for (int c = 0; c < floats; ++c) put(&value);
    }
    if (extraBytes >= 0)
      payload.insert(payload.end(), size_t(extraBytes), 0);
    else
      payload.erase(payload.end() + extraBytes, payload.end());
    // Writing through ISave gives the chunk a length that matches the damaged payload, so the
    // fault lies in the content and not in the framing around it.
    ISave save;
    save.BeginChunk(id);
    save.Write(payload.data(), uint32_t(payload.size()), nullptr);
    save.EndChunk();
    return save.Bytes();
  }
};

TEST(ControlStream, LoadRejectsDamagedDataAndKeepsTheTrack) {
  struct Case {
    const char* name;
    std::function<void(KeyChunk&)> damage;
  };
  const std::vector<Case> cases = {
      {"dimension 2", [](KeyChunk& k) { k.dimension = 2; }},
      {"dimension 0", [](KeyChunk& k) { k.dimension = 0; }},
      {"unknown interpolation", [](KeyChunk& k) { k.interp = 3; }},
      {"negative interpolation", [](KeyChunk& k) { k.interp = -1; }},
      {"negative count", [](KeyChunk& k) { k.count = -1; }},
      {"count beyond the chunk", [](KeyChunk& k) { k.count = 3; }},
      {"huge count", [](KeyChunk& k) { k.count = INT32_MAX; }},
      {"count short of the chunk", [](KeyChunk& k) { k.count = 1; }},
      {"trailing bytes", [](KeyChunk& k) { k.extraBytes = 3; }},
      {"truncated key", [](KeyChunk& k) { k.extraBytes = -2; }},
      {"truncated header",
       [](KeyChunk& k) {
         // Without keys the payload is just the 12-byte header, and cutting 6 bytes ends it in the
         // middle of the second field.
         k.times.clear();
         k.count = 0;
         k.extraBytes = -6;
       }},
      {"equal times",
       [](KeyChunk& k) {
         // Times must strictly increase, so a repeated time fails just as a decreasing one does.
         k.times = {160, 160};
       }},
      {"decreasing times",
       [](KeyChunk& k) {
         k.times = {160, 0};
       }},
      {"not a number", [](KeyChunk& k) { k.value = NAN; }},
      {"infinite value", [](KeyChunk& k) { k.value = INFINITY; }},
      {"no key chunk", [](KeyChunk& k) { k.id = 0x0200; }},
  };
  {
    // The undamaged chunk loads, so every failure below is the damage's.
    Control c(3);
    const std::vector<uint8_t> bytes = KeyChunk().Bytes();
    ILoad load(bytes);
    ASSERT_EQ(c.Load(&load), IO_OK);
    EXPECT_EQ(c.NumKeys(), 2);
  }
  for (const Case& damaged : cases) {
    SCOPED_TRACE(damaged.name);
    // This track differs from the chunk in dimension, interpolation and keys, so a load that
    // changed any of these before failing would show up in the saved bytes.
    Control c(1, KeyInterp::Step);
    const float v[1] = {42};
    c.SetKey(5, v);
    const std::vector<uint8_t> before = Saved(c);
    KeyChunk chunk;
    damaged.damage(chunk);
    const std::vector<uint8_t> bytes = chunk.Bytes();
    ILoad load(bytes);
    EXPECT_EQ(c.Load(&load), IO_ERROR);
    EXPECT_EQ(Saved(c), before);
  }
}

TEST(ControlStream, LoadSkipsUnknownChunksAndRejectsTwoKeyTables) {
  const std::vector<uint8_t> keys = KeyChunk().Bytes();
  KeyChunk other;
  // The payload is still a valid key table, so it is the id alone that makes the loader pass over
  // it.
  other.id = 0x0777;
  std::vector<uint8_t> withUnknown = other.Bytes();
  withUnknown.insert(withUnknown.end(), keys.begin(), keys.end());
  Control c(3);
  ILoad load(withUnknown);
  EXPECT_EQ(c.Load(&load), IO_OK);
  EXPECT_EQ(c.NumKeys(), 2);

  std::vector<uint8_t> twice = keys;
  twice.insert(twice.end(), keys.begin(), keys.end());
  Control d(3);
  ILoad load2(twice);
  EXPECT_EQ(d.Load(&load2), IO_ERROR);
  // The first table is valid by itself, yet none of its keys may arrive: the track is replaced
  // only once the whole stream has been accepted.
  EXPECT_EQ(d.NumKeys(), 0);

  // A chunk header that claims more bytes than the stream holds.
  std::vector<uint8_t> cut(keys.begin(), keys.end() - 1);
  Control e(3);
  ILoad load3(cut);
  EXPECT_EQ(e.Load(&load3), IO_ERROR);
}

}  // namespace
