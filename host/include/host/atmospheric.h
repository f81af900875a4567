#pragma once
/// \file The base of atmospheric effects: the scene's environment effects
/// that shade every camera-to-surface segment and the background.

#include <string>

#include "host/math.h"
#include "host/reference.h"

class INode;
class ShadeContext;

/// An atmospheric effect (super class ATMOSPHERIC_CLASS_ID). The base keeps
/// and saves the instance name and the disabled flag.
class Atmospheric : public ReferenceTarget {
 public:
  SClass_ID SuperClassID() override { return ATMOSPHERIC_CLASS_ID; }

  /// The name the effect shows in lists.
  virtual std::string GetName() { return {}; }
  /// The user's name for this effect.
  const std::string& GetInstanceName() const { return instanceName_; }
  void SetInstanceName(const std::string& name) { instanceName_ = name; }

  /// Prepares the effect for rendering at t; `valid` narrows to how long
  /// the preparation holds.
  virtual void Update(TimeValue t, Interval& valid) {}
  /// Start and end of a render; 1 for success.
  virtual int RenderBegin(TimeValue t, unsigned long flags = 0) { return 1; }
  virtual int RenderEnd(TimeValue t) { return 1; }
  /// Whether the effect takes part at t: unless disabled.
  virtual bool Active(TimeValue t) { return !disabled_; }
  bool IsDisabled() const { return disabled_; }
  void SetDisabled(bool disabled) { disabled_ = disabled; }

  /// Shades the segment from p0 to p1 (camera space): `color` and `trans`
  /// come in as what lies behind and leave with the effect applied. The
  /// base leaves both as they are. `isBG` is set for a ray that hits nothing.
  virtual void Shade(ShadeContext& sc, const Point3& p0, const Point3& p1, Color& color,
                     Color& trans, bool isBG = false) {}

  // Gizmo nodes that bound the effect; the base has none and takes none.
  virtual int NumGizmos() { return 0; }
  virtual INode* GetGizmo(int i) { return nullptr; }
  virtual void DeleteGizmo(int i) {}
  virtual void AppendGizmo(INode* node) {}
  /// Whether `node` can become a gizmo of the effect.
  virtual bool OKGizmo(INode* node) { return false; }
  /// Shows the gizmo in the effect's panel.
  virtual void EditGizmo(INode* node) {}
  virtual void InsertGizmo(int i, INode* node) {}

  /// Writes the base's data (the instance name and the disabled flag).
  IOResult Save(ISave* isave) override;
  /// Reads the base's chunk when it comes next; other chunks are left for
  /// the subclass.
  IOResult Load(ILoad* iload) override;

 private:
  std::string instanceName_;
  bool disabled_ = false;
};
