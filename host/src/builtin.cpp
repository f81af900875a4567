#include "host/builtin.h"

#include "host/camera.h"
#include "host/class_directory.h"
#include "host/fog.h"
#include "host/gizmo.h"
#include "host/light.h"
#include "host/scene_file.h"
#include "host/texmap.h"

void RegisterBuiltinClasses() {
  ClassDesc* const builtins[] = {
      GetSphereGizmoDesc(),
      GetCylGizmoDesc(),
      GetBoxGizmoDesc(),
  };
  // The directory refuses a class it already has, so a second call is harmless.
  for (ClassDesc* desc : builtins) TheClassDirectory().Add(desc, "host");
  RegisterCameraClasses(TheClassDirectory());
  RegisterLightClasses(TheClassDirectory());
  RegisterAtmosphericClasses(TheClassDirectory());
  RegisterMaterialClasses(TheClassDirectory());
  RegisterSceneClasses(TheClassDirectory());
}
