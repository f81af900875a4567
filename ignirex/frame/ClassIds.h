#pragma once
/// \file Class ids of the fire module's nine classes and of the host classes
/// it recognises.

#include "host/class_id.h"

constexpr Class_ID FIRE_CLASS_ID(0x790B204D, 0x5C6A618D);
constexpr Class_ID FLAME_SHAPE_CLASS_ID(0x5A0A4BD1, 0x36923D00);
constexpr Class_ID VECTOR_HELPER_CLASS_ID(0x20071999, 0x26092663);
constexpr Class_ID GENERATOR_HELPER_CLASS_ID(0x20081999, 0x26092663);
constexpr Class_ID KNOT_CLASS_ID(0x22091999, 0x36327);
constexpr Class_ID PALETTE_CLASS_ID(0x22091999, 0x26327);
constexpr Class_ID COLORFIELD_CLASS_ID(0x22091999, 0x16327);
constexpr Class_ID FRACTAL_TEXMAP_CLASS_ID(0x25032000, 0x63070001);
constexpr Class_ID MTL_EFFECT_CLASS_ID(0x1C595837, 0x5F4241DD);

/// Super class of the palette, knot and colour-field classes.
constexpr SClass_ID COLOR_MODEL_SUPER_CLASS_ID = 0x10;
