#pragma once
/// \file The host's volume fog: an atmospheric effect of even density that
/// fills all space. Its Shade fogs a whole segment at once; a renderer that
/// marches volumes composites it between the steps of the others instead.

#include "host/atmospheric.h"
#include "host/param_object.h"

constexpr Class_ID VOLUME_FOG_CLASS_ID(0x0A110060, 0x464F4721);  ///< [ATMOSPHERIC] "volume fog"

class VolumeFog : public ParamObject<Atmospheric> {
 public:
  enum Param { DENSITY, COLOR };
  VolumeFog();
  Class_ID ClassID() override { return VOLUME_FOG_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "volume fog"; }
  std::string GetName() override { return "volume fog"; }

  /// Takes the density (per world unit, never below 0) and colour at t for
  /// the frame.
  void Update(TimeValue t, Interval& valid) override;
  /// Light behind a stretch of length d passes exp(-density · d); the fog's
  /// colour fills in what it takes away. A shadow ray is only attenuated.
  void Shade(ShadeContext& sc, const Point3& p0, const Point3& p1, Color& color, Color& trans,
             bool isBG) override;

  /// The values of the last Update.
  float FrameDensity() const { return density_; }
  Color FrameColor() const { return color_; }

  /// The transmittance of a stretch of length `distance` at `density`:
  /// exp(-density · distance), 1 for no density and 0 for an endless stretch.
  static float Transmittance(float density, float distance);

 private:
  float density_ = 0;
  Color color_;
};

/// Adds the host's atmospheric classes to `directory`.
void RegisterAtmosphericClasses(class ClassDirectory& directory);
