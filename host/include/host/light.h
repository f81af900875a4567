#pragma once
/// \file Lights: light objects, and the per-render light descriptors that
/// answer how much light reaches a shading point. The host's own lights are
/// the omni light (a point that shines every way) and the directional light
/// (parallel light along its node's -Z axis); plug-in lights derive from
/// LightObject and ObjLightDesc in the same way.

#include <string>
#include <vector>

#include "host/math.h"
#include "host/object.h"
#include "host/param_object.h"

class ClassDirectory;
class INode;
class RenderGlobalContext;
class ShadeContext;
class ShadowType;

constexpr Class_ID OMNI_LIGHT_CLASS_ID(0x0A110050, 0x52454E44);  ///< [LIGHT] "omni light"
constexpr Class_ID DIR_LIGHT_CLASS_ID(0x0A110051, 0x52454E44);   ///< [LIGHT] "directional light"

/// What a light reports of itself at a time (LightObject::EvalLightState).
struct LightState {
  int type = 0;  ///< 0 omni, 1 directional
  Matrix3 tm;    ///< the light's own transform (identity for most lights)
  Color color;
  float intens = 1;
  float hotsize = 0, fallsize = 0;
  int shape = 0;
  float aspect = 0;
  bool shadow = false;
  bool on = true;
  bool affectDiffuse = true;
  bool affectSpecular = true;
  bool ambientOnly = false;
};

/// A light's include/exclude list: node names, and whether the list names
/// the nodes the light lights (include) or those it leaves out (exclude).
/// An empty exclude list (the default) lights everything.
class ExclList {
 public:
  bool TestFlag(bool include) const { return include_ == include; }
  bool IsInclude() const { return include_; }
  void SetInclude(bool include) { include_ = include; }
  const std::vector<std::string>& Names() const { return names_; }
  void Add(const std::string& name) { names_.push_back(name); }
  void Clear() { names_.clear(); }
  /// Whether the light reaches the node called `name`.
  bool Affects(const std::string& name) const;

 private:
  bool include_ = false;
  std::vector<std::string> names_;
};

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
  /// Whether the light reaches surfaces of `node` (its include/exclude list).
  virtual bool AffectsNode(INode* node);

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

  // Light queries with host defaults.
  /// Fills `ls` for time t; 1 when the light reports a state.
  virtual int EvalLightState(TimeValue t, Interval& valid, LightState* ls) { return 0; }
  virtual void SetIntensity(TimeValue t, float f) {}
  virtual float GetIntensity(TimeValue t, Interval& valid) { return 1.0f; }
  virtual void SetRGBColor(TimeValue t, const Color& c) {}
  virtual Color GetRGBColor(TimeValue t, Interval& valid) { return Color(1.0f, 1.0f, 1.0f); }
  virtual void SetUseLight(bool on) {}
  virtual bool GetUseLight() { return true; }
  virtual void SetShadow(bool on) {}
  virtual bool GetShadow() { return false; }
  /// The include/exclude list of the light.
  ExclList& GetExclusionList() { return exclusion_; }
  /// The kind of shadows the light casts when its shadows are on; null for
  /// a light that keeps no shadow type.
  virtual ShadowType* GetShadowType() { return nullptr; }
  /// Makes `type` the light's shadow type (the light takes a reference).
  /// False, with `reason`, when the light cannot cast that kind; the light
  /// then keeps its own and `type` stays the caller's.
  virtual bool SetShadowType(ShadowType* type, std::string& reason) {
    reason = "the light keeps no shadow type";
    return false;
  }
  /// Writes the include/exclude list (the base's chunk); subclasses call it.
  IOResult Save(ISave* isave) override;
  /// Reads the base's chunk when it comes next; other chunks are left for the subclass.
  IOResult Load(ILoad* iload) override;

 private:
  ExclList exclusion_;
};

/// Parameters of the host's lights: "color" (RGB, default white),
/// "multiplier" (default 1; the light's colour is their product) and
/// "shadows" (default off: shadows from the scene's surfaces, of the light's
/// shadow type, reference 1: ray-traced unless told otherwise).
class HostLight : public ParamObject<LightObject> {
 public:
  enum Param { COLOR, MULTIPLIER, SHADOWS };
  /// color · multiplier at t.
  Color GetLightColor(TimeValue t, Interval& valid);
  bool GetShadow() override;
  void SetShadow(bool on) override;

  int NumRefs() override { return 2; }
  RefTargetHandle GetReference(int i) override;
  void SetReference(int i, RefTargetHandle target) override;
  ShadowType* GetShadowType() override { return shadowType_; }
  bool SetShadowType(ShadowType* type, std::string& reason) override;

 protected:
  HostLight();
  /// Whether the light can cast shadows of `type` (a shadow map needs a
  /// point to look from).
  virtual bool CanUse(ShadowType* type, std::string& reason) { return true; }

 private:
  ShadowType* shadowType_ = nullptr;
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

 protected:
  /// Ray-traced shadows only: its light comes from no point.
  bool CanUse(ShadowType* type, std::string& reason) override;
};

/// Adds the light classes (module name "host") to `directory`.
void RegisterLightClasses(ClassDirectory& directory);
