#pragma once
/// \file Lights: light objects, and the per-render light descriptors that
/// answer how much light reaches a shading point. The host's own lights are
/// the omni light (a point that shines every way) and the directional light
/// (parallel light along its node's -Z axis); plug-in lights derive from
/// LightObject and ObjLightDesc in the same way.

#include "host/math.h"
#include "host/object.h"
#include "host/param_object.h"

class ClassDirectory;
class INode;
class RenderGlobalContext;
class ShadeContext;

constexpr Class_ID OMNI_LIGHT_CLASS_ID(0x0A110050, 0x52454E44);  ///< [LIGHT] "omni light"
constexpr Class_ID DIR_LIGHT_CLASS_ID(0x0A110051, 0x52454E44);   ///< [LIGHT] "directional light"

/// The render-time side of one light on one node. The renderer makes one
/// per light node and frame (LightObject::CreateLightDesc), calls Update and
/// then UpdateViewDepParams on its own thread before any ray, then
/// Illuminate from every render thread at once, and deletes it (DeleteThis)
/// after the frame. Illuminate must therefore only read what Update left,
/// or guard what it changes.
class ObjLightDesc {
 public:
  explicit ObjLightDesc(INode* node) : inode(node) {}
  virtual ~ObjLightDesc() = default;
  ObjLightDesc(const ObjLightDesc&) = delete;
  ObjLightDesc& operator=(const ObjLightDesc&) = delete;

  /// Prepares the descriptor for rendering at t. The base takes the node's
  /// transform at t (lightToWorld, worldToLight, lightPos) and remembers the
  /// render's global context; overrides call it first. `shadows`: the
  /// render wants shadows; `shadowGeomChanged`: the scene's geometry moved
  /// since the last update. 1 for success; a light that fails is left out
  /// of the frame.
  virtual int Update(TimeValue t, RenderGlobalContext* rgc, bool shadows, bool shadowGeomChanged);
  /// The camera of the render: the base keeps lightToCam and lightPosCam.
  virtual int UpdateViewDepParams(const Matrix3& worldToCam);

  /// The light reaching the shading point of `sc` (sc.P(), camera space)
  /// with unit normal `normal` (camera space, facing the viewer). On
  /// success it returns true and sets:
  /// - `color`: the light's colour at the point, before any facing term
  ///   unless the light folds one in itself;
  /// - `dir`: unit vector from the point towards the light (camera space);
  ///   a light without one direction (a cloud of sublights) may leave it;
  /// - `dot_nl`: normal · dir (a light made of many sublights may give the
  ///   sum over them);
  /// - `diffuseCoef`: the factor the renderer's diffuse shading multiplies
  ///   `color` by — max(dot_nl, 0) for a plain light, 1 for a light that
  ///   already folded its facing term into `color`.
  /// The renderer adds color · diffuseCoef · surface colour. False when no
  /// light arrives (off, facing away, out of range); the outputs are then
  /// not used.
  virtual bool Illuminate(ShadeContext& sc, const Point3& normal, Color& color, Point3& dir,
                          float& dot_nl, float& diffuseCoef) = 0;
  virtual void DeleteThis() { delete this; }

  INode* inode;
  /// The render this descriptor was last updated for (null before).
  RenderGlobalContext* globContext = nullptr;
  Matrix3 lightToWorld, worldToLight, lightToCam;
  /// The light's position in world and in camera space.
  Point3 lightPos, lightPosCam;
};

/// Any light object (super class LIGHT_CLASS_ID).
class LightObject : public Object {
 public:
  SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
  /// A new render-time descriptor for this light on `node`; null when the
  /// light takes no part in rendering. The renderer owns the result.
  virtual ObjLightDesc* CreateLightDesc(INode* node) = 0;
};

/// Parameters of the host's lights: "color" (RGB, default white) and
/// "multiplier" (default 1); the light's colour is their product.
class HostLight : public ParamObject<LightObject> {
 public:
  enum Param { COLOR, MULTIPLIER };
  /// color · multiplier at t.
  Color GetLightColor(TimeValue t, Interval& valid);

 protected:
  HostLight();
};

/// A point light at its node's position, the same in every direction and
/// at every distance (no decay).
class OmniLight : public HostLight {
 public:
  Class_ID ClassID() override { return OMNI_LIGHT_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "omni light"; }
  ObjLightDesc* CreateLightDesc(INode* node) override;
};

/// Parallel light travelling along its node's -Z axis.
class DirectionalLight : public HostLight {
 public:
  Class_ID ClassID() override { return DIR_LIGHT_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "directional light"; }
  ObjLightDesc* CreateLightDesc(INode* node) override;
};

/// Adds the light classes (module name "host") to `directory`.
void RegisterLightClasses(ClassDirectory& directory);
