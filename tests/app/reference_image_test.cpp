// The look, pinned: every reference view renders as its stored image, channel
// by channel within a tolerance just above float noise. On a mismatch the
// render and an image of the difference are written beside the test output;
// a change that is meant is stored with scripts/regenerate-references.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "SceneTestSession.h"
#include "app/reference/ReferenceRender.h"

namespace fs = std::filesystem;

namespace {
const std::string kFolder = std::string(IGNIREX_TEST_DIR) + "/app/reference";
}  // namespace

TEST(ReferenceImages, EveryViewRendersAsItsReference) {
  ASSERT_TRUE(FireAvailable());
  const fs::path output = fs::path(IGNIREX_TEST_OUTPUT_DIR) / "reference";
  for (const ReferenceView& view : ReferenceViews()) {
    SCOPED_TRACE(view.name);
    RgbaImage reference;
    std::string error;
    ASSERT_TRUE(ReadRgbaExr(kFolder + "/" + view.name + ".exr", reference, error))
        << error << " (scripts/regenerate-references makes the references)";
    const RgbaImage image = RenderReferenceView(view, kFolder);
    ASSERT_EQ(image.width, reference.width);
    ASSERT_EQ(image.height, reference.height);
    RgbaImage difference;
    const std::vector<ChannelDifference> found = CompareImages(image, reference, difference);
    std::string report;
    for (int c = 0; c < 4; ++c) {
      const ChannelDifference& f = found[size_t(c)];
      if (f.outside == 0) continue;
      report += fmt::format(
          "\n  {}: {} of {} pixels differ; the largest, {:g}, at ({}, {}): {:g} instead of {:g}",
          REFERENCE_CHANNELS[c], f.outside, reference.width * reference.height, f.largest, f.x, f.y,
          f.value, f.reference);
    }
    if (report.empty()) continue;
    fs::create_directories(output);
    const std::string rendered = (output / (std::string(view.name) + ".exr")).string();
    const std::string diff = (output / (std::string(view.name) + ".diff.exr")).string();
    EXPECT_TRUE(WriteRgbaExr(image, rendered, error)) << error;
    EXPECT_TRUE(WriteRgbaExr(difference, diff, error)) << error;
    ADD_FAILURE()
        << view.name
        << fmt::format(" does not render as its reference (tolerance {:g} + {:g} x the reference):",
                       REFERENCE_ABSOLUTE_TOLERANCE, REFERENCE_RELATIVE_TOLERANCE)
        << report << "\n  the render: " << rendered << "\n  the difference: " << diff
        << "\n  a change that is meant: look at it, then scripts/regenerate-references";
  }
}

// The comparison itself: what passes, what does not, and NaN.
TEST(ReferenceImages, ToleranceIsJustAboveFloatNoise) {
  const struct {
    float value, reference;
    bool within;
  } cases[] = {
      {1.0f, 1.0f, true},      {1.0f + 1e-6f, 1.0f, true}, {1.00015f, 1.0f, true},
      {1.0003f, 1.0f, false},  {0.8f, 1.0f, false},  // a fire 20 % dimmer
      {0.0f, 5e-5f, true},     {0.0f, 2e-4f, false},       {INFINITY, INFINITY, true},
      {1.0f, INFINITY, false}, {NAN, 1.0f, false},         {1.0f, NAN, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithinTolerance(c.value, c.reference), c.within)
        << c.value << " against " << c.reference;
}
