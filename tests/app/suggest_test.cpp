// Suggestions for misspelt names.
#include "scene/Suggest.h"

#include <gtest/gtest.h>

TEST(Suggest, ClosestNameWithinOneEditPerThreeCharacters) {
  const std::vector<std::string> fire = {"Smooth steps", "Step size", "Brightness"};
  const std::vector<std::string> objects = {"plane", "cone", "cylinder", "line"};
  const struct {
    const char* name;
    const std::vector<std::string>* candidates;
    const char* expected;
  } cases[] = {
      {"Stepsize", &fire, "Step size"},    // a deletion
      {"cylindre", &objects, "cylinder"},  // a swap of neighbours is one edit
      {"BRIGHTNES", &fire, "Brightness"},  // case is ignored
      {"camera", &objects, ""},            // nothing close
      {"pl", &objects, ""},                // too short for three edits
      {"cne", &objects, "cone"},
      {"lone", &objects, "cone"},  // cone and line are both one away: the first wins
  };
  for (const auto& c : cases) EXPECT_EQ(ClosestName(c.name, *c.candidates), c.expected) << c.name;
  EXPECT_EQ(DidYouMean("Stepsize", fire), " — did you mean 'Step size'?");
  EXPECT_EQ(DidYouMean("camera", objects), "");
}
