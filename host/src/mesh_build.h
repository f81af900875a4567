#pragma once
// Building blocks of the procedural meshes: quad grids, welding, winding.

#include <functional>
#include <vector>

#include "host/mesh.h"

namespace meshbuild {

/// A grid of nu × nv quads. Column nu is column 0 again when `wrapU` (and row
/// nv row 0 when `wrapV`): the vertices are shared, the texture vertices not.
/// A pole row (row 0 with `pole0`, row nv with `pole1`) is a single vertex and
/// its quads are triangles. Faces face the side of dPos/du × dPos/dv.
struct Grid {
  int nu = 1, nv = 1;
  bool wrapU = false, wrapV = false;
  bool pole0 = false, pole1 = false;
  uint32_t smGroup = 1;
  MtlID matID = 0;
};

/// Appends the grid's vertices, texture vertices and faces to `mesh`;
/// `pos(i, j)` and `uv(i, j)` for 0 <= i <= nu, 0 <= j <= nv.
void AddGrid(Mesh& mesh, const Grid& grid, const std::function<Point3(int, int)>& pos,
             const std::function<UVVert(int, int)>& uv);

/// Merges vertices at exactly equal positions and drops the faces that then
/// repeat a vertex.
void WeldVertices(Mesh& mesh);

/// Reverses the winding of every face (and texture face).
void FlipFaces(Mesh& mesh);

/// cos and sin of 2πk/n for k = 0 .. n-1: one table, so that rings built from
/// it meet exactly.
struct Ring {
  explicit Ring(int n);
  int n;
  std::vector<float> c, s;
  float Cos(int k) const { return c[((k % n) + n) % n]; }
  float Sin(int k) const { return s[((k % n) + n) % n]; }
};

}  // namespace meshbuild
