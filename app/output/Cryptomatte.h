#pragma once
/// \file Object ids in the Cryptomatte convention: each name hashed with the
/// 32-bit MurmurHash3, the hash carried as a float whose exponent is kept
/// within 1..254 (so no id is a NaN, an infinity or a denormal), ids and
/// coverages of the ranked names in pairs of channels, and a manifest from
/// names to the ids' hexadecimal bits in the file's header.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// MurmurHash3 (x86, 32 bits) of `text` with `seed`.
uint32_t MurmurHash3_32(std::string_view text, uint32_t seed = 0);
/// The id a hash is stored as: the hash's bits with the exponent clamped to 1..254.
float CryptomatteId(uint32_t hash);
/// The id of a name.
inline float CryptomatteId(std::string_view name) { return CryptomatteId(MurmurHash3_32(name)); }
/// The eight lower-case hexadecimal digits of an id's bits.
std::string CryptomatteHex(float id);
/// The metadata key of a layer: the first seven hexadecimal digits of its name's hash.
std::string CryptomatteKey(std::string_view layerName);
/// The manifest: a JSON object from each name to its id's hexadecimal bits.
std::string CryptomatteManifest(const std::vector<std::string>& names);
