/*
 * Dims light along a ray through fog of even density and blends in the fog's colour. Update stores
 * the parameters for one time and narrows the validity; Shade reads only those stored values, so
 * Update must come first.
 */
#include "host/fog.h"

#include <cmath>

#include "host/class_directory.h"
#include "host/render.h"
#include "host_class_desc.h"

namespace {
const ParamSpec kFogParams[] = {
    {"density", TYPE_FLOAT, 0.01f, true, 0.0, 1e6},
    {"color", TYPE_RGBA, 0.5f},
};

HostClassDesc<VolumeFog> fogDesc("volume fog", ATMOSPHERIC_CLASS_ID, VOLUME_FOG_CLASS_ID,
                                 "Atmospherics");
}  // namespace

VolumeFog::VolumeFog() : ParamObject<Atmospheric>(kFogParams) {}

void VolumeFog::Update(TimeValue t, Interval& valid) {
  const float d = FloatParam(DENSITY, t, valid);
  // NaN counts as no fog, as a negative density does.
  density_ = d > 0 ? d : 0;
  const Point3 c = Point3Param(COLOR, t, valid);
  color_ = Color(c.x, c.y, c.z);
}

float VolumeFog::Transmittance(float density, float distance) {
  const float optical = density * distance;
  // Written as a negation so that NaN also gives 1. At density 0.01 and distance 100 the result is
  // exp(-1), about 0.37.
  if (!(optical > 0)) return 1;
  return std::exp(-optical);
}

void VolumeFog::Shade(ShadeContext& sc, const Point3& p0, const Point3& p1, Color& color,
                      Color& trans, bool) {
  const float tf = Transmittance(density_, (p1 - p0).Length());
  if (tf == 1) return;
  // In other modes the colour stays as it is and only the transparency changes.
  if (sc.mode == SCMODE_NORMAL) color = color * tf + color_ * (1 - tf);
  trans = trans * tf;
}

void RegisterAtmosphericClasses(ClassDirectory& directory) { directory.Add(&fogDesc, "host"); }
