#pragma once
/// \file What a fire offers outside its module for its colours: the four
/// palettes of its colour field as lists of knots, and which pair the field
/// shows. The scene loader and `ignirex info` reach it through the fire's
/// FIRE_PALETTES_INTERFACE, as they reach its presets.

#include <cstdint>
#include <vector>

#include "host/time.h"

/// Interface number under which a fire answers IFirePalettes.
constexpr uint32_t FIRE_PALETTES_INTERFACE = 0x2710FFFC;

/// The colour field's palettes, in reference order: the emitted field's pair,
/// then the subtracted field's.
constexpr int FIRE_PALETTE_COUNT = 4;
inline constexpr const char* FIRE_PALETTE_NAMES[FIRE_PALETTE_COUNT] = {
    "Emitted Out", "Emitted Up", "Subtracted Out", "Subtracted Up"};
/// A palette gives colours from two knots on; with fewer it gives black.
constexpr int FIRE_PALETTE_MIN_KNOTS = 2;

/// The field's modes: which pair it shows (the fire's "Sub/Add color").
constexpr int FIRE_FIELD_MODE_COUNT = 2;
inline constexpr const char* FIRE_FIELD_MODE_NAMES[FIRE_FIELD_MODE_COUNT] = {"Emitted",
                                                                             "Subtracted"};

/// One knot: a position in [0, 1] and an unclamped colour.
struct PaletteKnot {
  float position = 0;
  float r = 0, g = 0, b = 0;
  bool operator==(const PaletteKnot&) const = default;
};

class IFirePalettes {
 public:
  virtual ~IFirePalettes() = default;
  /// The knots of palette `i` (0 to FIRE_PALETTE_COUNT - 1) at t, in order;
  /// empty for another index or a fire without a colour field.
  virtual std::vector<PaletteKnot> paletteKnots(int i, TimeValue t) = 0;
  /// Gives palette `i` exactly these knots, as constants, ordered by position
  /// (equal positions keep their order and make a sharp step). False, with
  /// the palette left as it was, for another index or when no knot can be made.
  virtual bool setPaletteKnots(int i, const std::vector<PaletteKnot>& knots) = 0;
  /// The field's mode (FIRE_FIELD_MODE_NAMES).
  virtual int fieldMode() = 0;
  /// Sets the mode, and with it the fire's "Sub/Add color"; false for a
  /// mode out of range.
  virtual bool setFieldMode(int mode) = 0;
};
