#pragma once
/// \file The host's object-space deformers: bend and noise. Both work on
/// deformable objects (input type defObjectClassID) in the modifier's space,
/// which the modifier context's transform gives relative to the object.

#include "host/object.h"
#include "host/param_object.h"
#include "host/primitives.h"

/// Bends the object around an axis of the modifier's space. The part at the
/// axis coordinate 0 stays put; the object's extent along the axis (from the
/// context's box) turns through "angle" degrees, towards the direction that
/// "direction" degrees turns the next axis about the bend axis ("axis" 0 X,
/// 1 Y, 2 Z; for Z the bend leans towards +X at direction 0, +Y at 90).
class BendMod : public ParamObject<Modifier> {
 public:
  enum Param { ANGLE, DIRECTION, AXIS };
  BendMod();
  Class_ID ClassID() override { return BEND_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "bend"; }
  Class_ID InputType() override { return defObjectClassID; }
  Interval LocalValidity(TimeValue t) override;
  void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;
};

/// Moves every point by gradient noise (the host's noise4) scaled per axis by
/// "strength": point q of the modifier's space moves by strength_c ·
/// n_c(q / "scale"), each axis c reading the noise at its own offset chosen
/// by "seed". With "fractal" on, "iterations" octaves (fractional ones
/// blend in) of doubling frequency are summed, octave k weighted by
/// 2^(−k·(1 − "roughness")). "phase" is the noise's fourth coordinate, in
/// noise cells: key it to animate the noise.
class NoiseMod : public ParamObject<Modifier> {
 public:
  enum Param { SEED, SCALE, FRACTAL, ROUGHNESS, ITERATIONS, STRENGTH, PHASE };
  NoiseMod();
  Class_ID ClassID() override { return NOISE_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "noise"; }
  Class_ID InputType() override { return defObjectClassID; }
  Interval LocalValidity(TimeValue t) override;
  void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;
};
