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
};

/// The module's string table, cursor list and dialog templates.
const LibResourceTable* IgnirexResources();
