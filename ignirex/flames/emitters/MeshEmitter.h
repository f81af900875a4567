#pragma once
/// \file The emitter of geometric objects that convert to a triangle mesh.
/// Flames are born on its triangles in proportion to their area on the
/// reference mesh (the mesh at "...at time" with "Use original object", else
/// at the build time), so a deforming mesh keeps its birth points.

#include "flames/emitters/FlameEmitter.h"
#include "flames/emitters/MeshSurface.h"
#include "host/mesh.h"

class MeshEmitter : public FlameEmitter {
 public:
  void build(const ObjectState& ws, INode* node, TimeValue t, int* busyCounter, int useOriginal,
             ProgressWindow* progress, int trace, TimeValue atTime) override;
  void nearestPoint(Point3 p, float& signedDist, Point3& outward, Point3& point,
                    Point3& normal) override {
    surface_.nearestPoint(p, signedDist, outward, point, normal);
  }
  /// Draws the face, then two barycentric weights; emitParams = (a, b, face).
  void emit(Point3& startPos, Point3& normal, uint64_t& rng, Point3& emitUVW, Point3& emitPoint,
            float emitParams[3]) override;
  Point3 positionAt(const float emitParams[3]) override;
  bool intersectRay(Point3 origin, Point3 direction, float& at, Point3& normal) override {
    return surface_.intersectRay(origin, direction, at, normal);
  }
  int kind() override { return EMITTER_MESH; }
  Interval validity() override { return tracedValidity_; }
  void update(TimeValue t) override;
  /// Sum of the reference triangles' doubled areas.
  float size() override { return area_.total; }

  /// The mesh at the build time in world space.
  const Mesh& currentMesh() const { return surface_.mesh(); }
  /// The mesh at the reference time in the node's object space.
  const Mesh& referenceMesh() const { return refMesh_; }

 private:
  MeshSurface surface_;  ///< the current mesh and its query tables
  Mesh refMesh_;
  Mesh tracedMesh_;
  bool hasTraced_ = false;
  Interval tracedValidity_;
  SizeTable area_;
};
