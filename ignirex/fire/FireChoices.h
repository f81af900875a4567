#pragma once
/// \file The values the Fire's choice parameters store: radio button k of a
/// group stores k. "Sub/Add color" stores a FIELD_MODE_* of the colour field
/// (color/ColorField.h) and "Color fractal type" a FractalType
/// (color/Noise.h). Values from files may be any number: code tests for the
/// choice it acts on and treats every other value as the rest do.

/// "Update type": whether changes rebuild the flame shape node at once.
enum UpdateType : int { UPDATE_MANUAL = 0, UPDATE_AUTOMATIC = 1 };

/// "Interpolation of color fractal": the colour fractal is read where the
/// flame was born, or at every sample and its values interpolated.
enum ColorInterpolation : int { INTERPOLATE_BY_FLAME_ORIGIN = 0, INTERPOLATE_BY_VALUE = 1 };

/// "Raytracing detection": camera rays may take the scanline caster, or
/// every ray takes the subdivision tree.
enum RaytracingDetection : int { DETECTION_SMART = 0, DETECTION_ALWAYS_RAYTRACE = 1 };
