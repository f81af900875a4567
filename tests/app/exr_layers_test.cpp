// EXR layers of a frame: names in order, depth as a positive distance, the
// id table, optional layers, and the Cryptomatte hash against the published
// examples.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

#include "host/bitmap.h"
#include "host/render_extras.h"
#include "output/Cryptomatte.h"
#include "output/ExrLayers.h"

namespace {

// Checks how a rendered bitmap and its extras become named float channels for an EXR, and how
// names hash to Cryptomatte ids. The fixture fills a two-pixel bitmap with a surface in pixel 0
// and background in pixel 1; a test may add channels, fires and coverage before it calls
// MakeExrLayers and looks channels up by name. Hash ids are compared as bit patterns where the
// exact bits matter, since a hash read as a float has no useful magnitude.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(Cryptomatte, HashesMatchPublishedValues) {
  struct Case {
    const char* text;
    uint32_t hash;
  } cases[] = {
      {"", 0},
      {"hello", 0x248bfa47},
      {"The quick brown fox jumps over the lazy dog", 0x2e4ff723},
      // The manifest examples of the convention's description.
      {"bunny", 0x13851a76},
      {"default", 0x42c9679f},
      {"bunny_porcelain_mat", 0xb24b26d4},
  };
  for (const Case& c : cases) EXPECT_EQ(MurmurHash3_32(c.text), c.hash) << c.text;
  EXPECT_EQ(MurmurHash3_32("", 1), 0x514e28b7u);
}

// Bit 23, the lowest exponent bit, flips when the exponent is 0 or 255: 0xFF800001 becomes
// 0xFF000001. Left alone, 255 would give an infinity or a NaN, and 0 a denormal.
TEST(Cryptomatte, IdsKeepTheBitsButNeverAnExtremeExponent) {
  EXPECT_EQ(Bits(CryptomatteId(0x13851a76u)), 0x13851a76u);
  EXPECT_EQ(Bits(CryptomatteId(0x00000005u)), 0x00800005u);  // exponent 0 → 1
  EXPECT_EQ(Bits(CryptomatteId(0xFF800001u)), 0xFF000001u);  // exponent 255 → 254, sign kept
  EXPECT_TRUE(std::isfinite(CryptomatteId(0x7FFFFFFFu)));
  EXPECT_EQ(CryptomatteHex(CryptomatteId("bunny")), "13851a76");
  // Parsed rather than compared as text, so key order and spacing in the manifest are free.
  const auto manifest = nlohmann::json::parse(CryptomatteManifest({"bunny", "default"}));
  EXPECT_EQ(manifest, (nlohmann::json{{"bunny", "13851a76"}, {"default", "42c9679f"}}));
  EXPECT_EQ(CryptomatteKey("CryptoObject").size(), 7u);
}

// The pointer leads into `l`, so it holds while those layers live unchanged; null means no such
// channel.
const ExrChannel* Find(const ExrLayers& l, const std::string& name) {
  for (const ExrChannel& c : l.channels)
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<std::string> Names(const ExrLayers& l) {
  std::vector<std::string> names;
  for (const ExrChannel& c : l.channels) names.push_back(c.name);
  return names;
}

// Two pixels: a surface at camera z -12 and the background.
struct ExrLayersTest : ::testing::Test {
  void SetUp() override {
    bm.Resize(2, 1);
    bm.CreateChannels(GB_CHAN_RENDERED);
    bm.Pixel(0, 0) = {0.5f, 0.25f, 2.0f, 1.0f};
    bm.ZChannel()[0] = -12.0f;
    bm.ObjectIdChannel()[0] = 7;
    bm.CoverageChannel()[0] = 255;
    extras.nodeNames = {"Ground", "Logs"};
    // Ids count from 1 into nodeNames, so 2 is "Logs"; 0 stands for no node.
    extras.id = {2, 0};
  }
  Bitmap bm;
  RenderExtras extras;
};

TEST_F(ExrLayersTest, BeautyFirstThenTheGBufferWithPositiveDepth) {
  ExrLayers l = MakeExrLayers(bm, &extras, {}, true);
  // The order matters: alphaChannel and zChannel below are positions in this list.
  EXPECT_EQ(Names(l), (std::vector<std::string>{"R", "G", "B", "A", "Z", "N.X", "N.Y", "N.Z", "id", "objectID",
                                                "coverage"}));
  EXPECT_EQ(l.alphaChannel, 3);
  EXPECT_EQ(l.zChannel, 4);
  EXPECT_TRUE(Find(l, "R")->half);
  EXPECT_FALSE(Find(l, "Z")->half);
  EXPECT_EQ(Find(l, "Z")->values[0], 12.0f);
  EXPECT_TRUE(std::isinf(Find(l, "Z")->values[1]) && Find(l, "Z")->values[1] > 0);
  EXPECT_EQ(Find(l, "id")->values[0], 2.0f);
  EXPECT_EQ(Find(l, "objectID")->values[0], 7.0f);
  EXPECT_EQ(Find(l, "coverage")->values, (std::vector<float>{1.0f, 0.0f}));
  ASSERT_EQ(l.attributes.size(), 1u);
  EXPECT_EQ(l.attributes[0].first, "ignirex/idNames");
  EXPECT_EQ(nlohmann::json::parse(l.attributes[0].second), (nlohmann::json{{"1", "Ground"}, {"2", "Logs"}}));
}

TEST_F(ExrLayersTest, ChannelsOfRenderEffectsAndOptionalLayers) {
  bm.CreateChannels(GB_CHAN_MTL_ID | GB_CHAN_UV | GB_CHAN_REALPIX | GB_CHAN_COLOR);
  static_cast<uint8_t*>(bm.GetChannel(GB_CHAN_MTL_ID))[1] = 3;
  static_cast<Point2*>(bm.GetChannel(GB_CHAN_UV))[1] = {0.25f, 0.75f};
  static_cast<RealPixel*>(bm.GetChannel(GB_CHAN_REALPIX))[1] = MakeRealPixel(4.0f, 0, 0);
  extras.atmosLayers.push_back({"Camp fire", {Color(), Color(3, 2, 1)}, {Color(), Color(0.3f, 0.6f, 0.9f)}});
  // The space in "Camp fire" becomes an underscore, so both fires would be fire_Camp_fire; the
  // second gets _2.
  extras.atmosLayers.push_back({"Camp_fire", {Color(), Color()}, {Color(), Color()}});
  extras.coverage.names = {"Ground", "Logs", "Camp fire"};
  // RANKS entries per pixel, one pixel after the other: entries 0 and 1 are the first two ranks of
  // pixel 0.
  extras.coverage.entries.assign(2 * CoverageMatte::RANKS, CoverageEntry());
  // This index counts from 0, unlike extras.id: 1 is "Logs".
  extras.coverage.entries[0] = {1, 0.75f};
  extras.coverage.entries[1] = {2, 0.25f};
  AovOptions aov;
  ASSERT_TRUE(ParseAov("all", aov));
  EXPECT_FALSE(ParseAov("glow", aov));
  ExrLayers l = MakeExrLayers(bm, &extras, aov, false);
  EXPECT_EQ(Find(l, "mtlID")->values[1], 3.0f);
  EXPECT_EQ(Find(l, "UV.v")->values[1], 0.75f);
  EXPECT_NEAR(Find(l, "nonclamped.R")->values[1], 4.0f, 4.0f / 128);
  ASSERT_NE(Find(l, "gbcolor.B"), nullptr);
  EXPECT_EQ(Find(l, "fire_Camp_fire.R")->values[1], 3.0f);
  EXPECT_NEAR(Find(l, "fire_Camp_fire.A")->values[1], 0.6f, 1e-6f);
  EXPECT_NE(Find(l, "fire_Camp_fire_2.A"), nullptr) << "names that clash are told apart";
  EXPECT_EQ(Find(l, "CryptoObject00.R")->values[0], CryptomatteId("Logs"));
  EXPECT_EQ(Find(l, "CryptoObject00.G")->values[0], 0.75f);
  EXPECT_EQ(Find(l, "CryptoObject00.B")->values[0], CryptomatteId("Camp fire"));
  // A layer holds two ranks, id and coverage in R and G, then in B and A; layer 02 has ranks 4 and
  // 5.
  EXPECT_EQ(Find(l, "CryptoObject02.A")->values[0], 0.0f);
  EXPECT_EQ(Find(l, "CryptoObject00.R")->values[1], 0.0f) << "an empty rank holds id 0";
  // Half precision would drop hash bits, and the id would no longer match the manifest.
  EXPECT_FALSE(Find(l, "CryptoObject01.R")->half);
}

}  // namespace
