#pragma once
/// \file Texture maps, their coordinate generators and surface materials.
///
/// A texture map answers a colour, a single value and a normal perturbation
/// for a ShadeContext. It is updated for a time before it is evaluated
/// (Update), and evaluated afterwards from several render threads at once.
/// A coordinate generator turns the shade context into the point the map
/// reads its pattern at. A material gives a surface its colour and its
/// shading normal, from its own parameters and the maps in its slots.
/// Objects that hold maps in named slots (a material, the fire) offer them
/// through ISubMap, so that a scene file can set them by slot name.

#include <string>

#include "host/math.h"
#include "host/reference.h"
#include "host/render.h"
#include "host/ui_types.h"

/// A colour with alpha (unclamped floats).
struct AColor {
  float r = 0, g = 0, b = 0, a = 0;
  AColor() = default;
  AColor(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  AColor(const Color& c, float a_ = 1) : r(c.r), g(c.g), b(c.b), a(a_) {}
  Color rgb() const { return Color(r, g, b); }
};

/// Interface numbers a texture map answers with itself (the map and its
/// material-base view), and with its sub-map view (ISubMap).
constexpr uint32_t TEXMAP_INTERFACE = 0x66B073EA;
constexpr uint32_t MTLBASE_INTERFACE = 0x2F96F73;
constexpr uint32_t SUBMAP_INTERFACE = 4432;

class Texmap;
class IMtlParams;
class ParamDlg;

/// The maps an object holds in named slots (SUBMAP_INTERFACE).
class ISubMap {
 public:
  virtual ~ISubMap() = default;
  virtual int NumSubTexmaps() { return 0; }
  /// The map in slot i, null when empty.
  virtual Texmap* GetSubTexmap(int i) { return nullptr; }
  /// Puts `map` (null empties the slot) in slot i, as a reference.
  virtual void SetSubTexmap(int i, Texmap* map) {}
  /// The slot's name, as scene files write it ("diffuse map").
  virtual std::string GetSubTexmapSlotName(int i) { return {}; }
};

/// What materials, maps and coordinate generators share: a name, the maps
/// in their slots (none unless they say), and a parameter dialog for the
/// material editor.
class MtlBase : public ReferenceTarget, public ISubMap {
 public:
  /// SUBMAP_INTERFACE answers the slots.
  void* GetInterface(uint32_t id) override;
  const std::string& GetMtlName() const { return mtlName_; }
  void SetMtlName(const std::string& name) { mtlName_ = name; }
  /// Copies the base's data (the name) of another.
  void CopyMtlBaseData(const MtlBase& from) { mtlName_ = from.mtlName_; }

  /// Prepares evaluation at t; `valid` narrows to how long it holds.
  virtual void Update(TimeValue t, Interval& valid) {}
  /// How long the last Update holds.
  virtual Interval Validity(TimeValue t) { return FOREVER; }
  /// Every parameter back to its default.
  virtual void Reset() {}
  /// The dialog of the object in the material editor `hwMtlEdit`; null
  /// when it has none.
  virtual ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) { return nullptr; }

 private:
  std::string mtlName_;
};

/// Turns a shade context into the point a three-dimensional map reads
/// (super class XYZGEN_CLASS_ID).
class XYZGen : public MtlBase {
 public:
  SClass_ID SuperClassID() override { return XYZGEN_CLASS_ID; }
  /// The point for `sc`, and the size of a pixel there (zero when unknown).
  virtual void GetXYZ(ShadeContext& sc, Point3& p, Point3& dp) = 0;
  /// What the shade context must provide (MTLREQ_* bits).
  virtual int Requirements(int subMtlNum) { return 0; }
};

constexpr Class_ID STANDARD_XYZGEN_CLASS_ID(0x0A110070,
                                            0x58595A21);  ///< [XYZGEN] "XYZ Coordinates"
constexpr Class_ID STANDARD_MATERIAL_CLASS_ID(0x0A110071, 0x4D544C21);  ///< [MATERIAL] "standard"

/// Mapping requirements.
constexpr int MTLREQ_UV = 1 << 0;

/// The host's standard coordinate generator, "XYZ Coordinates": the shaded
/// point in the object's or the world's coordinates ("source": "object" or
/// "world"), rotated by "angle" (degrees about x, then y, then z), scaled by
/// "tiling" and moved by "offset".
XYZGen* GetNewDefaultXYZGen();

/// A texture map (super class TEXMAP_CLASS_ID).
class Texmap : public MtlBase {
 public:
  SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
  void* GetInterface(uint32_t id) override;

  virtual AColor EvalColor(ShadeContext& sc) = 0;
  /// One value: the mean of the colour's channels unless the map knows better.
  virtual float EvalMono(ShadeContext& sc);
  /// The gradient of the map's height at the point, in camera coordinates;
  /// a bump slot tilts the normal against it. Zero unless the map bumps.
  virtual Point3 EvalNormalPerturb(ShadeContext& sc) { return Point3(); }

  /// The map's coordinate generator, null when it has none.
  virtual XYZGen* GetTheXYZGen() { return nullptr; }
  /// The map's transform of texture coordinates.
  virtual void GetUVTransform(Matrix3& uvtrans) { uvtrans = Matrix3(); }
  /// What the map asks of the shade context (MTLREQ_* bits).
  virtual int LocalRequirements(int subMtlNum) { return 0; }
  /// Loads the files the map reads at t; 1 for success.
  virtual int LoadMapFiles(TimeValue t) { return 1; }
  /// Around a render (or a build that reads the map); 1 for success.
  virtual int RenderBegin(TimeValue t, unsigned long flags = 0) { return 1; }
  virtual int RenderEnd(TimeValue t) { return 1; }
};

/// A surface material (super class MATERIAL_CLASS_ID).
class Mtl : public MtlBase {
 public:
  SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
  /// The colour the surface reflects at the shading point (Lambert).
  virtual Color EvalDiffuse(ShadeContext& sc) = 0;
  /// The unit normal the surface is shaded with: the context's own unless a
  /// bump map tilts it.
  virtual Point3 EvalNormal(ShadeContext& sc) { return sc.Normal(); }
};

/// The host's standard material, "standard": a diffuse colour, a diffuse
/// map mixed over it by "diffuse amount", and a bump map whose gradient,
/// scaled by "bump amount", tilts the normal.
Mtl* NewStandardMaterial();

/// Adds the host's materials and coordinate generators to `directory`.
void RegisterMaterialClasses(class ClassDirectory& directory);
