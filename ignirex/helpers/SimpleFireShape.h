#pragma once
/// \file The flame shape: a polyline shape holding one line per visible
/// flame of its fire, in the space of the fire's shape node. The fire makes
/// the node (Fire::buildShapeNode) and refills it (Fire::rebuildShapeNode);
/// force space warps bound to the node push the fire's flames.

#include "helpers/FlameShapeLink.h"
#include "host/shape.h"

/// Chunk holding the reference id of the shape's fire.
constexpr uint16_t FLAME_SHAPE_FIRE_CHUNK = 0x10;

class SimpleFireShape : public LinearShape, public IFlameShape {
 public:
  SimpleFireShape() = default;

  /// The linear shape's class while its data is being copied into a plain
  /// linear shape, the flame shape's otherwise.
  Class_ID ClassID() override;
  void GetClassName(std::string& name) override { name = "SimpleFire shape"; }
  std::string NodeNameBase() override { return "Shape"; }
  void* GetInterface(uint32_t id) override;

  /// With a fire that updates automatically, refills the shape first (never
  /// inside the fire's own work or during a render).
  ObjectState Eval(TimeValue t) override;
  Interval ObjectValidity(TimeValue t) override;
  /// A copy of the polylines without a fire.
  ReferenceTarget* Clone(RemapDir& remap) override;
  Object* ShallowCopy(ChannelMask channels) override;
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage) override {
    return REF_SUCCEED;
  }

  /// Chunk 0x10 with the fire's reference id, then the linear shape's data.
  IOResult Save(ISave* isave) override;
  /// The fire comes back by back-patching once the whole scene is loaded.
  IOResult Load(ILoad* iload) override;

  // IFlameShape
  void setFire(Fire* fire) override { fire_ = fire; }
  void fillFromFire(Fire* fire, TimeValue t) override;
  void fireGone() override { fire_ = nullptr; }

  Fire* fire() const { return fire_; }

 private:
  /// This shape's data copied into `to` (answering the linear shape's class meanwhile).
  void copyLinearData(LinearShape& to);

  Fire* fire_ = nullptr;
  bool copying_ = false;
};

/// Creates a flame shape for the class descriptor.
Animatable* CreateSimpleFireShape(bool loading);
