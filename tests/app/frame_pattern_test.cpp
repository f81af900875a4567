// Output patterns with frame numbers, and `--frames` lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameList.h"
#include "output/OutputPattern.h"

namespace {

// Table-driven checks of two text formats: output names with frame number fields, expanded by
// ExpandFramePattern, and frame lists, parsed by ParseFrameList. Each table row becomes a test of
// its own through the parameterized suites, so a new case needs just a new row.
struct PatternCase {
  const char* pattern;
  int frame;
  bool numberIfNone;
  const char* expected;
};

// The field's length is a minimum number of digits and a minus sign comes on top: -3 in #### gives
// -0003. With numberIfNone, a name without a field gets a dot and four digits before its
// extension, or at the end if it has none.
const PatternCase kPatterns[] = {
    {"out/a.####.exr", 7, false, "out/a.0007.exr"},
    {"out/a.#.exr", 7, false, "out/a.7.exr"},
    {"out/a.##.exr", 12345, false, "out/a.12345.exr"},  // padding never cuts digits
    {"f@@.png", 7, false, "f07.png"},
    {"f@.png", 123, false, "f123.png"},
    {"f#@#.png", 5, false, "f005.png"},  // # and @ are the same digits
    {"f.%04d.png", 7, false, "f.0007.png"},
    {"f.%4d.png", 7, false, "f.0007.png"},
    {"f.%d.png", 42, false, "f.42.png"},
    {"a##/b.####.png", 3, false, "a03/b.0003.png"},  // every field expands
    {"f.####.png", -3, false, "f.-0003.png"},
    {"100%.png", 7, true, "100%.0007.png"},  // a lone % is no field
    {"out/a.png", 7, false, "out/a.png"},
    {"out/a.png", 7, true, "out/a.0007.png"},  // several frames, no field: numbered
    {"out/a", 7, true, "out/a.0007"},
};

class FramePattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FramePattern, Expands) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(ExpandFramePattern(c.pattern, c.frame, c.numberIfNone), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramePattern, ::testing::ValuesIn(kPatterns));

TEST(FramePatternField, IsFoundOnlyWhereOneIs) {
  EXPECT_TRUE(HasFramePattern("a.#.png"));
  EXPECT_TRUE(HasFramePattern("a.@.png"));
  EXPECT_TRUE(HasFramePattern("a.%03d.png"));
  EXPECT_FALSE(HasFramePattern("a.png"));
  EXPECT_FALSE(HasFramePattern("a%.png"));
  // A % field counts only with an integer conversion.
  EXPECT_FALSE(HasFramePattern("a.%s.png"));
}

// `last` is included if a step lands on it: Range(1, 100, 2) would end at 99, like Range(1, 99,
// 2).
std::vector<int> Range(int first, int last, int step = 1) {
  std::vector<int> v;
  for (int f = first; f <= last; f += step) v.push_back(f);
  return v;
}

struct ListCase {
  const char* text;
  std::vector<int> frames;
};

class FrameListParse : public ::testing::TestWithParam<ListCase> {};

// A repeated frame keeps its first place: "9,1-3,2,9" gives 9, 1, 2, 3.
TEST_P(FrameListParse, GivesTheFramesInOrder) { EXPECT_EQ(ParseFrameList(GetParam().text), GetParam().frames); }

INSTANTIATE_TEST_SUITE_P(Cases, FrameListParse,
                         ::testing::Values(ListCase{"3", {3}}, ListCase{"0", {0}}, ListCase{"1,5,9", {1, 5, 9}},
                                           ListCase{"1-100x2", Range(1, 99, 2)}, ListCase{"1-100", Range(1, 100)},
                                           ListCase{"4-4", {4}}, ListCase{"1-10x20", {1}},
                                           ListCase{" 2 , 4-6 ", {2, 4, 5, 6}},
                                           ListCase{"9,1-3,2,9", {9, 1, 2, 3}}));

class FrameListErrors : public ::testing::TestWithParam<const char*> {};

// An exception of another type is not caught here and fails the test.
TEST_P(FrameListErrors, AreRefusedWithAMessage) {
  try {
    ParseFrameList(GetParam());
    ADD_FAILURE() << "accepted '" << GetParam() << "'";
  } catch (const FrameListError& e) {
    EXPECT_GT(std::string(e.what()).size(), 10u);
  }
}

// The last two are about size: 99999999999 does not fit a 32-bit int, while 0-2000000000 has valid
// ends but would list two billion frames.
INSTANTIATE_TEST_SUITE_P(Cases, FrameListErrors,
                         ::testing::Values("", " ", "a", "1-", "-3", "5-1", "1-10x0", "1-10x", "1,,2", "1,",
                                           "1.5", "3x2", "1-2-3", "99999999999", "0-2000000000"));

}  // namespace
