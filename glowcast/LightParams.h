#pragma once
/// \file The fire light's parameter blocks, parameter ids and the plain
/// copy of their values that rendering reads.

#include "host/class_id.h"
#include "host/iparamb2.h"
#include "host/math.h"
#include "host/time.h"

constexpr Class_ID IGNIREX_LIGHT_CLASS_ID(0x18CBC9CD, 0x62460BFC);

/// Block ids and the light's references that hold them.
enum LightBlock : BlockID { PB_GENERAL = 0, PB_SHADOW = 1, PB_SUBLIGHT = 3 };
enum LightRef : int {
  REF_GENERAL = 0,
  REF_SUBLIGHT = 1,
  REF_SHADOW = 2,
  REF_SHADOW_TYPE = 3,
  REF_FIRST_LIGHT_ATMOS = 20,   ///< light atmosphere k: 20 + 5k
  REF_FIRST_SHADOW_ATMOS = 21,  ///< shadow atmosphere k: 21 + 5k
  REF_STRIDE = 5,
  LIGHT_REF_COUNT = 1000,
};
/// Entries each list can hold within the reference slots.
constexpr int MAX_LIST_ENTRIES = (LIGHT_REF_COUNT - REF_FIRST_SHADOW_ATMOS - 1) / REF_STRIDE + 1;

// Block 0 ("params").
enum GeneralParam : ParamID {
  PG_ONOFF = 0, PG_MULTIPLIER = 1, PG_COLOFFSET = 2, PG_CORRECTION = 3, PG_EMITTYPE = 4,
  PG_RADIUS = 5, PG_LIGHTS = 6, PG_BLUR = 7, PG_SOURCE = 8, PG_ATTENSTART = 9, PG_ATTENEND = 10,
  PG_SHADE = 11, PG_SHIFT = 12, PG_LIGHT_ATMOS = 13, PG_TRACE_RADIUS = 14, PG_DITHER = 15,
  PG_NTH_FLAME = 16, PG_NTH_POINT = 17, PG_LIMIT = 18, PG_USE_LIMIT = 19, PG_SHADE_STRENGTH = 20,
  PG_VIEW_COLOR = 21, PG_SWAP_NAMES = 22, PG_AMBIENT_ONLY = 23, PG_AFFECT_SPECULAR = 24,
  PG_AFFECT_DIFFUSE = 25,
};
// Block 3 ("Sub Params").
enum SublightParam : ParamID { PS_SEGS = 0, PS_ROWS = 1, PS_COLSTEP = 2 };
// Block 1 ("Shadow Params").
enum ShadowParam : ParamID {
  PH_CAST = 0, PH_DENSITY = 1, PH_ATTENSTART = 2, PH_ATTENEND = 3, PH_COLOR = 4,
  PH_ATMOS = 5, PH_ATMOS_ON = 6, PH_SWAP_NAMES = 7,
};

/// Colour correction of "correctiontype".
enum Correction : int { CORRECT_ADD = 0, CORRECT_SUB = 1, CORRECT_MIX = 2 };
/// "emittype": colours traced per sample, or cached per sublight.
enum Emission : int { EMIT_RAYTRACED = 0, EMIT_CACHED = 1 };

/// Every parameter of the three blocks at one time.
struct LightParamCache {
  bool on = true;
  float multiplier = 1;
  bool shade = true;
  float shadeStrength = 100;
  Color colorOffset;
  Color viewColor{1.0f, 0.7f, 0.0f};
  int correction = CORRECT_ADD;
  int emitType = EMIT_CACHED;
  float radius = 100, shift = 0;
  int lights = 1;
  float blur = 0;
  int source = 1;
  float attenStart = 0, attenEnd = 1000;
  float traceRadius = 10;
  float dither = 0.05f;
  int nthFlame = 2, nthPoint = 4, limit = 100;
  bool useLimit = false;
  bool swapLightNames = false;
  bool ambientOnly = false, affectSpecular = true, affectDiffuse = true;
  int segs = 3, rows = 2;
  float colorStep = 0.1f;
  bool castShadows = false;
  float shadowDensity = 1;
  Color shadowColor;
  float shadowAttenStart = 0, shadowAttenEnd = 0;
  bool shadowAtmosOn = false;
  bool swapShadowNames = false;
  /// "multiplier" × "Nth flame" × "Nth point" / 500.
  float effectiveMultiplier = 0.016f;
};

class ClassDesc2;
/// The light's class descriptor (public, with the three automatic blocks).
ClassDesc2* GetIgnirexLightDesc();
