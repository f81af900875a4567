// The flame store: each flame's arrays are its own, zeroed, aligned and
// apart from every other array, and a live-interval list grows newest first.
#include "fire/FlameStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "host/math.h"

namespace {

// A value that names its record, array and entry.
float tag(int record, int array, int j) { return float(record * 100000 + array * 10000 + j); }

}  // namespace

TEST(FlameStoreTest, EveryFlameGetsArraysOfItsOwn) {
  struct Case {
    int points;
    bool traced;
  };
  // Covers a flame with no points, a single one, an odd count with and without the traced array,
  // and a large one, all living in one store.
  const Case cases[] = {{0, false}, {1, true}, {7, false}, {7, true}, {1000, true}};
  FlameStore store;
  ASSERT_TRUE(store.allocate(int(std::size(cases))));
  ASSERT_EQ(store.count(), int(std::size(cases)));
  for (int k = 0; k < store.count(); ++k) {
    ASSERT_TRUE(store.allocatePoints(k, cases[k].points, cases[k].traced));
    const FlameRecord& r = store[k];
    EXPECT_EQ(r.tracedPos != nullptr, cases[k].traced) << k;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.surfaceObject) % alignof(FlameEmitter*), 0u) << k;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.points) % alignof(Point3), 0u) << k;
    // A flame asked for with zero points still has one readable, zeroed entry in each array, so
    // the loops run at least once.
    const int n = std::max(cases[k].points, 1);
    for (int j = 0; j < n; ++j) {
      EXPECT_EQ(r.surfaceObject[j], nullptr);
      EXPECT_EQ(r.points[j], Point3());
      EXPECT_EQ(r.surfaceNormal[j], Point3());
      EXPECT_EQ(r.surfacePoint[j], Point3());
      if (r.tracedPos) {
        EXPECT_EQ(r.tracedPos[j], Point3());
      }
      EXPECT_EQ(r.mapValue[j], 0.0f);
      EXPECT_EQ(r.alpha[j], 0.0f);
      EXPECT_EQ(r.surfaceFactor[j], 0.0f);
    }
  }
  // Every entry of every array written, then read back: no two overlap.
  auto each = [&](auto visit) {
    for (int k = 0; k < store.count(); ++k) {
      FlameRecord& r = store[k];
      for (int j = 0; j < std::max(cases[k].points, 1); ++j) visit(k, j, r);
    }
  };
  // Each entry gets a number of its own: record 4, array 7, entry 999 gives 470999. Numbers stay
  // distinct while arrays are below 10 and entries below 10000, and these are small enough for a
  // float to hold exactly.
  each([](int k, int j, FlameRecord& r) {
    // Made-up pointers that are compared but never followed. Times 8 plus 8 keeps them multiples
    // of eight and non-null: tag 0 becomes 8, which differs from the zeroed state.
    r.surfaceObject[j] = reinterpret_cast<FlameEmitter*>(uintptr_t(tag(k, 0, j)) * 8 + 8);
    r.points[j] = Point3(tag(k, 1, j), 0, 0);
    r.surfaceNormal[j] = Point3(0, tag(k, 2, j), 0);
    r.surfacePoint[j] = Point3(0, 0, tag(k, 3, j));
    if (r.tracedPos) r.tracedPos[j] = Point3(tag(k, 4, j), 1, 1);
    r.mapValue[j] = tag(k, 5, j);
    r.alpha[j] = tag(k, 6, j);
    r.surfaceFactor[j] = tag(k, 7, j);
  });
  // Reading starts only after every flame is written, so an overlap shows as a value overwritten
  // by a later array or record.
  each([](int k, int j, FlameRecord& r) {
    SCOPED_TRACE(testing::Message() << "flame " << k << " point " << j);
    EXPECT_EQ(r.surfaceObject[j], reinterpret_cast<FlameEmitter*>(uintptr_t(tag(k, 0, j)) * 8 + 8));
    EXPECT_EQ(r.points[j], Point3(tag(k, 1, j), 0, 0));
    EXPECT_EQ(r.surfaceNormal[j], Point3(0, tag(k, 2, j), 0));
    EXPECT_EQ(r.surfacePoint[j], Point3(0, 0, tag(k, 3, j)));
    if (r.tracedPos) {
      EXPECT_EQ(r.tracedPos[j], Point3(tag(k, 4, j), 1, 1));
    }
    EXPECT_EQ(r.mapValue[j], tag(k, 5, j));
    EXPECT_EQ(r.alpha[j], tag(k, 6, j));
    EXPECT_EQ(r.surfaceFactor[j], tag(k, 7, j));
  });
}

TEST(FlameStoreTest, IntervalsGoInFrontAndANewAllocationStartsEmpty) {
  FlameStore store;
  ASSERT_TRUE(store.allocate(2));
  FlameRecord& r = store[1];
  ASSERT_NE(store.prependInterval(r, 5, 1.5f), nullptr);
  ASSERT_NE(store.prependInterval(r, 2, 0.5f), nullptr);
  ASSERT_NE(r.liveIntervals, nullptr);
  // Step 2 was added last and is now the head, with step 5 behind it. A new interval starts and
  // ends at the same time.
  EXPECT_EQ(r.liveIntervals->step, 2);
  EXPECT_EQ(r.liveIntervals->tStart, 0.5f);
  EXPECT_EQ(r.liveIntervals->tEnd, 0.5f);
  ASSERT_NE(r.liveIntervals->next, nullptr);
  EXPECT_EQ(r.liveIntervals->next->step, 5);
  EXPECT_EQ(r.liveIntervals->next->next, nullptr);
  EXPECT_EQ(store[0].liveIntervals, nullptr);

  // Allocating again drops the old records, so the reference r must not be used from here on.
  ASSERT_TRUE(store.allocate(3));
  EXPECT_EQ(store.count(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(store[k].liveIntervals, nullptr);
    EXPECT_EQ(store[k].points, nullptr);
    EXPECT_EQ(store[k].pointCount, 0);
  }
  // Zero flames is a success, not a failure, and leaves no record array.
  ASSERT_TRUE(store.allocate(0));
  EXPECT_EQ(store.count(), 0);
  EXPECT_EQ(store.records(), nullptr);
}
