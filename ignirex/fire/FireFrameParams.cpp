// The frame snapshot: every parameter read at one time, clamped and derived.
#include <algorithm>
#include <cmath>

#include "color/ColorField.h"
#include "fire/Fire.h"
#include "frame/ClassIds.h"
#include "host/class_directory.h"

namespace {
// Level counts from this on have no fraction left, and no fractal runs that
// many levels; the reduction below starts from here so that taking off 1 is exact.
constexpr float LEVELS_CEILING = 16777216.0f;  // 2^24

// Fewer levels while gap^levels exceeds a million: finer octaves would be
// smaller than anything the march can resolve. Whole levels come off one at a
// time; far above the limit the same whole levels come off in one jump first.
float reducedLevels(float levels, float gap) {
  // Written as a negated test so that NaN takes this exit too, as well as zero and negative
  // counts.
  if (!(levels > 0)) return 0;  // the loop only lowers it, and negative becomes 0
  levels = std::min(levels, LEVELS_CEILING);
  constexpr double LIMIT = 1000000.0;
  if (gap > 1) {
    // The logarithm quotient is the most levels the limit allows, so the difference is the excess.
    // With gap 2 it is about 19.93: 100 levels give floor(80.07) - 1 = 79, leaving 21, and the
    // loop then steps through 20 to 19, since 2^20 is still above a million. Stopping one short
    // leaves the last decision to the loop, so rounding in the logarithms cannot take off a level
    // too many. A gap of 1 or less is kept out because its logarithm is zero, negative or
    // undefined.
    const double over = std::floor(double(levels) - std::log(LIMIT) / std::log(double(gap))) - 1;
    if (over >= 1) levels = float(double(levels) - over);
  }
  while (std::pow(double(gap), double(levels)) > LIMIT) levels -= 1;
  // A fractional count can drop below zero when even a part of one level exceeds the limit: 0.5
  // levels at a very large gap become -0.5, and so 0.
  return levels < 0 ? 0 : levels;
}

// A size of 5 gives 0.2. Zero comes back as zero, so the fractal coordinates are not scaled by
// infinity.
float inverseSize(float size) { return size > 0 ? 1 / size : size; }
float nonNegative(float v) { return v < 0 ? 0 : v; }
}  // namespace

// Fills params_ for time t. The palettes and sameBlends are set here from the colour field,
// because ReadFrameParams leaves both alone; everything else comes from there.
void Fire::LoadFrameParams(TimeValue t, int slot) {
  if (!colorField_) {
    auto* field = static_cast<cColorField*>(
        CreateInstance(COLOR_MODEL_SUPER_CLASS_ID, COLORFIELD_CLASS_ID));
    if (field) MakeRefByID(FOREVER, FIRE_REF_COLOR_FIELD, field);
  } else {
    // The field is evaluated before its palettes are fetched and compared, with the same slot
    // throughout, so the pointers and sameBlends describe the colours at time t.
    colorField_->evaluate(t, slot);
    for (int i = 0; i < 4; ++i) params_.palettes[i] = colorField_->palette(i);
    const cPal* const* pal = params_.palettes;
    // Only the render slot pays for the comparison. For other slots the flag is false, which
    // claims nothing about the palettes.
    params_.sameBlends = slot == PAL_RENDER_SLOT && cPal::sameColours(pal[0], pal[1], slot) &&
                         cPal::sameColours(pal[2], pal[3], slot);
  }
  ReadFrameParams(t, params_);
  // This has to follow the read, which is what brings subAddColor up to date. The field is tested
  // again because creating it above can fail.
  if (colorField_) colorField_->setMode(params_.subAddColor);
}

// Writes to the p it is given and not to params_, so a snapshot for another time can be taken
// without disturbing the current one. When phases is given, its two values stand in for the speed
// integrals from time 0 to t.
void Fire::ReadFrameParams(TimeValue t, FireFrameParams& p, const FramePhases* phases) {
  Interval valid = FOREVER;
  auto f = [&](int id, float fallback) {
    float v = fallback;
    GetPBValue(id, t, v, valid);
    return v;
  };
  auto i = [&](int id, int fallback) {
    int v = fallback;
    GetPBValue(id, t, v, valid);
    return v;
  };
  const int tpf = GetTicksPerFrame();

  p.time = t;
  p.timeSec = float(t) * 0.001f;
  p.stepSize = nonNegative(f(PB_STEP_SIZE, 1));
  // The lower limit keeps the reciprocal on the next line finite: a stored 0 counts as 1.
  p.smoothSteps = clamp(i(PB_SMOOTH_STEPS, 5), 1, MAX_SMOOTH_STEPS);
  p.invSmoothSteps = 1.0f / float(p.smoothSteps);
  p.brightness = nonNegative(f(PB_BRIGHTNESS, 0.2f));
  p.density = nonNegative(f(PB_DENSITY, 0.1f));
  p.subAddColor = i(PB_SUB_ADD_COLOR, 0);
  p.alphaMultiplier = f(PB_ALPHA_MULTIPLIER, 1);
  p.alphaBaseComplement = 1 - f(PB_ALPHA_BASE_LEVEL, 0);
  p.flameNumber = i(PB_NUMBER_OF_FLAMES, 40);
  p.atTime = i(PB_AT_TIME, -32000);
  p.perEmitter = i(PB_PER_EMITTER, 0);
  p.flammability = nonNegative(f(PB_FLAMMABILITY, 15));
  p.historySpan = float(tpf) * p.flammability * 0.001f;
  // A span above 100000 is dropped to 0, not held at the limit.
  if (p.historySpan > 100000) p.historySpan = 0;
  p.initialSpeed = f(PB_INITIAL_SPEED, 1);
  p.closeToEmitter = nonNegative(f(PB_CLOSE_TO_EMITTER, 1));
  p.followMovement = i(PB_FOLLOW_MOVEMENT, 2400);
  p.updateType = i(PB_UPDATE_TYPE, 0);
  p.viewportPercent = clamp(i(PB_PERCENT_OF_FLAMES_IN_VIEWPORTS, 25), 0, 100);
  float range = f(PB_FLAME_ATTRACTION_RANGE, 1000);
  p.attractionRangeSq = range * range;
  p.attractionStrength = f(PB_FLAME_ATTRACTION_STRENGTH, 0.2f);
  p.followStrength = f(PB_FOLLOW_STRENGTH, 2);
  p.lengthVariation = f(PB_LENGTH_VARIATION, 0) / 100;

  // Both fractal phases start from this offset, counted in frames. At 160 ticks per frame the
  // default of -32000 gives -200 + 200 = 0. The division is done in floats to keep fractions of a
  // frame.
  const float phaseBase = float(p.atTime) / float(tpf) + 200;
  p.distortionInvSize = inverseSize(f(PB_DISTORTION_SIZE, 5));
  p.distortionGap = f(PB_DISTORTION_LEVEL_GAP, 2);
  p.distortionLevels = reducedLevels(f(PB_DISTORTION_LEVELS, 3), p.distortionGap);
  p.distortionSmooth = f(PB_DISTORTION_LEVEL_SMOOTH, 0.8f);
  // The speed is integrated over time, not multiplied by it, so an animated speed changes the pace
  // without making the pattern jump.
  p.distortionPhase =
      (phases ? phases->distortion : IntegrateFloat(t, 0, 0, PB_DISTORTION_SPEED)) * 0.015f + phaseBase;
  p.distortionStrength = f(PB_DISTORTION_STRENGTH, 10);
  p.distortionShrink = nonNegative(f(PB_DISTORTION_SHRINK, 40)) / 18;
  p.colorInvSize = inverseSize(f(PB_COLOR_SIZE, 5));
  p.colorGap = f(PB_COLOR_LEVEL_GAP, 2);
  p.colorLevels = reducedLevels(f(PB_COLOR_LEVELS, 3), p.colorGap);
  p.colorSmooth = f(PB_COLOR_LEVEL_SMOOTH, 0.8f);
  p.colorPhase = (phases ? phases->color : IntegrateFloat(t, 0, 0, PB_COLOR_SPEED)) * 0.015f + phaseBase;
  p.colorShrink = nonNegative(f(PB_COLOR_SHRINK, 80)) / 18;
  float bias = f(PB_MAPPING_BIAS, 0);
  // Turns a bias of either sign into a positive exponent, with both branches meeting at 1 for bias
  // 0. Bias 1 gives 2 and bias -1 gives 1/2, so opposite biases undo each other.
  p.mappingBias = bias >= 0 ? 1 + bias : 1 / (1 - bias);
  p.randomize = i(PB_RANDOMIZE, 0);
  p.colorFractalType = i(PB_COLOR_FRACTAL_TYPE, 0);
  p.colorInterpolation = i(PB_INTERPOLATION_OF_COLOR_FRACTAL, 0);

  p.flameStartWidth = f(PB_START_FLAME_WIDTH, 4);
  p.flameStartWidthSq = p.flameStartWidth * p.flameStartWidth;
  p.flameEndWidth = f(PB_END_FLAME_WIDTH, 2);
  p.flameEndWidthSq = p.flameEndWidth * p.flameEndWidth;
  p.startVariation = f(PB_START_FLAME_VARIATION, 0);
  p.endVariation = f(PB_END_FLAME_VARIATION, 0);
  p.lowBoundStart = f(PB_START_FRACTAL_LOW_BOUND, 0);
  p.lowBoundEnd = f(PB_END_FLAME_FRACTAL_BOUND, 0);
  // Start values are paired with end minus start, so that start + u * delta gives the value at
  // fraction u with one multiplication. The default tightness of 1 and 0.2 is stored as 1 and
  // -0.8.
  p.lowBoundDelta = p.lowBoundEnd - p.lowBoundStart;
  p.highBoundStart = f(PB_START_FRACTAL_HIGH_BOUND, 1);
  p.highBoundEnd = f(PB_END_FRACTAL_HIGH_BOUND, 1);
  p.highBoundDelta = p.highBoundEnd - p.highBoundStart;
  p.clampStart = f(PB_START_FRACTAL_CLAMP_LEVEL, 2);
  p.clampDelta = f(PB_END_FRACTAL_CLAMP_LEVEL, 2) - p.clampStart;
  p.tightnessStart = f(PB_START_FRACTAL_TIGHTNESS, 1);
  p.tightnessDelta = f(PB_END_FRACTAL_TIGHTNESS, 0.2f) - p.tightnessStart;
  p.edgeStart = f(PB_START_COLOR_FLAME_EDGE, 1);
  p.edgeDelta = f(PB_END_COLOR_FLAME_EDGE, 1) - p.edgeStart;
  p.cropStart = f(PB_START_CROP_FLAME, 0);
  p.cropDelta = f(PB_END_CROP_FLAME, 0) - p.cropStart;
  p.fadeStart = f(PB_FADE_START, 1);
  p.fadeEnd = f(PB_FADE_END, 1);
  float d = p.fadeEnd - p.fadeStart;
  p.fadeScale = d > 0.000001f ? 1 / d : d;
  p.affectBrightnessStart = f(PB_START_AFFECT_BRIGHTNESS, 1);
  p.affectBrightnessDelta = f(PB_END_AFFECT_BRIGHTNESS, 1) - p.affectBrightnessStart;
  p.affectColorPosStart = f(PB_START_AFFECT_COLOR_POS, 1);
  p.affectColorPosDelta = f(PB_END_AFFECT_COLOR_POS, 1) - p.affectColorPosStart;

  p.traceEmitter = i(PB_TRACE_EMITTER, 1);
  p.useOriginalObject = i(PB_USE_ORIGINAL_OBJECT, 1);
  p.usePass1Data = i(PB_USE_PASS_1_DATA, 1);
  p.clipAgainstEmitter = i(PB_CLIP_AGAINST_EMITTER, 1);
  p.showProgress = i(PB_SHOW_PROGRESS_WINDOW, 1);
  p.raytracingDetection = i(PB_RAYTRACING_DETECTION, 0);
  p.renderAtmosphere = i(PB_RENDER_ATMOSPHERE, 1);
  // The parameter is a percentage: 5 becomes 0.05, and anything above 100 becomes 1.
  p.minLeafSize = clamp(f(PB_MINIMUM_LEAF_SIZE, 5) / 100, 0.0f, 1.0f);
  p.segmentsInLeaf = i(PB_SEGMENTS_IN_LEAF, 15);
  if (p.segmentsInLeaf < 1) p.segmentsInLeaf = 1;
  p.structureMemoryMB = clamp(i(PB_STRUCTURE_MEMORY_MB, 5), 1, 32000);
  p.dataMemoryMB = clamp(i(PB_DATA_MEMORY_MB, 8), 1, 32000);
  p.shadeAccumulator[0] = p.shadeAccumulator[1] = 0;
}
