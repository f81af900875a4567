// The material-ID effect's rules over hand-made fire records: thresholds,
// switches, the two records, overlapping fires, sizes and the abort.
#include <gtest/gtest.h>

#include "effects/MtlEffectApply.h"
#include "host/bitmap.h"
#include "host/effect.h"
#include "render/PixelRecords.h"

namespace {

// The rows can write only into channels the image has, so the fixture creates one for each kind of
// row.
constexpr uint32_t ALL_CHANNELS = GB_CHAN_MTL_ID | GB_CHAN_OBJECT_ID | GB_CHAN_REALPIX | GB_CHAN_Z |
                                  GB_CHAN_COLOR | GB_CHAN_UV | GB_CHAN_COVERAGE;

// A 4 × 2 image and fire records of the same size.
struct MtlApplyTest : ::testing::Test {
  // The threshold test also calls this by hand between its cases, so it must bring the image and
  // the records back to an empty state, not just set them up once.
  void SetUp() override {
    bm.Resize(4, 2);
    bm.CreateChannels(ALL_CHANNELS);
    fire.allocate(4, 2, true);
  }
  // A camera ray's colour and opacity at (x, y).
  void record(PixelRecords& r, int x, int y, float color, float opacity, bool camera = true) {
    // Records take transmittance, not opacity: an opacity of 0.9 is stored as 0.1 in each colour
    // component.
    r.record(x, y, Color(color, color, color), Color(1 - opacity, 1 - opacity, 1 - opacity), camera);
  }
  bool apply() { return applyMtlEffect(s, {&fire}, bm, nullptr); }
  // This and the helpers below index with a fixed width of 4, so they fit only the fixture's own
  // image size. Tests that use another width read the channels directly.
  uint8_t mtl(int x, int y) { return static_cast<uint8_t*>(bm.GetChannel(GB_CHAN_MTL_ID))[y * 4 + x]; }
  uint8_t cov(int x, int y) { return bm.CoverageChannel()[y * 4 + x]; }
  const uint8_t* col(int x, int y) { return static_cast<uint8_t*>(bm.GetChannel(GB_CHAN_COLOR)) + 3 * (y * 4 + x); }
  float z(int x, int y) { return bm.ZChannel()[y * 4 + x]; }

  Bitmap bm;
  PixelRecords fire;
  MtlEffectSettings s;
};

struct ThresholdCase {
  const char* what;
  bool either;
  float color, opacity;
  bool tagged;
};

// Each case puts one pixel against the default thresholds, with both conditions required or either
// one enough. As the comparisons are strict, an opacity of 0 doesn't pass a density threshold of
// 0; otherwise OR would tag pixels without fire.
TEST_F(MtlApplyTest, ThresholdsTagByBrightnessAndDensity) {
  // Defaults: brightness 0.3, density 0; comparisons are strict.
  const ThresholdCase cases[] = {
      {"bright and some opacity (AND)", false, 0.31f, 0.01f, true},
      {"brightness exactly at the threshold (AND)", false, 0.3f, 0.5f, false},
      {"bright without opacity (AND)", false, 0.9f, 0.0f, false},
      {"dark with opacity (AND)", false, 0.1f, 0.9f, false},
      {"dark with opacity (OR)", true, 0.0f, 0.01f, true},
      {"bright without opacity (OR)", true, 0.5f, 0.0f, true},
      {"nothing recorded (OR)", true, 0.0f, 0.0f, false},
  };
  for (const ThresholdCase& c : cases) {
    // The framework runs SetUp once per test, not per case, so without this call a tag from one
    // case would still be there in the next. The settings are not part of SetUp and are reset
    // separately.
    SetUp();
    s = {};
    s.rows[MTL_ROW_MATERIAL].use = true;
    s.rows[MTL_ROW_MATERIAL].either = c.either;
    s.materialId = 7;
    record(fire, 1, 0, c.color, c.opacity);
    ASSERT_TRUE(apply());
    EXPECT_EQ(mtl(1, 0), c.tagged ? 7 : 0) << c.what;
    EXPECT_EQ(mtl(2, 0), 0) << c.what;
  }
}

TEST_F(MtlApplyTest, EveryRowWritesItsValue) {
  for (auto& row : s.rows) row.use = true;
  s.materialId = 0x1FF;  // low 8 bits
  s.objectId = 0x12345;  // low 16 bits
  // Depths are negative in front of the camera and the larger value is nearer: the fire at -20
  // replaces -50 but leaves -5 alone.
  bm.ZChannel()[1] = -50.0f;  // a surface behind the fire at (1, 0)
  bm.ZChannel()[2] = -5.0f;   // and one in front of it at (2, 0)
  // Byte 3 is the red of pixel (1, 0). The fire's light is added to it: 200/255 + 0.6 is about
  // 1.38, which is clamped to 1 and stored as 255.
  static_cast<uint8_t*>(bm.GetChannel(GB_CHAN_COLOR))[3] = 200;
  for (int x : {1, 2}) {
    fire.record(x, 0, Color(0.6f, 1.5f, 0.9f), Color(0.5f, 0.5f, 0.5f), true);
    fire.recordDepth(x, 0, -20.0f, 0.25f, 0.75f);
  }
  ASSERT_TRUE(apply());
  EXPECT_EQ(mtl(1, 0), 0xFF);
  EXPECT_EQ(bm.ObjectIdChannel()[1], 0x2345);
  const RealPixel real = static_cast<RealPixel*>(bm.GetChannel(GB_CHAN_REALPIX))[1];
  EXPECT_EQ(real, MakeRealPixel(0.6f, 1.5f, 0.9f));
  // The packed form keeps less precision than a float, so the value read back may differ by one
  // part in 128.
  EXPECT_NEAR(ExpandRealPixel(real).g, 1.5f, 1.5f / 128);
  EXPECT_EQ(z(1, 0), -20.0f) << "the fire is nearer than the surface";
  EXPECT_EQ(z(2, 0), -5.0f) << "the surface is nearer than the fire";
  EXPECT_EQ(col(1, 0)[0], uint8_t(std::min(200 / 255.0f + 0.6f, 1.0f) * 255));
  EXPECT_EQ(col(1, 0)[1], 255);
  EXPECT_EQ(col(1, 0)[2], 229);  // 0.9 · 255 truncated
  const Point2 uv = static_cast<Point2*>(bm.GetChannel(GB_CHAN_UV))[1];
  EXPECT_EQ(uv, Point2(0.25f, 0.75f));
  EXPECT_EQ(cov(1, 0), 255);
  EXPECT_EQ(cov(0, 0), 0);
}

TEST_F(MtlApplyTest, CoverageAloneStillTags) {
  // The material row stays off, so the same pixel must get coverage but no material id: each row
  // acts on its own switch.
  s.rows[MTL_ROW_COVERAGE].use = true;
  record(fire, 3, 1, 0.5f, 0.5f);
  ASSERT_TRUE(apply());
  EXPECT_EQ(cov(3, 1), 255);
  EXPECT_EQ(mtl(3, 1), 0);
}

TEST_F(MtlApplyTest, RaySwitchChoosesTheAllRayRecord) {
  s.rows[MTL_ROW_MATERIAL].use = true;
  s.rows[MTL_ROW_COVERAGE].use = true;
  s.rows[MTL_ROW_COVERAGE].allRays = true;
  // A ray that isn't a camera ray goes into the all-ray record only. The material row reads the
  // camera record and finds nothing, while the coverage row, with allRays set, finds the fire.
  record(fire, 0, 0, 0.8f, 0.8f, /*camera=*/false);  // a reflected ray only
  ASSERT_TRUE(apply());
  EXPECT_EQ(mtl(0, 0), 0) << "camera rays saw no fire";
  EXPECT_EQ(cov(0, 0), 255) << "all rays did";
}

// The copied image is converted differently from added fire: 0.5 becomes 128 here, while a fire's
// 0.5 · 255 = 127.5 is truncated to 127.
TEST_F(MtlApplyTest, CopyRGBCopiesTheImageEvenWithoutFire) {
  s.rows[MTL_ROW_COLOR].use = true;
  s.copyRGB = true;
  bm.Pixel(2, 1) = {1.0f, 0.5f, 0.0f, 1.0f};
  ASSERT_TRUE(apply());
  EXPECT_EQ(col(2, 1)[0], 255);
  EXPECT_EQ(col(2, 1)[1], 128);  // high byte of 32768
  EXPECT_EQ(col(2, 1)[2], 0);
}

TEST_F(MtlApplyTest, ClearSwitchesEmptyTheirChannelsFirst) {
  s.rows[MTL_ROW_Z].use = s.rows[MTL_ROW_Z].clear = true;
  s.rows[MTL_ROW_COVERAGE].use = s.rows[MTL_ROW_COVERAGE].clear = true;
  s.rows[MTL_ROW_MATERIAL].use = true;  // without clear
  // Index 5 is pixel (1, 1), where no fire is recorded, so what is read afterwards shows the
  // clearing alone. The material id survives because its row doesn't ask for clearing.
  bm.ZChannel()[5] = -3.0f;
  bm.CoverageChannel()[5] = 255;
  static_cast<uint8_t*>(bm.GetChannel(GB_CHAN_MTL_ID))[5] = 9;
  ASSERT_TRUE(apply());
  EXPECT_EQ(z(1, 1), GB_Z_EMPTY);
  EXPECT_EQ(cov(1, 1), 0);
  EXPECT_EQ(mtl(1, 1), 9);
}

TEST_F(MtlApplyTest, TwoFiresKeepTheNearerDepthAndAddColours) {
  s.rows[MTL_ROW_Z].use = true;
  s.rows[MTL_ROW_COLOR].use = true;
  s.rows[MTL_ROW_UV].use = true;
  PixelRecords other;
  other.allocate(4, 2, true);
  fire.record(1, 0, Color(0.5f, 0.5f, 0.7f), Color(0.5f, 0.5f, 0.5f), true);
  fire.recordDepth(1, 0, -10.0f, 0.1f, 0.2f);
  // Red works out as 127 + 0.4 · 255 = 229. The farther fire comes second, so the depth check
  // shows that a later fire doesn't simply overwrite a nearer one.
  other.record(1, 0, Color(0.4f, 0.5f, 0.6f), Color(0.5f, 0.5f, 0.5f), true);
  other.recordDepth(1, 0, -30.0f, 0.3f, 0.4f);
  ASSERT_TRUE(applyMtlEffect(s, {&fire, &other}, bm, nullptr));
  EXPECT_EQ(z(1, 0), -10.0f);
  // Each fire's sum is truncated to a byte: 0.5 → 127, then 127/255 + 0.5 → 254.
  EXPECT_EQ(col(1, 0)[0], 229);
  EXPECT_EQ(col(1, 0)[1], 254);
  EXPECT_EQ(col(1, 0)[2], 255);  // 0.7 + 0.6, clamped
  // The later fire overwrites the coordinates.
  EXPECT_EQ(static_cast<Point2*>(bm.GetChannel(GB_CHAN_UV))[1], Point2(0.3f, 0.4f));
}

TEST_F(MtlApplyTest, OnlyTheAreaImageAndRecordsShareIsProcessed) {
  s.rows[MTL_ROW_COVERAGE].use = true;
  s.rows[MTL_ROW_COLOR].use = true;
  // Copying would turn every processed pixel white, so a pixel that stays black was not visited at
  // all.
  s.copyRGB = true;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) bm.Pixel(x, y) = {1, 1, 1, 1};
  PixelRecords small;
  small.allocate(2, 1, false);
  small.record(0, 0, Color(1, 1, 1), Color(0, 0, 0), true);
  small.record(1, 0, Color(1, 1, 1), Color(0, 0, 0), true);
  ASSERT_TRUE(applyMtlEffect(s, {&small}, bm, nullptr));
  EXPECT_EQ(cov(0, 0), 255);
  EXPECT_EQ(cov(1, 0), 255);
  EXPECT_EQ(col(1, 0)[0], 255);
  EXPECT_EQ(col(2, 0)[0], 0) << "beyond the records' width";
  EXPECT_EQ(col(0, 1)[0], 0) << "beyond the records' height";
  // Records larger than the image are addressed by their own width.
  PixelRecords wide;
  wide.allocate(6, 3, false);
  record(wide, 1, 1, 1.0f, 1.0f);  // index 7 in the records, 5 in the image
  // Emptied first, so that the 255 below can only come from the next call.
  bm.CoverageChannel()[1 * 4 + 1] = 0;
  ASSERT_TRUE(applyMtlEffect(s, {&wide}, bm, nullptr));
  EXPECT_EQ(cov(1, 1), 255);
  EXPECT_EQ(cov(3, 0), 0);
}

TEST_F(MtlApplyTest, MissingChannelsAndSkippedFiresChangeNothing) {
  Bitmap bare(4, 2);
  bare.CreateChannels(GB_CHAN_COVERAGE);
  s.rows[MTL_ROW_MATERIAL].use = true;  // no such channel
  s.rows[MTL_ROW_COVERAGE].use = true;
  PixelRecords never;
  record(fire, 0, 0, 1, 1);
  // A null entry and records that were never allocated are passed over, and the fire after them is
  // still applied.
  ASSERT_TRUE(applyMtlEffect(s, {nullptr, &never, &fire}, bare, nullptr));
  EXPECT_EQ(bare.CoverageChannel()[0], 255);
  EXPECT_EQ(bare.GetChannel(GB_CHAN_MTL_ID), nullptr);
  // The requirement follows the switched-on rows, not the image: the material channel is listed
  // although this image lacks it.
  EXPECT_EQ(s.channelsRequired(), GB_CHAN_MTL_ID | GB_CHAN_COVERAGE);
}

class AbortAfter : public CheckAbortCallback {
 public:
  // Lets the given number of calls pass and asks for the abort on the next one: with 0 the very
  // first call aborts, with 100 the eight rows here finish.
  explicit AbortAfter(int calls) : left_(calls) {}
  bool Progress(int done, int total) override {
    asked.push_back(done);
    EXPECT_EQ(total, 8);
    return --left_ < 0;
  }
  std::vector<int> asked;

 private:
  int left_;
};

TEST_F(MtlApplyTest, AbortIsAskedEveryFourthRowAndStopsAtOnce) {
  bm.Resize(2, 8);
  bm.CreateChannels(GB_CHAN_COVERAGE);
  fire.allocate(2, 8, false);
  for (int y = 0; y < 8; ++y) record(fire, 0, y, 1, 1);
  s.rows[MTL_ROW_COVERAGE].use = true;
  AbortAfter keepGoing(100);
  EXPECT_TRUE(applyMtlEffect(s, {&fire}, bm, &keepGoing));
  EXPECT_EQ(keepGoing.asked, (std::vector<int>{0, 4}));

  bm.CreateChannels(0);
  // The first run left 255 in all 2 · 8 = 16 bytes, which would hide where the second run stops.
  std::fill_n(bm.CoverageChannel(), 16, 0);
  AbortAfter stopFirst(0);
  // The question comes after a row is written, not before it, so an abort on the first call still
  // leaves row 0 done. Index 2 is the start of row 1 in this image of width 2.
  EXPECT_FALSE(applyMtlEffect(s, {&fire}, bm, &stopFirst));
  EXPECT_EQ(bm.CoverageChannel()[0], 255) << "row 0 stays written";
  EXPECT_EQ(bm.CoverageChannel()[2], 0) << "row 1 never ran";
}

}  // namespace
