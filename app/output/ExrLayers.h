#pragma once
/// \file The channels and header attributes of a frame's EXR file, named as
/// compositors expect: "R", "G", "B", "A" first, then the depth "Z" (the
/// distance along the view axis, +infinity where no surface), the normal
/// "N.X", "N.Y", "N.Z", the node "id" (with its id → node name table in the
/// header attribute "ignirex/idNames"), the G-buffer's "objectID" and
/// "coverage" (0..1), and each further G-buffer channel a render effect
/// asked for: "mtlID", "UV.u" and "UV.v", "nonclamped.R/G/B", "gbcolor.R/G/B".
/// Optional layers (AovOptions): each atmospheric effect's own emitted colour
/// and opacity as "fire_<name>.R/G/B/A", and the Cryptomatte "CryptoObject00"
/// to "CryptoObject02" with its manifest.

#include <string>
#include <utility>
#include <vector>

class Bitmap;
struct RenderExtras;

/// The optional layers of a frame.
struct AovOptions {
  bool fire = false;    ///< the atmospheric effects' own layers
  bool crypto = false;  ///< the Cryptomatte of nodes and atmospheric effects
};

/// Parses one `--aov` word ("fire", "crypto", "all", or "none", which
/// clears the others) into `options`; false for any other word.
bool ParseAov(const std::string& word, AovOptions& options);
/// The most channels a frame's EXR holds with `aov` and `atmospherics`
/// active atmospheric effects: for estimates made before rendering.
int ExrChannelsAtMost(const AovOptions& aov, int atmospherics);
/// The layers a frame can hold, with what each says, for `--aov list`.
std::vector<std::pair<std::string, std::string>> AovDescriptions();

struct ExrChannel {
  std::string name;
  bool half = false;  ///< stored as half float
  std::vector<float> values;
};

struct ExrLayers {
  std::vector<ExrChannel> channels;
  std::vector<std::pair<std::string, std::string>> attributes;
  int alphaChannel = 3;
  int zChannel = 4;
};

/// The layers of `bm` and, when given, of its extras. `half` stores colours
/// and normals as half floats; depth, ids and coverage stay float.
ExrLayers MakeExrLayers(const Bitmap& bm, const RenderExtras* extras, const AovOptions& aov, bool half);

/// The name of the Cryptomatte layer.
constexpr const char* CRYPTO_OBJECT_LAYER = "CryptoObject";
