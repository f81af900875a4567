#pragma once
/// \file Resource ids of the light module: string-table entries and dialog
/// templates.

#include "host/plugin.h"

enum GlowcastString : int {
  IDS_GC_LIBDESCRIPTION = 1,
  IDS_GC_CATEGORY = 2,
  IDS_GC_CLASS_NAME = 3,
  IDS_GC_PARAMETERS = 4,
  IDS_GC_SPIN = 5,  ///< the local name of the parameters users never see by name
  IDS_GC_ROLLOUT_GLOBAL = 6,
  IDS_GC_ROLLOUT_SUBLIGHT = 7,
  IDS_GC_ROLLOUT_SHADOW = 8,
  // Local names of the parameters, 9 to 36.
  IDS_ON = 9, IDS_MULTIPLIER, IDS_SHADE, IDS_SHADE_STRENGTH, IDS_COLOR_OFFSET, IDS_VIEW_COLOR,
  IDS_RADIUS, IDS_SHIFT, IDS_LIGHTS, IDS_BLUR, IDS_ATTEN_START, IDS_ATTEN_END, IDS_TRACE_RADIUS,
  IDS_DITHER_LIGHTS, IDS_NTH_FLAME, IDS_NTH_POINT, IDS_LIMIT_LIGHTS, IDS_AMBIENT_ONLY,
  IDS_AFFECT_SPECULAR, IDS_AFFECT_DIFFUSE, IDS_SEGMENTS, IDS_ROWS, IDS_COLOR_STEP,
  IDS_CAST_SHADOWS, IDS_SHADOW_DENSITY, IDS_SHADOW_COLOR, IDS_SHAD_ATTEN_START,
  IDS_SHAD_ATTEN_END,  // 36
};

enum GlowcastDialog : int {
  IDD_GC_GLOBAL = 101,    ///< rollout of block 0
  IDD_GC_ATMOS_LIST = 102,  ///< the atmosphere list dialog
  IDD_GC_SUBLIGHT = 103,  ///< rollout of block 3
  IDD_GC_PROGRESS = 104,  ///< the progress window of sublight colouring
  IDD_GC_SHADOW = 106,    ///< rollout of block 1
};

// Controls of the rollouts beside the parameters' own.
enum GlowcastControl : int {
  IDC_GC_ADD = 1002,
  IDC_GC_LIST = 1004,
  IDC_GC_DEL = 1005,
  IDC_GC_EXCLUDE = 1041,
  IDC_GC_ATMOS_LIST = 1003,  ///< the list box of the atmosphere list dialog
};

/// The module's string table and dialog templates.
const LibResourceTable* GlowcastResources();
