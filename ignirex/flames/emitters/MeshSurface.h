#pragma once
/// \file The query tables of a world-space triangle mesh: vertex normals,
/// per-face projection frames and the edge table behind the nearest-point
/// query, and the ray query. Mesh and NURBS emitters share them. The queries
/// only read the tables, so any number of threads may ask at once.

#include <vector>

#include "host/mesh.h"

class ProgressWindow;

class MeshSurface {
 public:
  /// Builds the tables for `mesh`; `mirrored` turns the face normals so that
  /// they keep pointing out of the visible side. Advances the progress by 48
  /// in all.
  void build(const Mesh& mesh, bool mirrored, ProgressWindow* progress);
  void clear();

  /// Nearest vertex, edge point or face point to p (see FlameEmitter::nearestPoint).
  void nearestPoint(Point3 p, float& signedDist, Point3& outward, Point3& point,
                    Point3& normal) const;
  /// The hit nearest the origin on the line origin + at · direction, at of
  /// either sign (the host's line intersection on the mesh).
  bool intersectRay(Point3 origin, Point3 direction, float& at, Point3& normal) const;

  const Mesh& mesh() const { return mesh_; }
  int faceCount() const { return mesh_.getNumFaces(); }
  bool faceValid(int f) const { return faces_[f].valid; }
  /// The vertex normals of face f interpolated at (a, b): N0 + a·(N1 − N0) + b·(N2 − N0).
  Point3 normalAt(int f, float a, float b) const;
  /// (P1 − P0) × (P2 − P1) of face f: twice its area in length.
  static Point3 doubledArea(const Mesh& mesh, int f);
  /// P0 + a·(P1 − P0) + b·(P2 − P0) of face f.
  static Point3 pointOn(const Mesh& mesh, int f, float a, float b);

 private:
  struct FaceData {
    bool valid = false;
    Point3 unitNormal;
    /// The projection frame: (p − P0)·gu, ·gv, ·gw are p's edge coordinates
    /// (u, v) and its height w above the face.
    Point3 gu, gv, gw;
    Point3 n0, dn1, dn2;   ///< the vertex normal at P0 and the differences to P1, P2
    Point3 p0, e1, e2;     ///< P0, P1 − P0, P2 − P0
  };
  struct EdgeData {
    Point3 a, dir, na, nb;  ///< first point, direction to the second, end normals
    float lengthSq;
  };

  Mesh mesh_;
  std::vector<Point3> vertexNormals_;
  std::vector<FaceData> faces_;
  std::vector<EdgeData> edges_;
};
