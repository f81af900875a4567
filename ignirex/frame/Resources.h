#pragma once
/// \file Resource ids of the fire module: string-table entries, cursors and
/// dialog templates.

#include "host/plugin.h"

// String-table entries shared by several classes.
enum IgnirexString : int {
  IDS_LIBDESCRIPTION = 1,
  IDS_SHAPE_CLASS_NAME = 2,
  IDS_FIRE_CLASS_NAME = 3,
  IDS_ROLLOUT_APPEARANCE = 4,
  IDS_ROLLOUT_TOPOLOGY = 5,
  IDS_ROLLOUT_PARTICLES = 6,
  IDS_ROLLOUT_ABOUT = 7,
  IDS_ROLLOUT_FRACTALS = 8,
  IDS_ROLLOUT_MAPPING = 9,
  IDS_ROLLOUT_PRESETS = 10,
  IDS_ROLLOUT_MISC = 11,
  IDS_XYZ_COORDINATES = 12,
  IDS_TEXMAP_CLASS_NAME = 13,
  IDS_VEC_CATEGORY = 2062,
  IDS_VEC_CLASS_NAME = 2063,
  IDS_MAIN_PARAMETERS = 2064,
  IDS_GEN_CLASS_NAME = 2065,
  IDS_GEN_CATEGORY = 2066,
  IDS_ATMOSPHERIC_CATEGORY = 2067,
  IDS_EFFECT_CLASS_NAME = 2068,
  // The material-ID effect's parameter names.
  IDS_MTL_ID = 2071,
  IDS_MAT_BRIGHT = 2072,
  IDS_MAT_DENSITY = 2073,
  IDS_G_BRIGHT = 2074,
  IDS_G_DENSITY = 2075,
  IDS_NC_BRIGHT = 2076,
  IDS_NC_DENSITY = 2077,
  IDS_Z_BRIGHT = 2078,
  IDS_Z_DENSITY = 2079,
  IDS_COL_BRIGHT = 2080,
  IDS_COL_DENSITY = 2081,
  IDS_UV_BRIGHT = 2082,
  IDS_UV_DENSITY = 2083,
  IDS_COV_BRIGHT = 2084,
  IDS_COV_DENSITY = 2085,
};

// Cursor resources, in the order the module loads them.
enum IgnirexCursor : int {
  IDC_LINK_CURSOR = 111,
  IDC_CURSOR_113 = 113,
  IDC_CURSOR_112 = 112,
  IDC_CURSOR_114 = 114,
  IDC_CURSOR_115 = 115,
};

// Dialog templates.
enum IgnirexDialog : int {
  IDD_PROGRESS = 102,  ///< the progress window of the flame build
  IDD_PRESETS = 112,          ///< the Fire's presets dialog
  IDD_IMPORT_PRESETS = 131,   ///< presets to copy from another preset file
  IDD_MTL_EFFECT = 107,       ///< the material-ID effect's rollout
  IDD_ATMOS_LIST = 135,       ///< the list of the scene's fires to add to an effect
  IDD_FRACTAL_TEXMAP = 132,   ///< the fractal texture map's "Fractal params" rollout
};

/// The module's string table, cursor list and dialog templates.
const LibResourceTable* IgnirexResources();
