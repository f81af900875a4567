#pragma once
/// \file Cameras: objects that tell the renderer how their node sees the
/// scene. A camera looks down its node's -Z axis with +Y up on the image, so
/// the node's transform places and aims it (its rotation track, or a look-at
/// target on the node's transform controller); animating the node animates
/// the view.

#include "host/object.h"
#include "host/param_object.h"

class ClassDirectory;

constexpr Class_ID PERSP_CAMERA_CLASS_ID(0x0A110040, 0x52454E44);  ///< [CAMERA] "camera"
constexpr Class_ID ORTHO_CAMERA_CLASS_ID(0x0A110041, 0x52454E44);  ///< [CAMERA] "ortho camera"

/// What a camera gives the renderer at one time.
struct CameraState {
  bool ortho = false;
  /// Horizontal field of view in radians (perspective cameras).
  float fov = 0;
  /// Width of the view in world units (orthographic cameras).
  float width = 0;
};

/// Any camera object (super class CAMERA_CLASS_ID).
class CameraObject : public Object {
 public:
  SClass_ID SuperClassID() override { return CAMERA_CLASS_ID; }
  /// The camera at t; `valid` narrows to how long the state holds.
  virtual CameraState EvalCameraState(TimeValue t, Interval& valid) = 0;
};

/// A perspective camera; "fov" is the horizontal field of view in degrees
/// (clamped to 0.1 .. 175 when evaluated).
class PerspectiveCamera : public ParamObject<CameraObject> {
 public:
  enum Param { FOV };
  PerspectiveCamera();
  Class_ID ClassID() override { return PERSP_CAMERA_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "camera"; }
  CameraState EvalCameraState(TimeValue t, Interval& valid) override;
};

/// An orthographic camera; "width" is the width of the view in world units
/// (at least 1e-4 when evaluated).
class OrthoCamera : public ParamObject<CameraObject> {
 public:
  enum Param { WIDTH };
  OrthoCamera();
  Class_ID ClassID() override { return ORTHO_CAMERA_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "ortho camera"; }
  CameraState EvalCameraState(TimeValue t, Interval& valid) override;
};

/// Adds the camera classes (module name "host") to `directory`.
void RegisterCameraClasses(ClassDirectory& directory);
