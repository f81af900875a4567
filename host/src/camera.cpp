/*
 * Registers two camera classes, each with one animatable parameter, and evaluates that parameter
 * at a given time into a CameraState. The caller's validity interval is handed on to the parameter
 * read.
 */
#include "host/camera.h"

#include "host/class_directory.h"
#include "host_class_desc.h"

namespace {

const ParamSpec kPerspectiveParams[] = {{"fov", TYPE_FLOAT, 45.0f}};
const ParamSpec kOrthoParams[] = {{"width", TYPE_FLOAT, 200.0f}};

HostClassDesc<PerspectiveCamera> perspectiveDesc("camera", CAMERA_CLASS_ID, PERSP_CAMERA_CLASS_ID, "Cameras");
HostClassDesc<OrthoCamera> orthoDesc("ortho camera", CAMERA_CLASS_ID, ORTHO_CAMERA_CLASS_ID, "Cameras");

}  // namespace

PerspectiveCamera::PerspectiveCamera() : ParamObject(kPerspectiveParams) {}

CameraState PerspectiveCamera::EvalCameraState(TimeValue t, Interval& valid) {
  CameraState s;
  // The limits apply in degrees, before the conversion: 0 becomes 0.1 and 200 becomes 175.
  s.fov = DegToRad(clamp(FloatParam(FOV, t, valid), 0.1f, 175.0f));
  return s;
}

OrthoCamera::OrthoCamera() : ParamObject(kOrthoParams) {}

CameraState OrthoCamera::EvalCameraState(TimeValue t, Interval& valid) {
  CameraState s;
  s.ortho = true;
  float w = FloatParam(WIDTH, t, valid);
  // A NaN width fails the comparison too and gets the minimum.
  s.width = w > 1e-4f ? w : 1e-4f;
  return s;
}

void RegisterCameraClasses(ClassDirectory& directory) {
  directory.Add(&perspectiveDesc, "host");
  directory.Add(&orthoDesc, "host");
}
