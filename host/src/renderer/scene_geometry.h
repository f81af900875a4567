#pragma once
// The surfaces of one frame: every visible mesh of the scene in world space,
// in an Embree scene for ray queries.

#include <embree3/rtcore.h>

#include <vector>

#include "host/math.h"
#include "host/renderer.h"
#include "host/time.h"

class INode;
class Scene;

/// Where a ray meets a surface.
struct SurfaceHit {
  float t = 0;      ///< ray parameter (world units for a unit direction)
  int node = -1;    ///< index into SceneGeometry::Nodes()
  Point3 normal;    ///< unit shading normal (world space, not yet turned to the viewer)
  Point3 faceNormal;  ///< unit geometric normal (world space)
  Point2 uv;          ///< texture coordinates (u, v); zero for a mesh without them
};

class SceneGeometry {
 public:
  /// Collects the meshes of the scene's non-hidden geometric objects at t.
  SceneGeometry(RTCDevice device, Scene& scene, TimeValue t);
  ~SceneGeometry();
  SceneGeometry(const SceneGeometry&) = delete;
  SceneGeometry& operator=(const SceneGeometry&) = delete;

  /// The nearest hit of the world-space ray origin + t · dir (t > 0);
  /// false when it meets nothing. Safe from several threads at once.
  bool Intersect(const Point3& origin, const Point3& dir, SurfaceHit& hit) const;
  /// Whether any surface lies on the world-space segment from `from` to
  /// `to`, ends excluded. Safe from several threads at once.
  bool Occluded(const Point3& from, const Point3& to) const;
  /// Distance to the first surface along origin + t · unitDir, t in (0, maxDist); maxDist for none.
  float HitDistance(const Point3& origin, const Point3& unitDir, float maxDist) const;
  /// The rendered nodes, in scene order.
  const std::vector<INode*>& Nodes() const { return nodes_; }
  /// The nodes whose triangles the ray library cannot all take (it leaves
  /// out a triangle with a corner past its reach or not a number).
  const std::vector<UnreachableSurface>& Unreachable() const { return unreachable_; }
  /// Where node i's object lies at the frame's time: its object transform
  /// (object to world) and its mesh's box in its own coordinates.
  struct NodeSpace {
    Matrix3 objectTM, worldToObject;
    Box3 localBox;
  };
  const NodeSpace& Space(int i) const { return spaces_[size_t(i)]; }

 private:
  /// Where the ray library can start the ray origin + t · dir: `origin`
  /// itself, or, for an origin beyond the library's reach, the point where
  /// the ray enters the scene's bounds, `skipped` along it. False for a ray
  /// the library cannot take that cannot meet a surface either.
  bool RayStart(const Point3& origin, const Point3& dir, Point3& start, double& skipped) const;

  struct MeshData {
    int node;
    std::vector<Point3> cornerNormals;  // three per triangle
    std::vector<Point3> faceNormals;
    std::vector<Point2> cornerUVs;  // three per triangle; empty without texture faces
  };
  RTCScene scene_ = nullptr;
  RTCBounds bounds_{};  // of the surfaces the library took; empty when lower > upper
  std::vector<INode*> nodes_;
  std::vector<NodeSpace> spaces_;  // by node
  std::vector<MeshData> meshes_;  // by Embree geometry id
  std::vector<UnreachableSurface> unreachable_;
};
