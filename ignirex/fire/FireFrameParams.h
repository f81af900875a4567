#pragma once
/// \file The per-frame snapshot of every Fire parameter and the values
/// derived from them. Render-time code reads only this, never the blocks.

#include <cmath>

#include "fire/FireChoices.h"
#include "host/math.h"
#include "host/time.h"

class cPal;

/// The most sub-steps the march takes per step (the panel's limit): between
/// two samples the values are interpolated linearly, so finer sub-steps only
/// cost time, and a count from a file must not turn one ray into hours.
constexpr int MAX_SMOOTH_STEPS = 1000;

struct FireFrameParams {
  TimeValue time = 0;
  float timeSec = 0;
  float stepSize = 1;
  int smoothSteps = 5;
  float invSmoothSteps = 0.2f;
  float brightness = 0.2f;
  float density = 0.1f;
  int subAddColor = 0;
  float alphaMultiplier = 1;
  float alphaBaseComplement = 1;
  int flameNumber = 40;
  TimeValue atTime = -32000;
  int perEmitter = 0;
  float flammability = 15;
  float historySpan = 0;
  float initialSpeed = 1;
  float closeToEmitter = 1;
  TimeValue followMovement = 2400;
  int updateType = UPDATE_MANUAL;  ///< an UpdateType
  int viewportPercent = 25;
  float attractionRangeSq = 1000000;
  float attractionStrength = 0.2f;
  float followStrength = 2;
  float lengthVariation = 0;
  float distortionInvSize = 0.2f;
  float distortionLevels = 3;
  float distortionGap = 2, distortionSmooth = 0.8f;
  float distortionPhase = 0;
  float distortionStrength = 10;
  float distortionShrink = 40.0f / 18;
  float colorInvSize = 0.2f;
  float colorLevels = 3;
  float colorGap = 2, colorSmooth = 0.8f;
  float colorPhase = 0;
  float colorShrink = 80.0f / 18;
  float mappingBias = 1;
  int randomize = 0;
  int colorFractalType = 0;    ///< a FractalType
  int colorInterpolation = INTERPOLATE_BY_FLAME_ORIGIN;  ///< a ColorInterpolation
  float flameStartWidth = 4, flameStartWidthSq = 16;
  float flameEndWidth = 2, flameEndWidthSq = 4;
  float startVariation = 0, endVariation = 0;
  float lowBoundStart = 0, lowBoundEnd = 0, lowBoundDelta = 0;
  float highBoundStart = 1, highBoundEnd = 1, highBoundDelta = 0;
  float clampStart = 2, clampDelta = 0;
  float tightnessStart = 1, tightnessDelta = -0.8f;
  float edgeStart = 1, edgeDelta = 0;
  float cropStart = 0, cropDelta = 0;
  float fadeStart = 1, fadeEnd = 1, fadeScale = 0;
  float affectBrightnessStart = 1, affectBrightnessDelta = 0;
  float affectColorPosStart = 1, affectColorPosDelta = 0;
  int traceEmitter = 1, useOriginalObject = 1, usePass1Data = 1, clipAgainstEmitter = 1;
  int showProgress = 1;
  int raytracingDetection = DETECTION_SMART;  ///< a RaytracingDetection
  int renderAtmosphere = 1;
  float minLeafSize = 0.05f;
  int segmentsInLeaf = 15;
  int structureMemoryMB = 5, dataMemoryMB = 8;
  /// The colour field's four palettes, fetched by index.
  cPal* palettes[4] = {};
  /// Each field's "Out" and "Up" palettes give the same colours (as the
  /// defaults do), so that where a sub-step lies between them is no matter.
  bool sameBlends = false;
  /// Per-frame accumulators of the shading, reset with every snapshot.
  float shadeAccumulator[2] = {0, 0};

  /// The time, in seconds, that the point at fraction u along a flame
  /// represents: the base is now, the tip the oldest.
  float flameTimeAt(float u) const { return timeSec - mapped(u) * colorShrink; }
  /// u to the power of the mapping bias. The default bias of 1 gives u, as
  /// the power function does (every float checked), without calling it.
  float mapped(float u) const { return mappingBias == 1 ? u : std::pow(u, mappingBias); }
};
