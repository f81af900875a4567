#pragma once
/// \file What a renderer tells the effects it runs: the render global context
/// (image, camera, projection) and the shade context of one ray.

#include "host/math.h"
#include "host/time.h"

class INode;

/// Projection types.
constexpr int PROJ_PERSPECTIVE = 0;
constexpr int PROJ_PARALLEL = 1;

/// Shading modes: normal shading, or a shadow ray that only attenuates.
constexpr int SCMODE_NORMAL = 0;
constexpr int SCMODE_SHADOW = 1;

/// Coordinate systems of ShadeContext::PointTo / PointFrom.
enum RefFrame { REF_CAMERA = 0, REF_WORLD = 1, REF_OBJECT = 2 };

struct IPoint2 {
  int x = 0, y = 0;
};

/// What a renderer offers the lights of a frame beyond the context's data:
/// rays through its surfaces and the user's cancel request. Safe from
/// several render threads at once.
class RenderServices {
 public:
  virtual ~RenderServices() = default;
  /// Whether a surface lies on the world-space segment from `from` to `to`
  /// (both ends excluded).
  virtual bool Occluded(const Point3& from, const Point3& to) const = 0;
  /// The distance along the world-space ray origin + t · unitDir to the
  /// first surface, or `maxDist` when none is nearer.
  virtual float HitDistance(const Point3& origin, const Point3& unitDir, float maxDist) const = 0;
  /// Whether the user asked to stop the render.
  virtual bool Cancelled() const = 0;
};

/// One render of one frame: the image, the camera and its projection. The
/// camera looks down its -Z axis; +Y is up on the image; screen y grows
/// downwards from the top row.
class RenderGlobalContext {
 public:
  virtual ~RenderGlobalContext() = default;
  int devWidth = 0;
  int devHeight = 0;
  /// Fields rendering (every other row); false on this host.
  bool fieldRender = false;
  int projType = PROJ_PERSPECTIVE;
  /// Screen mapping: x' = xc + xscale * x / z, y' = yc + yscale * y / z
  /// (perspective, z = 1e-6 where it is 0) or x' = xc + xscale * x (parallel).
  float xscale = 1, yscale = -1, xc = 0, yc = 0;
  Matrix3 worldToCam;
  Matrix3 camToWorld;
  TimeValue time = 0;
  /// The renderer's ray and cancel services; null outside a render.
  const RenderServices* services = nullptr;
  /// A surface between two world points (never outside a render).
  bool Occluded(const Point3& from, const Point3& to) const {
    return services && services->Occluded(from, to);
  }
  /// The host's render-cancel query.
  bool UserCancelled() const { return services && services->Cancelled(); }
  /// Camera-space point to screen.
  Point2 MapToScreen(const Point3& p) const {
    if (projType == PROJ_PARALLEL) return {xc + xscale * p.x, yc + yscale * p.y};
    float z = p.z == 0 ? 1e-6f : p.z;
    return {xc + xscale * p.x / z, yc + yscale * p.y / z};
  }
};

/// The state of one ray being shaded: what the renderer knows about where it
/// comes from. Effects and texture maps read it; the renderer fills it.
/// Other callers (a flame generator reading a map at a flame's root) derive
/// from it and answer the queries their own way.
class ShadeContext {
 public:
  virtual ~ShadeContext() = default;
  /// The render's global context; null outside a render (previews).
  RenderGlobalContext* globContext = nullptr;
  /// SCMODE_NORMAL or SCMODE_SHADOW.
  int mode = SCMODE_NORMAL;
  /// Whether texture maps are evaluated: off, a bump map perturbs no normal.
  bool doMaps = true;
  /// 0 for camera rays, more for reflections and refractions.
  int ReflectRayLevel() const { return rayLevel; }
  int rayLevel = 0;
  /// The pixel the ray belongs to.
  IPoint2 ScreenCoord() const { return screen; }
  IPoint2 screen;
  int ProjType() const { return globContext ? globContext->projType : PROJ_PERSPECTIVE; }
  virtual TimeValue CurTime() const { return globContext ? globContext->time : 0; }
  /// A point or vector in `to` coordinates converted from camera
  /// coordinates (To), and from `from` coordinates to camera coordinates
  /// (From). Object coordinates are the shaded node's (identity without one).
  virtual Point3 PointTo(const Point3& p, RefFrame to) const;
  virtual Point3 PointFrom(const Point3& p, RefFrame from) const;
  virtual Point3 VectorTo(const Point3& v, RefFrame to) const;
  virtual Point3 VectorFrom(const Point3& v, RefFrame from) const;

  /// The point being shaded (camera space): the surface hit of a camera
  /// ray; the origin for a background ray.
  virtual Point3 P() const { return point; }
  /// P in the shaded object's own coordinates.
  virtual Point3 PObj() const { return PointTo(P(), REF_OBJECT); }
  /// The unit surface normal at P (camera space, turned towards the viewer);
  /// zero for a background ray.
  virtual Point3 Normal() const { return normal; }
  /// The unit direction of the ray (camera space).
  virtual Point3 V() const { return view; }
  /// The texture coordinates at P (every channel alike: u, v, 0).
  virtual Point3 UVW(int channel = 1) const { return uvw; }
  /// The shaded object's box in its own coordinates (empty when unknown),
  /// and P relative to it: -1 to 1 across the box on each axis.
  virtual Box3 ObjectBox() const { return objectBox; }
  virtual Point3 PObjRelBox() const;
  /// The node whose surface is shaded; null for a background ray.
  virtual INode* Node() const { return node; }
  Point3 point, normal, view, uvw;
  Box3 objectBox;
  INode* node = nullptr;
  /// The shaded object's coordinates to camera coordinates and back.
  Matrix3 objToCam, camToObj;
};

inline Point3 ShadeContext::PointTo(const Point3& p, RefFrame to) const {
  if (to == REF_WORLD && globContext) return p * globContext->camToWorld;
  if (to == REF_OBJECT) return p * camToObj;
  return p;
}
inline Point3 ShadeContext::PointFrom(const Point3& p, RefFrame from) const {
  if (from == REF_WORLD && globContext) return p * globContext->worldToCam;
  if (from == REF_OBJECT) return p * objToCam;
  return p;
}
inline Point3 ShadeContext::VectorTo(const Point3& v, RefFrame to) const {
  if (to == REF_WORLD && globContext) return VectorTransform(globContext->camToWorld, v);
  if (to == REF_OBJECT) return VectorTransform(camToObj, v);
  return v;
}
inline Point3 ShadeContext::VectorFrom(const Point3& v, RefFrame from) const {
  if (from == REF_WORLD && globContext) return VectorTransform(globContext->worldToCam, v);
  if (from == REF_OBJECT) return VectorTransform(objToCam, v);
  return v;
}
inline Point3 ShadeContext::PObjRelBox() const {
  const Box3 b = ObjectBox();
  if (b.IsEmpty()) return Point3();
  const Point3 p = PObj(), size = b.pmax - b.pmin;
  auto rel = [](float v, float lo, float s) { return s > 0 ? 2 * (v - lo) / s - 1 : 0.0f; };
  return Point3(rel(p.x, b.pmin.x, size.x), rel(p.y, b.pmin.y, size.y), rel(p.z, b.pmin.z, size.z));
}
