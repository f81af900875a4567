#pragma once
/// \file Shadow types and their generators. A light holds a shadow type (a
/// reference target the user picks); at render time the light asks it for
/// shadow generators, each set up for one frame of the light, and samples
/// them per shading point.
///
/// The host offers two types: the ray-traced shadow, whose one generator
/// serves every direction by casting a ray through the scene's surfaces,
/// and the shadow map, whose generator renders a depth map over one square
/// field of view (an omni light needs six, one per cube face).

#include "host/math.h"
#include "host/reference.h"
#include "host/time.h"

class ObjLightDesc;
class RenderGlobalContext;
class ShadeContext;

constexpr SClass_ID SHADOW_TYPE_CLASS_ID = 0x000010D0;
constexpr Class_ID RAYTRACED_SHADOW_CLASS_ID(0x0A110060, 0x52454E44);
constexpr Class_ID SHADOW_MAP_CLASS_ID(0x0A110061, 0x52454E44);

/// One shadow generator of one light for one render.
class ShadowGenerator {
 public:
  virtual ~ShadowGenerator() = default;
  /// Sets the generator up at t for a light frame `lightToWorld` looking
  /// down its -Z axis, with a square field of view `fov` (radians, for
  /// generators that have one), `aspect` and the far clip distance.
  /// 1 for success.
  virtual int Update(TimeValue t, RenderGlobalContext* rgc, const Matrix3& lightToWorld,
                     float aspect, float fov, float clipDist) = 0;
  /// The camera of the render.
  virtual int UpdateViewDepParams(const Matrix3& worldToCam) { return 1; }
  /// How much light reaches the camera-space point `p` of `sc` from the
  /// generator's light position: 1 unshadowed, 0 fully shadowed. `color`
  /// is the light's colour (for generators that tint). Any render thread.
  virtual float Sample(ShadeContext& sc, const Point3& p, const Color& color) = 0;
  virtual void DeleteThis() { delete this; }
};

/// A kind of shadow (super class SHADOW_TYPE_CLASS_ID).
class ShadowType : public ReferenceTarget {
 public:
  SClass_ID SuperClassID() override { return SHADOW_TYPE_CLASS_ID; }
  /// True when one generator serves every direction around a point light.
  virtual bool CanDoOmni() = 0;
  /// A new generator for `light`; the caller owns it (DeleteThis).
  virtual ShadowGenerator* CreateShadowGenerator(ObjLightDesc* light) = 0;
  /// The memory one generator holds once updated, for the memory budget of
  /// lights that make many.
  virtual uint64_t GeneratorBytes() { return 0; }
};

/// Shadows from rays cast through the scene's surfaces.
class RayTracedShadowType : public ShadowType {
 public:
  Class_ID ClassID() override { return RAYTRACED_SHADOW_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "Ray-traced shadows"; }
  bool CanDoOmni() override { return true; }
  ShadowGenerator* CreateShadowGenerator(ObjLightDesc* light) override;
  ReferenceTarget* Clone(RemapDir&) override { return new RayTracedShadowType; }
};

/// Shadows from a depth map rendered over the generator's field of view.
class ShadowMapType : public ShadowType {
 public:
  /// Map resolution in texels along each side.
  explicit ShadowMapType(int size = 256) : size_(size) {}
  Class_ID ClassID() override { return SHADOW_MAP_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "Shadow map"; }
  bool CanDoOmni() override { return false; }
  ShadowGenerator* CreateShadowGenerator(ObjLightDesc* light) override;
  ReferenceTarget* Clone(RemapDir&) override { return new ShadowMapType(size_); }
  int MapSize() const { return size_; }
  /// One depth per texel.
  uint64_t GeneratorBytes() override { return uint64_t(size_) * uint64_t(size_) * sizeof(float); }
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;

 private:
  int size_;
};

class ClassDirectory;
/// Adds the two shadow types (module name "host") to `directory`.
void RegisterShadowClasses(ClassDirectory& directory);

/// The shadow type a new light gets: ray-traced.
ShadowType* NewDefaultShadowType();

/// Sides of a shadow map that a scene may ask for.
constexpr int MAX_SHADOW_MAP_SIZE = 8192;

/// The frame of the shadow generator that covers cube face `face` around a
/// point light at `position`: face 0 looks along +X, 1 along -X, 2 +Y, 3 -Y,
/// 4 +Z, 5 -Z (down the frame's -Z axis, with a field of view of 90°).
Matrix3 CubeFaceFrame(int face, const Point3& position);
/// The cube face whose generator sees direction d: the axis of d's largest
/// component, twice, plus one when that component is negative.
int CubeFaceOf(const Point3& d);
