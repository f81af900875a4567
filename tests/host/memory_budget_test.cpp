#include "host/memory_budget.h"

#include <gtest/gtest.h>

TEST(MemoryBudget, AdmitsWithinTheLimitAndKeepsTheFirstRefusal) {
  MemoryBudget budget;
  budget.SetLimit(uint64_t(1) << 30);
  EXPECT_TRUE(budget.Admit(uint64_t(1) << 30, "exactly the limit"));
  EXPECT_FALSE(budget.TakeRefusal());
  EXPECT_FALSE(budget.Admit(uint64_t(12) << 30, "'Number of flames' 10000000 of Campfire"));
  EXPECT_FALSE(budget.Admit(UINT64_MAX, "a later one"));
  auto refusal = budget.TakeRefusal();
  ASSERT_TRUE(refusal);
  EXPECT_EQ(*refusal,
            "'Number of flames' 10000000 of Campfire needs about 12 GiB, more than the memory budget of "
            "1.0 GiB (--max-memory)");
  EXPECT_FALSE(budget.TakeRefusal()) << "taking a refusal clears it";
}

TEST(MemoryBudget, DefaultLimitIsSomeOfTheMachine) {
  MemoryBudget budget;
  EXPECT_EQ(budget.Limit(), MemoryBudget::DefaultLimit());
  EXPECT_GT(budget.Limit(), uint64_t(64) << 20);
  budget.SetLimit(5000);
  EXPECT_EQ(budget.Limit(), 5000u);
  budget.SetLimit(0);
  EXPECT_EQ(budget.Limit(), MemoryBudget::DefaultLimit());
}

TEST(MemoryBudget, SizesAndSaturatingArithmetic) {
  struct Case { uint64_t bytes; const char* text; };
  for (const Case& c : {Case{900, "900 bytes"}, Case{1536, "1.5 KiB"}, Case{uint64_t(512) << 20, "512 MiB"},
                        Case{UINT64_MAX, "16 EiB"}})
    EXPECT_EQ(FormatByteSize(c.bytes), c.text);
  EXPECT_EQ(SaturatingMul(uint64_t(1) << 40, uint64_t(1) << 30), UINT64_MAX);
  EXPECT_EQ(SaturatingMul(3, 4), 12u);
  EXPECT_EQ(SaturatingMul(0, UINT64_MAX), 0u);
  EXPECT_EQ(SaturatingAdd(UINT64_MAX - 1, 2), UINT64_MAX);
}
