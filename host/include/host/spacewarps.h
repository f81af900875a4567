#pragma once
/// \file The host's space warps: gravity and wind (forces on particles and
/// flame points) and wave (a deformation). Each is a node-level WSMObject;
/// the nodes it acts on hold a binding (a SimpleWSMMod referring to the warp's
/// node) made by the object's CreateWSMMod. Warps work in the space their node
/// puts them in (the node's object transform): planar forces push along the
/// node's −Z axis (an unrotated gravity pulls down), spherical forces act
/// towards (gravity) or away from (wind) the node's position.

#include "host/object.h"
#include "host/param_object.h"
#include "host/primitives.h"

/// The force of strength 1: the pipeline's force sum scales forces by 10^6.
constexpr float SPACEWARP_FORCE_UNIT = 1e-6f;
/// The input type of force bindings. No object converts to it, so these
/// bindings never deform geometry; particles and flames read their forces.
constexpr Class_ID FORCE_INPUT_CLASS_ID(0x0A110040, 0x47454F4D);

/// A space-warp binding; reference 0 is the warp's node. Losing the binding
/// does not delete the node (the scene owns it).
class SpaceWarpBinding : public SimpleWSMMod {
 public:
  explicit SpaceWarpBinding(INode* warpNode = nullptr);
  INode* GetWSMNode() override { return node_; }
  /// Refers to another warp node (null for none).
  void SetWSMNode(INode* warpNode);

  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override;
  void SetReference(int i, RefTargetHandle target) override;

 private:
  INode* node_ = nullptr;
};

/// Gravity: "strength" in force units, fading by exp(−"decay" · distance)
/// from the node's XY plane (planar) or its position (spherical); "type" 0
/// planar, 1 spherical.
class GravityObject : public ParamObject<WSMObject> {
 public:
  enum Param { STRENGTH, DECAY, TYPE };
  GravityObject();
  Class_ID ClassID() override { return GRAVITY_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "gravity"; }
  ForceField* GetForceField(INode* node) override;
  SimpleWSMMod* CreateWSMMod(INode* warpNode) override;
  /// The force at t on a point at world position `pos`, for the warp placed by `warpTM`.
  Point3 ForceAt(TimeValue t, const Matrix3& warpTM, const Point3& pos);
};

/// Wind: gravity's push (away from the node when spherical) plus
/// "turbulence": a noise4 force field read at position × "scale" and time in
/// seconds × "frequency", per axis at its own offset.
class WindObject : public ParamObject<WSMObject> {
 public:
  enum Param { STRENGTH, DECAY, TYPE, TURBULENCE, FREQUENCY, SCALE };
  WindObject();
  Class_ID ClassID() override { return WIND_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "wind"; }
  ForceField* GetForceField(INode* node) override;
  SimpleWSMMod* CreateWSMMod(INode* warpNode) override;
  Point3 ForceAt(TimeValue t, const Matrix3& warpTM, const Point3& pos);
};

/// Wave: in the warp's space, moves a point at x along Z by "amplitude" ·
/// sin(2π(x / "wave length" + "phase")) · exp(−"decay" · |x|).
class WaveObject : public ParamObject<WSMObject> {
 public:
  enum Param { AMPLITUDE, WAVELENGTH, PHASE, DECAY };
  WaveObject();
  Class_ID ClassID() override { return WAVE_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "wave"; }
  SimpleWSMMod* CreateWSMMod(INode* warpNode) override;
  /// World position `p` displaced at t by the warp placed by `warpTM`.
  Point3 Displace(TimeValue t, const Matrix3& warpTM, const Point3& p);
};

/// The binding of a gravity warp (GRAVITY_MOD_CLASS_ID): forces only.
class GravityMod : public SpaceWarpBinding {
 public:
  using SpaceWarpBinding::SpaceWarpBinding;
  Class_ID ClassID() override { return GRAVITY_MOD_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "gravity binding"; }
  Class_ID InputType() override { return FORCE_INPUT_CLASS_ID; }
  Interval LocalValidity(TimeValue t) override { return FOREVER; }
  void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override {}
};

/// The binding of a wind warp (WIND_MOD_CLASS_ID): forces only.
class WindMod : public SpaceWarpBinding {
 public:
  using SpaceWarpBinding::SpaceWarpBinding;
  Class_ID ClassID() override { return WIND_MOD_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "wind binding"; }
  Class_ID InputType() override { return FORCE_INPUT_CLASS_ID; }
  Interval LocalValidity(TimeValue t) override { return FOREVER; }
  void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override {}
};

/// The binding of a wave warp (WAVE_MOD_CLASS_ID): deforms the points it
/// receives (in world space) with the warp at t.
class WaveMod : public SpaceWarpBinding {
 public:
  using SpaceWarpBinding::SpaceWarpBinding;
  Class_ID ClassID() override { return WAVE_MOD_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "wave binding"; }
  Class_ID InputType() override { return defObjectClassID; }
  void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;
};
