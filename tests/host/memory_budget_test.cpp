/*
 * Checks the bookkeeping that lets large requests be turned down: a limit, a question whether a
 * size fits, and one stored message about the first refusal or failure. That message stays until
 * TakeRefusal hands it out, and a later one can be stored after that. The saturating arithmetic
 * and the reading and writing of byte sizes are tested as well.
 */
#include "host/memory_budget.h"

#include <gtest/gtest.h>

TEST(MemoryBudget, AdmitsWithinTheLimitAndKeepsTheFirstRefusal) {
  MemoryBudget budget;
  budget.SetLimit(uint64_t(1) << 30);
  EXPECT_TRUE(budget.Admit(uint64_t(1) << 30, "exactly the limit"));
  EXPECT_FALSE(budget.TakeRefusal());
  EXPECT_FALSE(budget.Admit(uint64_t(12) << 30, "'Number of flames' 10000000 of Campfire"));
  EXPECT_FALSE(budget.Admit(UINT64_MAX, "a later one"));
  EXPECT_TRUE(budget.HasRefusal());
  auto refusal = budget.TakeRefusal();
  ASSERT_TRUE(refusal);
  EXPECT_EQ(*refusal,
            "'Number of flames' 10000000 of Campfire needs about 12 GiB, more than the memory budget of "
            "1.0 GiB (--max-memory)");
  EXPECT_FALSE(budget.TakeRefusal()) << "taking a refusal clears it";
  EXPECT_FALSE(budget.HasRefusal());
}

TEST(MemoryBudget, DefaultLimitIsSomeOfTheMachine) {
  MemoryBudget budget;
  EXPECT_EQ(budget.Limit(), MemoryBudget::DefaultLimit());
  EXPECT_GT(budget.Limit(), uint64_t(64) << 20);
  budget.SetLimit(5000);
  EXPECT_EQ(budget.Limit(), 5000u);
  // 0 doesn't mean a limit of nothing; it brings back the default.
  budget.SetLimit(0);
  EXPECT_EQ(budget.Limit(), MemoryBudget::DefaultLimit());
}

TEST(MemoryBudget, SizesAndSaturatingArithmetic) {
  struct Case { uint64_t bytes; const char* text; };
  // UINT64_MAX is one byte short of 16 EiB and rounds up to it.
  for (const Case& c : {Case{900, "900 bytes"}, Case{1536, "1.5 KiB"}, Case{uint64_t(512) << 20, "512 MiB"},
                        Case{UINT64_MAX, "16 EiB"}})
    EXPECT_EQ(FormatByteSize(c.bytes), c.text);
  // The true product is 2^70, which a plain uint64_t multiplication would wrap to 0, making a huge
  // request look tiny.
  EXPECT_EQ(SaturatingMul(uint64_t(1) << 40, uint64_t(1) << 30), UINT64_MAX);
  EXPECT_EQ(SaturatingMul(3, 4), 12u);
  EXPECT_EQ(SaturatingMul(0, UINT64_MAX), 0u);
  EXPECT_EQ(SaturatingAdd(UINT64_MAX - 1, 2), UINT64_MAX);
}

TEST(MemoryBudget, SizesAsUsersWriteThem) {
  struct Case { const char* text; std::optional<uint64_t> bytes; };
  // Units are binary with or without B or iB, in either case: 1.5 GiB is 3 * 2^29 bytes. Zero, a
  // minus sign, missing digits and anything after the unit are refused, as are values past 64
  // bits: 99999999 * 2^40 is about 1.1e20, over the 1.8e19 that fit.
  const Case cases[] = {
      {"4G", uint64_t(4) << 30},       {"512M", uint64_t(512) << 20}, {"1.5 GiB", uint64_t(3) << 29},
      {"64k", uint64_t(64) << 10},     {"2TB", uint64_t(2) << 40},    {"800000", 800000},
      {"100b", 100},                   {"", std::nullopt},            {"0", std::nullopt},
      {"-1G", std::nullopt},           {"G", std::nullopt},           {"4X", std::nullopt},
      {"4Gb2", std::nullopt},          {"1.G", std::nullopt},         {"99999999T", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseByteSize(c.text), c.bytes) << c.text;
}

TEST(MemoryBudget, OutOfMemoryIsToldWithoutAllocatingWhenItHappens) {
  MemoryBudget budget;
  budget.ReportOutOfMemory("a worker thread's work");
  // This one is dropped, as the first report still waits to be taken.
  budget.ReportFailure(100, "a later failure");
  EXPECT_TRUE(budget.HasRefusal());
  EXPECT_EQ(budget.TakeRefusal(), "a worker thread's work: an allocation failed (out of memory)");
  EXPECT_FALSE(budget.HasRefusal());
  budget.ReportFailure(2048, "'Number of flames' 9 of Campfire");
  EXPECT_EQ(budget.TakeRefusal(), "'Number of flames' 9 of Campfire: an allocation of 2.0 KiB failed (out of memory)");
}
