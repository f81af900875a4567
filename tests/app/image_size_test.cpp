// The image size from the scene and the command line: one side keeps the
// scene's aspect ratio, the scale multiplies, and sizes that cannot be are
// refused naming the value.
#include <gtest/gtest.h>

#include "ImageSize.h"

namespace {

// Zero can mark a refused text in this table because a scale of zero is itself refused, so no
// accepted row needs it.
TEST(ImageScale, TakesPercentagesAndFactorsAboveZero) {
  struct Case {
    const char* text;
    double scale;  // 0: refused
  } cases[] = {
      {"50%", 0.5}, {"0.5", 0.5}, {"200%", 2}, {"1", 1},     {"12.5%", 0.125},
      {"0", 0},     {"-50%", 0},  {"%", 0},    {"", 0},      {"50 %", 0},
      {" 5", 0},    {"inf", 0},   {"nan%", 0}, {"1e400", 0}, {"2x", 0},
  };
  for (const Case& c : cases) {
    const auto scale = ParseImageScale(c.text);
    // An accepted text must parse to exactly the listed double. If it is refused instead,
    // value_or(-1) yields a number no row holds, so the row fails without reading an empty
    // optional.
    if (c.scale == 0)
      EXPECT_FALSE(scale) << c.text;
    else
      EXPECT_EQ(scale.value_or(-1), c.scale) << c.text;
  }
}

// A side of 0 and an empty scale mean "not given". In the row 1000 at 10%, the missing height is
// 1000 · 480 / 640 = 750, and the scale then gives 100 × 75.
TEST(ImageSize, OneSideKeepsTheScenesAspectRatioAndTheScaleMultiplies) {
  struct Case {
    int width, height;
    const char* scale;
    int outWidth, outHeight;
  } cases[] = {
      {0, 0, "", 640, 480},      {320, 0, "", 320, 240},
      {0, 120, "", 160, 120},    {100, 100, "", 100, 100},
      {0, 0, "50%", 320, 240},   {0, 0, "0.25", 160, 120},
      {1000, 0, "10%", 100, 75}, {1, 0, "", 1, 1},
      {0, 0, "0.0001", 1, 1},  // never below a pixel
      {641, 0, "", 641, 481},  // 480.75 rounds to the nearest pixel
  };
  for (const Case& c : cases) {
    const ImageSize size = ResolveImageSize(c.width, c.height, c.scale, 640, 480, "a.json");
    EXPECT_EQ(size.width, c.outWidth) << c.width << " " << c.height << " " << c.scale;
    EXPECT_EQ(size.height, c.outHeight) << c.width << " " << c.height << " " << c.scale;
  }
  EXPECT_EQ(ResolveImageSize(320, 0, "", 640, 480, "a.json").place,
            "--width 320 and the aspect ratio of a.json");
  EXPECT_EQ(ResolveImageSize(0, 0, "50%", 640, 480, "a.json").place,
            "\"width\" and \"height\" of a.json, --scale 50%");
}

// The scene here is 640 × 1920, three times as high as wide, so a width of 2000000000 asks for a
// height of 6000000000, which a 32-bit int cannot hold.
TEST(ImageSize, RefusesWhatCannotBeASize) {
  struct Case {
    int width, height;
    const char* scale;
    const char* message;
  } cases[] = {
      {0, 0, "half", "--scale 'half' is not a scale"},
      {0, 0, "1e12", "--scale 1e12 makes a side of"},
      {2000000000, 0, "", "--width 2000000000 makes a side of"},
      {0, 0, "-1", "--scale '-1'"},
  };
  for (const Case& c : cases) {
    try {
      // Reached only when nothing was thrown; an exception of another type leaves the loop and
      // fails the test.
      ResolveImageSize(c.width, c.height, c.scale, 640, 1920, "a.json");
      ADD_FAILURE() << c.message;
    } catch (const ImageSizeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
