#pragma once
/// \file Gizmo helper objects: a sphere, a cylinder and a box that mark a
/// region of space for atmospheric effects. Each keeps its sizes in a
/// version-1 parameter block at reference 0. Sizes are in the gizmo's own
/// space: the sphere is centred on its pivot, the cylinder and the box stand
/// on it and rise along +Z (down, for a negative height).

#include "host/object.h"
#include "host/paramblock.h"

class ClassDesc;

/// What the three gizmos share: the parameter block and its parameter names.
class GizmoObject : public Object {
 public:
  ~GizmoObject() override;

  IParamBlock* GetParamBlock() { return pblock_; }
  /// The gizmo's extent in its own space at t.
  virtual Box3 LocalBox(TimeValue t) = 0;

  SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
  /// The parameters' common validity around t.
  Interval ObjectValidity(TimeValue t) override;
  /// LocalBox, optionally transformed.
  Box3 GetDeformBBox(TimeValue t, const Matrix3* tm = nullptr) override;

  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? pblock_ : nullptr; }
  void SetReference(int i, RefTargetHandle target) override;
  /// Answers the block's name queries; lets its changes through.
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;
  int NumSubs() override { return 1; }
  Animatable* SubAnim(int i) override { return i == 0 ? pblock_ : nullptr; }
  std::string SubAnimName(int i) override { return i == 0 ? "Parameters" : ""; }

 protected:
  /// Creates the block from `desc` (count entries, all float or int) with
  /// the parameter names and initial values given in the same order.
  GizmoObject(const ParamBlockDescID* desc, int count, const char* const* names,
              const float* defaults);
  float Float(int i, TimeValue t);

 private:
  IParamBlock* pblock_ = nullptr;
  const char* const* names_;
  int count_;
};

/// Sphere gizmo: parameter 0 "Radius" (float), 1 "Hemisphere" (int, the
/// upper half only when non-zero).
class SphereGizmoObject : public GizmoObject {
 public:
  enum { PB_RADIUS = 0, PB_HEMI = 1 };
  SphereGizmoObject();
  Box3 LocalBox(TimeValue t) override;
  Class_ID ClassID() override { return SPHERE_GIZMO_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "Sphere gizmo"; }
};

/// Cylinder gizmo: parameter 0 "Radius", 1 "Height" (floats).
class CylGizmoObject : public GizmoObject {
 public:
  enum { PB_RADIUS = 0, PB_HEIGHT = 1 };
  CylGizmoObject();
  Box3 LocalBox(TimeValue t) override;
  Class_ID ClassID() override { return CYLINDER_GIZMO_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "Cylinder gizmo"; }
};

/// Box gizmo: parameter 0 "Length" (along Y), 1 "Width" (along X), 2
/// "Height" (along Z), floats.
class BoxGizmoObject : public GizmoObject {
 public:
  enum { PB_LENGTH = 0, PB_WIDTH = 1, PB_HEIGHT = 2 };
  BoxGizmoObject();
  Box3 LocalBox(TimeValue t) override;
  Class_ID ClassID() override { return BOX_GIZMO_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "Box gizmo"; }
};

/// The class descriptors of the three gizmos (category "Gizmos").
ClassDesc* GetSphereGizmoDesc();
ClassDesc* GetCylGizmoDesc();
ClassDesc* GetBoxGizmoDesc();
