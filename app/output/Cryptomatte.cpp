/*
 * Turns names into the ids, key and JSON manifest that a Cryptomatte layer carries. Ids come from
 * one 32-bit hash whose bits are reused as a float, and the manifest prints the bits of that same
 * float. Pixels and manifest therefore match only while both go through CryptomatteId.
 */
#include "output/Cryptomatte.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
constexpr uint32_t C1 = 0xcc9e2d51, C2 = 0x1b873593;
constexpr uint32_t Scramble(uint32_t k) { return Rotl(k * C1, 15) * C2; }
}  // namespace

uint32_t MurmurHash3_32(std::string_view text, uint32_t seed) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  const size_t len = text.size(), blocks = len / 4;
  uint32_t h = seed;
  for (size_t i = 0; i < blocks; ++i) {
    // Joined byte by byte, lowest first, so the text needs no alignment and the hash is the same
    // on any byte order.
    const unsigned char* b = data + 4 * i;
    const uint32_t k = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    h = Rotl(h ^ Scramble(k), 13) * 5 + 0xe6546b64;
  }
  const unsigned char* tail = data + 4 * blocks;
  uint32_t k = 0;
  // For 7 bytes the tail is 3, gathered in k before the single Scramble; a multiple of 4 skips
  // this.
  switch (len & 3) {
    case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1: k ^= tail[0]; h ^= Scramble(k);
  }
  h ^= uint32_t(len);
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

float CryptomatteId(uint32_t hash) {
  uint32_t exponent = (hash >> 23) & 0xFF;
  // Hash 0xFFFFFFFF has exponent 255, lowered to 254, and becomes 0xFF7FFFFF.
  exponent = exponent < 1 ? 1 : exponent > 254 ? 254 : exponent;
  const uint32_t bits = (hash & 0x807FFFFF) | exponent << 23;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

std::string CryptomatteHex(float id) {
  uint32_t bits;
  std::memcpy(&bits, &id, 4);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", bits);
  return hex;
}

std::string CryptomatteKey(std::string_view layerName) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", MurmurHash3_32(layerName));
  return std::string(hex, 7);
}

std::string CryptomatteManifest(const std::vector<std::string>& names) {
  nlohmann::json manifest = nlohmann::json::object();
  for (const std::string& name : names) manifest[name] = CryptomatteHex(CryptomatteId(name));
  // Bytes that are not valid UTF-8 are replaced, where the default handler would throw.
  return manifest.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
