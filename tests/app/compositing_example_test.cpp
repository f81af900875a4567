// The compositing example as a compositor sees it: its EXR read back with
// OpenImageIO (channel names, depth, ids and the material effect's tags),
// its Cryptomatte decoded by the published convention with a hash written
// here from its definition, and the same bits at 4 x 4 samples on any thread
// count.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CommandLine.h"

namespace fs = std::filesystem;

namespace {

// MurmurHash3, x86, 32 bits, as its author published it.
uint32_t Murmur3(const std::string& key, uint32_t seed = 0) {
  auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
  auto mixK = [&](uint32_t k) { return rotl(k * 0xcc9e2d51u, 15) * 0x1b873593u; };
  uint32_t h = seed;
  const size_t blocks = key.size() / 4;
  for (size_t i = 0; i < blocks; ++i) {
    uint32_t k;
    std::memcpy(&k, key.data() + 4 * i, 4);  // little-endian blocks
    h = rotl(h ^ mixK(k), 13) * 5 + 0xe6546b64u;
  }
  uint32_t k = 0;
  const unsigned char* tail = reinterpret_cast<const unsigned char*>(key.data()) + 4 * blocks;
  switch (key.size() & 3) {
    case 3:
      k ^= uint32_t(tail[2]) << 16;
      [[fallthrough]];
    case 2:
      k ^= uint32_t(tail[1]) << 8;
      [[fallthrough]];
    case 1:
      k ^= tail[0];
      h ^= mixK(k);
  }
  h ^= uint32_t(key.size());
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  return h ^ (h >> 16);
}

// The convention's id of a name: the hash's bits as a float, with bit 23
// flipped when the exponent is all zeros or all ones.
uint32_t IdBits(const std::string& name) {
  uint32_t bits = Murmur3(name);
  const uint32_t exponent = (bits >> 23) & 0xFF;
  if (exponent == 0 || exponent == 0xFF) bits ^= 1u << 23;
  return bits;
}

uint32_t FloatBits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(CompositingExample, TheTestsOwnHashMatchesThePublishedVectors) {
  struct Case {
    const char* key;
    uint32_t seed, hash;
  } cases[] = {
      {"", 0, 0},
      {"", 1, 0x514e28b7},
      {"", 0xffffffff, 0x81f16f39},
      {"\xff\xff\xff\xff", 0, 0x76293b50},
      {"!Ce\x87", 0, 0xf55b516b},
      {"!Ce", 0, 0x7e4a8634},
      {"!C", 0, 0xa0f7b07a},
      {"!", 0, 0x72661cf4},
      {"aaaa", 0x9747b28c, 0x5a97808a},
      {"Hello, world!", 0x9747b28c, 0x24884cba},
  };
  for (const Case& c : cases) EXPECT_EQ(Murmur3(c.key, c.seed), c.hash) << c.key;
  // The convention's own example of a name's id.
  EXPECT_EQ(IdBits("bunny"), 0x13851a76u);
}

struct Exr {
  OIIO::ImageSpec spec;
  std::vector<float> pixels;
  float at(int x, int y, const std::string& channel) const {
    const int c = spec.channelindex(channel);
    EXPECT_GE(c, 0) << channel;
    return c < 0 ? NAN
                 : pixels[(size_t(y) * size_t(spec.width) + size_t(x)) * size_t(spec.nchannels) +
                          size_t(c)];
  }
};

Exr ReadExr(const std::string& path) {
  Exr exr;
  auto in = OIIO::ImageInput::open(path);
  EXPECT_TRUE(in) << OIIO::geterror();
  if (!in) return exr;
  exr.spec = in->spec();
  exr.pixels.resize(size_t(exr.spec.image_pixels()) * size_t(exr.spec.nchannels));
  EXPECT_TRUE(
      in->read_image(0, 0, 0, exr.spec.nchannels, OIIO::TypeDesc::FLOAT, exr.pixels.data()));
  return exr;
}

class CompositingExampleFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = fs::temp_directory_path() / ("ignirex-compositing-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string scene = std::string(IGNIREX_SOURCE_DIR) + "/examples/compositing.json";
    for (int threads : {1, 3}) {
      const std::string path = (dir / ("t" + std::to_string(threads) + ".exr")).string();
      const CommandResult r = RunIgnirex("render " + scene + " -q --width 160 --samples 4 -t " +
                                         std::to_string(threads) + " -o " + path);
      ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    exr = new Exr(ReadExr((dir / "t1.exr").string()));
  }
  static void TearDownTestSuite() {
    delete exr;
    fs::remove_all(dir);
  }
  static inline fs::path dir;
  static inline Exr* exr = nullptr;
};

TEST_F(CompositingExampleFile, HoldsTheLayersByTheNamesCompositorsExpect) {
  ASSERT_TRUE(exr && exr->spec.width == 160 && exr->spec.height == 120);
  const std::vector<std::string>& names = exr->spec.channelnames;
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"R", "G", "B", "A"}));
  for (const char* name :
       {"Z", "N.X", "N.Y", "N.Z", "id", "objectID", "mtlID", "coverage", "UV.u", "UV.v",
        "fire_Campfire.R", "fire_Campfire.G", "fire_Campfire.B", "fire_Campfire.A",
        "CryptoObject00.R", "CryptoObject00.A", "CryptoObject01.G", "CryptoObject02.A"})
    EXPECT_GE(exr->spec.channelindex(name), 0) << name;
  EXPECT_EQ(exr->spec.channelnames[size_t(exr->spec.z_channel)], "Z");

  // Depth: a distance along the view axis, so the level ground lies at one
  // depth along an image row; nothing at all is infinitely far.
  const float bottom = exr->at(0, 119, "Z");
  EXPECT_GT(bottom, 0);
  for (int x : {40, 80, 159}) EXPECT_NEAR(exr->at(x, 119, "Z"), bottom, bottom * 1e-4f) << x;
  EXPECT_LT(exr->at(80, 100, "Z"), exr->at(80, 90, "Z")) << "the ground recedes upwards";
  EXPECT_EQ(exr->at(0, 0, "Z"), INFINITY);

  // The plain ids and their names in the header.
  const auto idNames = nlohmann::json::parse(exr->spec.get_string_attribute("ignirex/idNames"));
  auto nodeAt = [&](int x, int y) -> std::string {
    const int id = int(exr->at(x, y, "id"));
    return id == 0 ? "" : idNames.value(std::to_string(id), "?");
  };
  EXPECT_EQ(nodeAt(0, 0), "");
  EXPECT_EQ(nodeAt(80, 110), "Ground");
  EXPECT_EQ(nodeAt(120, 82), "Log 1");

  // The fire's own layer, unclamped, and the material effect's tags where it is densest.
  int fx = 0, fy = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      if (exr->at(x, y, "fire_Campfire.A") > exr->at(fx, fy, "fire_Campfire.A")) fx = x, fy = y;
  EXPECT_GT(exr->at(fx, fy, "fire_Campfire.A"), 0.5f);
  EXPECT_EQ(exr->at(fx, fy, "mtlID"), 5.0f);
  EXPECT_EQ(exr->at(fx, fy, "objectID"), 9.0f);
  EXPECT_EQ(exr->at(0, 0, "mtlID"), 0.0f);
  float brightest = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) brightest = std::max(brightest, exr->at(x, y, "fire_Campfire.R"));
  EXPECT_GT(brightest, 1.0f) << "the fire's layer is not clamped";
}

TEST_F(CompositingExampleFile, CryptomatteDecodesToTheNodeNames) {
  ASSERT_TRUE(exr && !exr->pixels.empty());
  // The layer's metadata: under the first seven hexadecimal digits of its name's hash.
  char key[9];
  std::snprintf(key, sizeof key, "%08x", Murmur3("CryptoObject"));
  const std::string prefix = "cryptomatte/" + std::string(key, 7) + "/";
  EXPECT_EQ(exr->spec.get_string_attribute(prefix + "name"), "CryptoObject");
  EXPECT_EQ(exr->spec.get_string_attribute(prefix + "hash"), "MurmurHash3_32");
  EXPECT_EQ(exr->spec.get_string_attribute(prefix + "conversion"), "uint32_to_float32");
  const auto manifest = nlohmann::json::parse(exr->spec.get_string_attribute(prefix + "manifest"));
  std::map<uint32_t, std::string> byId;
  for (const auto& [name, hex] : manifest.items()) {
    char own[9];
    std::snprintf(own, sizeof own, "%08x", IdBits(name));
    EXPECT_EQ(hex.get<std::string>(), own) << name;
    byId[IdBits(name)] = name;
  }
  for (const char* name : {"Ground", "Log 1", "Log 2", "Log 3", "Campfire"})
    EXPECT_TRUE(manifest.contains(name));

  // The ranked (name, coverage) pairs of a pixel, most coverage first.
  auto ranks = [&](int x, int y) {
    std::vector<std::pair<std::string, float>> out;
    for (int layer = 0; layer < 3; ++layer)
      for (const char* pair : {"RG", "BA"}) {
        char id[32], cov[32];
        std::snprintf(id, sizeof id, "CryptoObject%02d.%c", layer, pair[0]);
        std::snprintf(cov, sizeof cov, "CryptoObject%02d.%c", layer, pair[1]);
        const float coverage = exr->at(x, y, cov);
        if (coverage <= 0) continue;
        const auto name = byId.find(FloatBits(exr->at(x, y, id)));
        out.push_back({name == byId.end() ? "?" : name->second, coverage});
      }
    return out;
  };
  EXPECT_TRUE(ranks(0, 0).empty()) << "the sky covers nothing";
  const auto ground = ranks(80, 110);
  ASSERT_EQ(ground.size(), 1u);
  EXPECT_EQ(ground[0].first, "Ground");
  EXPECT_NEAR(ground[0].second, 1.0f, 1e-6f);
  const auto log = ranks(120, 82);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].first, "Log 1");
  float sum = 0;
  for (const auto& [name, coverage] : log) {
    EXPECT_TRUE(name == "Log 1" || name == "Campfire") << name;
    sum += coverage;
  }
  EXPECT_NEAR(sum, 1.0f, 1e-5f);
  // Where the fire is densest, it covers most.
  int fx = 0, fy = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      if (exr->at(x, y, "fire_Campfire.A") > exr->at(fx, fy, "fire_Campfire.A")) fx = x, fy = y;
  ASSERT_FALSE(ranks(fx, fy).empty());
  EXPECT_EQ(ranks(fx, fy)[0].first, "Campfire");
}

TEST_F(CompositingExampleFile, IsTheSameBitsOnOneAndThreeThreads) {
  ASSERT_TRUE(exr && !exr->pixels.empty());
  const Exr other = ReadExr((dir / "t3.exr").string());
  ASSERT_EQ(other.spec.channelnames, exr->spec.channelnames);
  ASSERT_EQ(other.pixels.size(), exr->pixels.size());
  size_t differing = 0;
  for (size_t i = 0; i < exr->pixels.size(); ++i)
    differing += FloatBits(other.pixels[i]) != FloatBits(exr->pixels[i]);
  EXPECT_EQ(differing, 0u);
}

}  // namespace
