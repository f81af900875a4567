#pragma once
/// \file The Fire's parameters: stable ids, the six block descriptions and
/// the parameter version.

#include "frame/MBBlockDesc.h"

/// The Fire's parameter version.
constexpr int FIRE_PARAM_VERSION = 13;
constexpr int FIRE_BLOCK_COUNT = 6;

/// Stable parameter ids (what presets, scenes and the version conversion use).
enum FireParamId : int {
  PB_STEP_SIZE = 0,                          ///< "Step size"
  PB_SMOOTH_STEPS = 1,                       ///< "Smooth steps"
  PB_BRIGHTNESS = 2,                         ///< "Brightness"
  PB_DENSITY = 3,                            ///< "Density"
  PB_SUB_ADD_COLOR = 4,                      ///< "Sub/Add color"
  PB_ALPHA_MULTIPLIER = 5,                   ///< "Alpha multiplier"
  PB_ALPHA_BASE_LEVEL = 6,                   ///< "Alpha base level"
  PB_SPAWN_RATE = 256,                       ///< "Spawn Rate"
  PB_KILL_RATE = 257,                        ///< "Kill Rate"
  PB_NUMBER_OF_FLAMES = 258,                 ///< "Number of flames"
  PB_AT_TIME = 259,                          ///< "...at time"
  PB_NUMBER_OF_SEGMENTS = 260,               ///< "Number of segments"
  PB_FLAMMABILITY = 517,                     ///< "Flammability"
  PB_PER_EMITTER = 261,                      ///< "Per emitter"
  PB_DIRECTION = 512,                        ///< "Direction"
  PB_LENGTH = 513,                           ///< "Length"
  PB_INITIAL_SPEED = 514,                    ///< "Initial speed"
  PB_CLOSE_TO_EMITTER = 515,                 ///< "Close to emitter"
  PB_FOLLOW_MOVEMENT = 516,                  ///< "Follow movement"
  PB_UPDATE_TYPE = 518,                      ///< "Update type"
  PB_PERCENT_OF_FLAMES_IN_VIEWPORTS = 519,   ///< "Percent of flames in viewports"
  PB_FLAME_ATTRACTION_RANGE = 520,           ///< "Flame attraction range"
  PB_FLAME_ATTRACTION_STRENGTH = 521,        ///< "Flame attraction strength"
  PB_FOLLOW_STRENGTH = 522,                  ///< "Follow stregth"
  PB_LENGTH_VARIATION = 523,                 ///< "Length variation (%)"
  PB_DISTORTION_SIZE = 768,                  ///< "Distortion size"
  PB_DISTORTION_LEVELS = 769,                ///< "Distortion levels"
  PB_DISTORTION_LEVEL_GAP = 770,             ///< "Distortion level gap"
  PB_DISTORTION_LEVEL_SMOOTH = 771,          ///< "Distortion level smooth"
  PB_DISTORTION_SPEED = 772,                 ///< "Distortion speed"
  PB_DISTORTION_STRENGTH = 773,              ///< "Distortion strength"
  PB_DISTORTION_SHRINK = 774,                ///< "Distortion shrink"
  PB_COLOR_SIZE = 775,                       ///< "Color size"
  PB_COLOR_LEVELS = 776,                     ///< "Color levels"
  PB_COLOR_LEVEL_GAP = 777,                  ///< "Color level gap"
  PB_COLOR_LEVEL_SMOOTH = 778,               ///< "Color level smooth"
  PB_COLOR_SPEED = 779,                      ///< "Color speed"
  PB_COLOR_SHRINK = 780,                     ///< "Color shrink"
  PB_MAPPING_BIAS = 781,                     ///< "Mapping bias"
  PB_RANDOMIZE = 782,                        ///< "Randomize"
  PB_INTERPOLATION_OF_COLOR_FRACTAL = 1285,  ///< "Interpolation of color fractal"
  PB_COLOR_FRACTAL_TYPE = 1284,              ///< "Color fractal type"
  PB_START_FLAME_WIDTH = 1024,               ///< "Start flame width"
  PB_END_FLAME_WIDTH = 1025,                 ///< "End flame width"
  PB_START_FLAME_VARIATION = 1026,           ///< "Start flame variation"
  PB_END_FLAME_VARIATION = 1027,             ///< "End flame variation"
  PB_START_FRACTAL_LOW_BOUND = 1028,         ///< "Start fractal low bound"
  PB_END_FLAME_FRACTAL_BOUND = 1029,         ///< "End flame fractal bound"
  PB_START_FRACTAL_HIGH_BOUND = 1030,        ///< "Start fractal high bound"
  PB_END_FRACTAL_HIGH_BOUND = 1031,          ///< "End fractal high bound"
  PB_START_FRACTAL_CLAMP_LEVEL = 1032,       ///< "Start fractal clamp level"
  PB_END_FRACTAL_CLAMP_LEVEL = 1033,         ///< "End fractal clamp level"
  PB_START_FRACTAL_TIGHTNESS = 1034,         ///< "Start fractal tightness"
  PB_END_FRACTAL_TIGHTNESS = 1035,           ///< "End fractal tightness"
  PB_START_COLOR_FLAME_EDGE = 1036,          ///< "Start color flame edge"
  PB_END_COLOR_FLAME_EDGE = 1037,            ///< "End color flame edge"
  PB_START_CROP_FLAME = 1038,                ///< "Start crop flame"
  PB_END_CROP_FLAME = 1039,                  ///< "End crop flame"
  PB_FADE_START = 1040,                      ///< "Fade start"
  PB_FADE_END = 1041,                        ///< "Fade end"
  PB_START_AFFECT_BRIGHTNESS = 1042,         ///< "Start affect brightness"
  PB_END_AFFECT_BRIGHTNESS = 1043,           ///< "End affect brightness"
  PB_START_AFFECT_COLOR_POS = 1044,          ///< "Start affect color pos"
  PB_END_AFFECT_COLOR_POS = 1045,            ///< "End affect color pos"
  PB_TRACE_EMITTER = 1280,                   ///< "Trace emitter"
  PB_USE_ORIGINAL_OBJECT = 1281,             ///< "Use original object"
  PB_USE_PASS_1_DATA = 1282,                 ///< "Use pass 1 data"
  PB_CLIP_AGAINST_EMITTER = 1283,            ///< "Clip against emitter"
  PB_SHOW_PROGRESS_WINDOW = 1286,            ///< "Show progress window"
  PB_RAYTRACING_DETECTION = 1287,            ///< "Raytracing detection"
  PB_RENDER_ATMOSPHERE = 1288,               ///< "Render atmosphere"
  PB_MINIMUM_LEAF_SIZE = 1289,               ///< "Minimum leaf size"
  PB_SEGMENTS_IN_LEAF = 1290,                ///< "Segments in leaf"
  PB_STRUCTURE_MEMORY_MB = 1291,             ///< "Structure memory (MB)"
  PB_DATA_MEMORY_MB = 1292,                  ///< "Data memory (MB)"
};

/// The six block descriptions in block order.
extern MBBlockDesc* const FireBlockDescs[FIRE_BLOCK_COUNT];
/// Dialog template of each block's rollout.
extern const int FireRolloutTemplates[FIRE_BLOCK_COUNT];
/// Every parameter id, block after block in block order.
extern const int FireParamIds[];
constexpr int FIRE_PARAM_COUNT = 75;
