// The render context of a camera node: where the camera is and how camera
// space maps to the screen.
#include <cmath>

#include "host/camera.h"
#include "host/node.h"
#include "host/renderer.h"

RenderGlobalContext MakeRenderContext(INode* camera, TimeValue t, int width, int height) {
  if (!camera) throw RenderError("no camera to render from");
  Object* obj = camera->EvalWorldState(t).obj;
  if (!obj || obj->SuperClassID() != CAMERA_CLASS_ID)
    throw RenderError("node '" + camera->GetName() + "' holds no camera");
  Interval valid = FOREVER;
  CameraState cs = static_cast<CameraObject*>(obj)->EvalCameraState(t, valid);

  RenderGlobalContext gc;
  gc.devWidth = width;
  gc.devHeight = height;
  gc.time = t;
  // The view is the node's orientation and position; its scale plays no part.
  gc.camToWorld = camera->GetObjectTM(t);
  gc.camToWorld.NoScale();
  gc.worldToCam = Inverse(gc.camToWorld);
  gc.xc = 0.5f * float(width);
  gc.yc = 0.5f * float(height);
  if (cs.ortho) {
    gc.projType = PROJ_PARALLEL;
    gc.xscale = float(width) / cs.width;
    gc.yscale = -gc.xscale;  // +y is up, screen rows grow downwards
  } else {
    gc.projType = PROJ_PERSPECTIVE;
    // Visible points have z < 0, so x / z is negative on the right half.
    gc.xscale = -0.5f * float(width) / std::tan(0.5f * cs.fov);
    gc.yscale = -gc.xscale;
  }
  return gc;
}

void CameraRay(const RenderGlobalContext& gc, float sx, float sy, Point3& origin, Point3& dir) {
  if (gc.projType == PROJ_PARALLEL) {
    origin = Point3((sx - gc.xc) / gc.xscale, (sy - gc.yc) / gc.yscale, 0.0f);
    dir = Point3(0.0f, 0.0f, -1.0f);
    return;
  }
  // The inverse of the screen mapping at z = -1.
  origin = Point3();
  dir = Point3((gc.xc - sx) / gc.xscale, (gc.yc - sy) / gc.yscale, -1.0f).Normalize();
}
