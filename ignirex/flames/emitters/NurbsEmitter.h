#pragma once
/// \file The emitter of the host's NURBS surface object. Flames are born on
/// its surfaces, each chosen in proportion to its area and then at a random
/// (u, v) of its parameter range; the tessellation answers the nearest-point
/// and ray queries as for meshes.

#include <vector>

#include "flames/emitters/FlameEmitter.h"
#include "flames/emitters/MeshSurface.h"
#include "host/nurbs.h"

class NurbsEmitter : public FlameEmitter {
 public:
  /// One surface entry of the set.
  struct SurfaceRecord {
    float area;
    MtlID matID;  ///< the surface's material id as found
    double uMin, uMax, vMin, vMax;
    int objectIndex;  ///< its index in the NURBS set
  };

  void build(const ObjectState& ws, INode* node, TimeValue t, int* busyCounter, int useOriginal,
             ProgressWindow* progress, int trace, TimeValue atTime) override;
  void nearestPoint(Point3 p, float& signedDist, Point3& outward, Point3& point,
                    Point3& normal) override {
    surface_.nearestPoint(p, signedDist, outward, point, normal);
  }
  /// Draws the surface, then u and v; emitParams = (u, v, surface record).
  void emit(Point3& startPos, Point3& normal, uint64_t& rng, Point3& emitUVW, Point3& emitPoint,
            float emitParams[3]) override;
  Point3 positionAt(const float emitParams[3]) override;
  bool intersectRay(Point3 origin, Point3 direction, float& at, Point3& normal) override {
    return surface_.intersectRay(origin, direction, at, normal);
  }
  int kind() override { return EMITTER_NURBS; }
  Interval validity() override { return tracedValidity_; }
  void update(TimeValue t) override;
  /// Sum of the surfaces' areas.
  float size() override { return area_.total; }

  const std::vector<SurfaceRecord>& surfaces() const { return records_; }

 private:
  /// The node's NURBS set at t in world space, as the emitter's own copy with
  /// every surface's material id set to its record number, and its
  /// tessellation; false without NURBS.
  bool setAt(TimeValue t, NURBSSet& set, Mesh* tessellation, Box3* box);
  /// The surface of record r in `set`, or null.
  const NURBSSurface* surfaceOf(const NURBSSet& set, int r) const;

  NURBSSet current_, reference_, traced_;
  bool hasTraced_ = false;
  Interval tracedValidity_;
  Matrix3 toReferenceObject_;  ///< world to object space at the reference time
  bool mirrored_ = false;
  MeshSurface surface_;  ///< the current tessellation
  std::vector<SurfaceRecord> records_;
  SizeTable area_;
};
