/*
 * Turns a rendered bitmap and its optional extras into the named float channels and header
 * attributes of an EXR file. MakeExrLayers goes through the sources in a fixed order and hands
 * Builder a function of the pixel index for each channel, which is evaluated at once into storage
 * of the channel's own. R, G, B, A and Z have to come first, because ExrLayers refers to alpha and
 * depth by the indices 3 and 4. Optional sources that are absent, or extras whose size does not
 * fit the image, add no channel.
 */
#include "output/ExrLayers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "host/bitmap.h"
#include "host/render_extras.h"
#include "output/Cryptomatte.h"

namespace {

// Appends channels to an ExrLayers it only refers to, so that object must outlive it. The order of
// the Add calls is the order of the channels.
class Builder {
 public:
  Builder(ExrLayers& out, size_t pixels) : out_(out), pixels_(pixels) {}
  // `value` is called for every pixel before Add returns and is not kept, so callers may pass
  // lambdas that capture loop variables by reference.
  template <class Fn>
  void Add(const std::string& name, bool half, Fn value) {
    ExrChannel c{name, half, std::vector<float>(pixels_)};
    for (size_t i = 0; i < pixels_; ++i) c.values[i] = value(i);
    out_.channels.push_back(std::move(c));
  }

 private:
  ExrLayers& out_;
  size_t pixels_;
};

// A layer name from an effect's name: letters, digits and '_' only, unique.
std::string LayerName(const std::string& name, std::set<std::string>& taken) {
  // Two effects called "Camp Fire" become "fire_Camp_Fire" and "fire_Camp_Fire_2"; an empty name
  // becomes "fire_effect".
  std::string base = "fire_";
  for (unsigned char c : name) base += std::isalnum(c) ? char(c) : '_';
  if (base == "fire_") base += "effect";
  std::string unique = base;
  // The insertion both tests a candidate and reserves it, so the loop ends with the returned name
  // already in `taken`.
  for (int k = 2; !taken.insert(unique).second; ++k) unique = base + "_" + std::to_string(k);
  return unique;
}

// Keys are index + 1 as text: the first node name is stored under "1", and id 0 has no entry.
std::string IdNames(const RenderExtras& extras) {
  nlohmann::json table = nlohmann::json::object();
  for (size_t k = 0; k < extras.nodeNames.size(); ++k) table[std::to_string(k + 1)] = extras.nodeNames[k];
  return table.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Expects RANKS entries for each pixel, stored pixel after pixel; the caller checks the total,
// nothing here does.
void AddCryptomatte(Builder& add, ExrLayers& out, const CoverageMatte& matte) {
  std::vector<float> ids(matte.names.size());
  // Hashed once per name here, so the pixel loops below only look ids up.
  for (size_t k = 0; k < ids.size(); ++k) ids[k] = CryptomatteId(matte.names[k]);
  constexpr int RANKS = CoverageMatte::RANKS;
  const char* parts = "RGBA";
  for (int layer = 0; layer < RANKS / 2; ++layer) {
    char name[32];
    for (int c = 0; c < 4; ++c) {
      std::snprintf(name, sizeof name, "%s%02d.%c", CRYPTO_OBJECT_LAYER, layer, parts[c]);
      // Each layer holds two ranks as id and coverage pairs: R and G carry the first, B and A the
      // second. For layer 1 and channel B, c is 2, which gives rank 3 and an id.
      const int rank = 2 * layer + c / 2;
      const bool isId = c % 2 == 0;
      // Stored as full floats whatever the caller chose for colours: rounding to half would change
      // an id's bits, and it would no longer match the manifest.
      add.Add(name, false, [&](size_t i) {
        const CoverageEntry& e = matte.entries[i * RANKS + size_t(rank)];
        // A negative name index marks a rank without a name; its id and its coverage both become
        // 0, and `ids` is not indexed.
        if (e.name < 0) return 0.0f;
        return isId ? ids[size_t(e.name)] : e.coverage;
      });
    }
  }
  // All four attributes share this prefix, which ties them to one layer by the hash of its name.
  const std::string key = "cryptomatte/" + CryptomatteKey(CRYPTO_OBJECT_LAYER) + "/";
  out.attributes.push_back({key + "name", CRYPTO_OBJECT_LAYER});
  out.attributes.push_back({key + "hash", "MurmurHash3_32"});
  out.attributes.push_back({key + "conversion", "uint32_to_float32"});
  out.attributes.push_back({key + "manifest", CryptomatteManifest(matte.names)});
}

}  // namespace

// Each assignment is also the return value, so it sets the flag and reports true. Words add up
// over several calls: "fire" and then "crypto" leaves both set, until "none" resets them.
bool ParseAov(const std::string& word, AovOptions& options) {
  if (word == "fire") return options.fire = true;
  if (word == "crypto") return options.crypto = true;
  if (word == "all") return options.fire = options.crypto = true;
  if (word == "none") {
    options = AovOptions();
    return true;
  }
  return false;
}

int ExrChannelsAtMost(const AovOptions& aov, int atmospherics) {
  // R, G, B, A, Z, N.X/Y/Z, id, objectID, coverage, mtlID, UV.u/v,
  // nonclamped.R/G/B and gbcolor.R/G/B; four per fire layer; twelve of
  // the Cryptomatte.
  constexpr int ALWAYS = 20;
  // With three effects and the fire layers on, this is 20 + 4 * 3 = 32 channels; a negative effect
  // count is taken as 0.
  return ALWAYS + (aov.fire ? 4 * std::max(atmospherics, 0) : 0) +
         (aov.crypto ? 2 * CoverageMatte::RANKS : 0);
}

std::vector<std::pair<std::string, std::string>> AovDescriptions() {
  return {
      {"R,G,B,A", "the image, linear, alpha premultiplied (always)"},
      {"Z", "distance along the view axis, +infinity where no surface (always)"},
      {"N.X,N.Y,N.Z", "camera-space surface normal (always)"},
      {"id", "the node each pixel shows, numbered from 1; the names are in the header's ignirex/idNames (always)"},
      {"objectID", "the G-buffer object id: the node's id, or what a render effect wrote (always)"},
      {"coverage", "how much of the pixel surfaces or tagged fire cover, 0..1 (always)"},
      {"mtlID", "material effects id (when a render effect asks for it)"},
      {"UV.u,UV.v", "texture coordinates, or a fire's heat and colour position (when a render effect asks)"},
      {"nonclamped.R,G,B", "colour beyond 1 (when a render effect asks for it)"},
      {"gbcolor.R,G,B", "the G-buffer's 8-bit colour (when a render effect asks for it)"},
      {"fire", "--aov fire: each fire's own emitted colour (unclamped) and opacity as fire_<name>.R,G,B,A"},
      {"crypto", "--aov crypto: Cryptomatte CryptoObject00..02 of nodes and fires, manifest in the header"},
  };
}

ExrLayers MakeExrLayers(const Bitmap& bmIn, const RenderExtras* extras, const AovOptions& aov, bool half) {
  Bitmap& bm = const_cast<Bitmap&>(bmIn);  // channel storage is only read
  const size_t n = size_t(bm.Width()) * size_t(bm.Height());
  ExrLayers out;
  Builder add(out, n);
  const std::vector<RGBA>& px = bm.Pixels();
  add.Add("R", half, [&](size_t i) { return px[i].r; });
  add.Add("G", half, [&](size_t i) { return px[i].g; });
  add.Add("B", half, [&](size_t i) { return px[i].b; });
  add.Add("A", half, [&](size_t i) { return px[i].a; });
  const float* z = bm.ZChannel();
  add.Add("Z", false, [&](size_t i) {
    // Depth is stored negative in front of the camera, so the sign is flipped. Values at or below
    // half of GB_Z_EMPTY count as no surface, and so does a bitmap without depth, which keeps Z
    // present at its index in either case.
    return z && z[i] > GB_Z_EMPTY * 0.5f ? -z[i] : std::numeric_limits<float>::infinity();
  });
  if (const Point3* normal = bm.NormalChannel()) {
    add.Add("N.X", half, [&](size_t i) { return normal[i].x; });
    add.Add("N.Y", half, [&](size_t i) { return normal[i].y; });
    add.Add("N.Z", half, [&](size_t i) { return normal[i].z; });
  }
  const uint16_t* objectId = bm.ObjectIdChannel();
  // The size test keeps the pixel index inside `id`. The name table is written only together with
  // the channel it explains.
  if (extras && extras->id.size() == n) {
    add.Add("id", false, [&](size_t i) { return float(extras->id[i]); });
    out.attributes.push_back({"ignirex/idNames", IdNames(*extras)});
  }
  if (objectId) add.Add("objectID", false, [&](size_t i) { return float(objectId[i]); });
  if (const uint8_t* cov = bm.CoverageChannel()) add.Add("coverage", false, [&](size_t i) { return cov[i] / 255.0f; });
  if (const auto* mtl = static_cast<const uint8_t*>(bm.GetChannel(GB_CHAN_MTL_ID)))
    add.Add("mtlID", false, [&](size_t i) { return float(mtl[i]); });
  if (const auto* uv = static_cast<const Point2*>(bm.GetChannel(GB_CHAN_UV))) {
    add.Add("UV.u", false, [&](size_t i) { return uv[i].x; });
    add.Add("UV.v", false, [&](size_t i) { return uv[i].y; });
  }
  if (const auto* real = static_cast<const RealPixel*>(bm.GetChannel(GB_CHAN_REALPIX))) {
    add.Add("nonclamped.R", half, [&](size_t i) { return ExpandRealPixel(real[i]).r; });
    add.Add("nonclamped.G", half, [&](size_t i) { return ExpandRealPixel(real[i]).g; });
    add.Add("nonclamped.B", half, [&](size_t i) { return ExpandRealPixel(real[i]).b; });
  }
  if (const auto* col = static_cast<const uint8_t*>(bm.GetChannel(GB_CHAN_COLOR))) {
    add.Add("gbcolor.R", half, [&](size_t i) { return col[3 * i] / 255.0f; });
    add.Add("gbcolor.G", half, [&](size_t i) { return col[3 * i + 1] / 255.0f; });
    add.Add("gbcolor.B", half, [&](size_t i) { return col[3 * i + 2] / 255.0f; });
  }
  if (extras && aov.fire) {
    std::set<std::string> taken;
    for (const AtmosphereLayer& layer : extras->atmosLayers) {
      // Skipped before LayerName is called, so a layer of the wrong size does not use up a name.
      if (layer.emitted.size() != n || layer.opacity.size() != n) continue;
      const std::string name = LayerName(layer.name, taken);
      add.Add(name + ".R", half, [&](size_t i) { return layer.emitted[i].r; });
      add.Add(name + ".G", half, [&](size_t i) { return layer.emitted[i].g; });
      add.Add(name + ".B", half, [&](size_t i) { return layer.emitted[i].b; });
      add.Add(name + ".A", half, [&](size_t i) {
        const Color& o = layer.opacity[i];
        // Opacity is kept per colour but a layer has one alpha, so the mean is stored: 0.2, 0.4
        // and 0.6 give 0.4.
        return (o.r + o.g + o.b) / 3;
      });
    }
  }
  // AddCryptomatte indexes up to n * RANKS entries without a check of its own.
  if (extras && aov.crypto && extras->coverage.entries.size() == n * CoverageMatte::RANKS)
    AddCryptomatte(add, out, extras->coverage);
  return out;
}
