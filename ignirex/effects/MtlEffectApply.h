#pragma once
/// \file What the material-ID effect does to a finished frame: where a fire's
/// per-pixel records pass a row's thresholds, the row's G-buffer channel
/// takes the row's value. Plain data in, so the rules can be checked without
/// a scene.

#include <cstdint>
#include <vector>

class Bitmap;
class CheckAbortCallback;
class PixelRecords;

/// The seven channel rows, in the order they are applied.
enum MtlEffectRow : int {
  MTL_ROW_MATERIAL = 0,
  MTL_ROW_OBJECT,
  MTL_ROW_NONCLAMPED,
  MTL_ROW_Z,
  MTL_ROW_COLOR,
  MTL_ROW_UV,
  MTL_ROW_COVERAGE,
  MTL_ROW_COUNT
};

/// The G-buffer channel bit each row writes.
uint32_t mtlRowChannel(int row);

/// One row's switches and thresholds.
struct MtlRowSettings {
  bool use = false;
  float brightness = 0.3f;  ///< the row passes where the record colour's average is above it ...
  float density = 0.0f;     ///< ... and (or, with `either`) the opacity's average is above this
  bool either = false;      ///< "OR": one threshold is enough
  bool allRays = false;     ///< the all-ray record instead of the camera-ray record
  bool clear = false;       ///< clear the channel before the fires are applied
};

/// A copy of every parameter of the effect.
struct MtlEffectSettings {
  MtlRowSettings rows[MTL_ROW_COUNT];
  int materialId = 1;  ///< written to the material effects id (low 8 bits)
  int objectId = 1;    ///< written to the object id (low 16 bits)
  bool copyRGB = false;  ///< the colour row copies the image's colour instead
  /// The OR of the channel bits of the rows in use.
  uint32_t channelsRequired() const;
};

/// Applies the rows in use to `bm` for each fire's records in turn (null
/// entries and records that were never allocated are skipped). A row whose
/// channel `bm` lacks is off. `abort` is asked after every fourth image row;
/// when it answers true the effect stops at once. False when it stopped.
bool applyMtlEffect(const MtlEffectSettings& s, const std::vector<const PixelRecords*>& fires,
                    Bitmap& bm, CheckAbortCallback* abort);
