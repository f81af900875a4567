#pragma once
/// \file The parameter block "Fractal params" of the fractal texture map:
/// stable ids, and the description the map's MultiBlock is made from. The
/// "Start" parameters are the rollout's "At bottom" column (the flame's
/// bottom, h = 0), the "End" ones its "At top" column (h = 1).

#include "frame/MBBlockDesc.h"

enum TexmapParamId : int {
  TX_START_LOW_BOUND = 4,           ///< "Start fractal low bound"
  TX_END_LOW_BOUND = 5,             ///< "End flame fractal bound"
  TX_START_HIGH_BOUND = 6,          ///< "Start fractal high bound"
  TX_END_HIGH_BOUND = 7,            ///< "End fractal high bound"
  TX_START_CLAMP = 8,               ///< "Start fractal clamp level"
  TX_END_CLAMP = 9,                 ///< "End fractal clamp level"
  TX_START_TIGHTNESS = 10,          ///< "Start fractal tightness"
  TX_END_TIGHTNESS = 11,            ///< "End fractal tightness"
  TX_START_EDGE = 12,               ///< "Start color flame edge"
  TX_END_EDGE = 13,                 ///< "End color flame edge"
  TX_START_AFFECT_BRIGHTNESS = 18,  ///< "Start affect brightness"
  TX_END_AFFECT_BRIGHTNESS = 19,    ///< "End affect brightness"
  TX_START_AFFECT_COLOR_POS = 20,   ///< "Start affect color pos"
  TX_END_AFFECT_COLOR_POS = 21,     ///< "End affect color pos"
  TX_COLOR_SIZE = 22,               ///< "Color size"
  TX_COLOR_LEVELS = 23,             ///< "Color levels"
  TX_COLOR_GAP = 24,                ///< "Color level gap"
  TX_COLOR_SMOOTH = 25,             ///< "Color level smooth"
  TX_COLOR_SPEED = 26,              ///< "Color speed"
  TX_COLOR_SHRINK = 27,             ///< "Color shrink"
  TX_MAPPING_BIAS = 28,             ///< "Mapping bias"
  TX_BRIGHTNESS = 29,               ///< "Brightness"
  TX_OPACITY = 30,                  ///< "Opacity"
  TX_BACKGROUND = 31,               ///< "Background"
  TX_FRACTAL_TYPE = 32,             ///< "Fractal type"
  TX_BASE_TIME = 33,                ///< "Base time" (kept, not read)
  TX_SHOW_COLORS = 34,              ///< "Show colors"
};

/// The map's references, and its sub-animations in the same order.
enum TexmapRef : int { TX_REF_XYZGEN = 0, TX_REF_BLOCK = 1, TX_REF_FIELD = 2, TX_REF_COUNT = 3 };

/// The one block description, at reference TX_REF_BLOCK.
extern MBBlockDesc* const TexmapBlockDescs[1];
/// The palette editor control of the "Fractal params" rollout (template
/// IDD_FRACTAL_TEXMAP).
constexpr int IDC_TEXMAP_EDITOR = 1100;
