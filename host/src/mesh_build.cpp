/*
 * Builds and cleans up indexed triangle meshes. AddGrid appends a sampled grid, sharing vertices
 * where it wraps or shrinks to a pole, while each grid point keeps its own texture vertex.
 * WeldVertices and FlipFaces then work on the whole mesh, not just on the part added last, and
 * keep texture faces in step with faces. Ring tabulates the circle values.
 */
#include "mesh_build.h"

#include <cmath>
#include <map>
#include <tuple>

namespace meshbuild {

void AddGrid(Mesh& mesh, const Grid& g, const std::function<Point3(int, int)>& pos,
             const std::function<UVVert(int, int)>& uv) {
  const int nu = g.nu < 1 ? 1 : g.nu, nv = g.nv < 1 ? 1 : g.nv;
  // With nu = 8 a wrapped row stores 8 vertices and an open one 9.
  const int cols = g.wrapU ? nu : nu + 1;
  const int rows = g.wrapV ? nv : nv + 1;
  // A wrapped grid has no end rows, as row nv is row 0 again, so its pole flags are ignored.
  const bool pole0 = g.pole0 && !g.wrapV, pole1 = g.pole1 && !g.wrapV;
  // Index of the first vertex of every row.
  std::vector<uint32_t> rowStart(rows);
  for (int j = 0; j < rows; ++j) {
    rowStart[j] = uint32_t(mesh.verts.size());
    const bool pole = (pole0 && j == 0) || (pole1 && j == nv);
    // A pole row asks pos for i = 0 alone.
    for (int i = 0; i < (pole ? 1 : cols); ++i) mesh.verts.push_back(pos(i, j));
  }
  auto vert = [&](int i, int j) -> uint32_t {
    // The row is wrapped before the lookup because rowStart has no entry for row nv then.
    // Likewise, with nu = 8, column 8 becomes column 0.
    if (g.wrapV) j %= nv;
    if ((pole0 && j == 0) || (pole1 && j == nv)) return rowStart[j];
    if (g.wrapU) i %= nu;
    return rowStart[j] + uint32_t(i);
  };
  const uint32_t tbase = uint32_t(mesh.tVerts.size());
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) mesh.tVerts.push_back(uv(i, j));
  auto tvert = [&](int i, int j) { return tbase + uint32_t(j * (nu + 1) + i); };
  // Faces appended to a mesh without texture faces give it some.
  if (mesh.tvFace.size() != mesh.faces.size()) mesh.tvFace.resize(mesh.faces.size());
  // The diagonal of a quad is an invisible edge.
  auto addFace = [&](int i0, int j0, int i1, int j1, int i2, int j2, bool a, bool b, bool c) {
    Face f;
    f.setVerts(vert(i0, j0), vert(i1, j1), vert(i2, j2));
    f.setEdgeVisFlags(a, b, c);
    f.setSmGroup(g.smGroup);
    f.setMatID(g.matID);
    mesh.faces.push_back(f);
    TVFace tf;
    tf.setTVerts(tvert(i0, j0), tvert(i1, j1), tvert(i2, j2));
    mesh.tvFace.push_back(tf);
  };
  for (int j = 0; j < nv; ++j) {
    for (int i = 0; i < nu; ++i) {
      // The quad's side on the pole row has shrunk to a point, so one of its two triangles would
      // repeat a vertex and is left out.
      if (pole0 && j == 0) {
        addFace(i, j, i + 1, j + 1, i, j + 1, true, true, true);
      } else if (pole1 && j + 1 == nv) {
        addFace(i, j, i + 1, j, i + 1, j + 1, true, true, true);
      } else {
        addFace(i, j, i + 1, j, i + 1, j + 1, true, true, false);
        addFace(i, j, i + 1, j + 1, i, j + 1, false, true, true);
      }
    }
  }
}

void WeldVertices(Mesh& mesh) {
  std::map<std::tuple<float, float, float>, uint32_t> index;
  std::vector<uint32_t> remap(mesh.verts.size());
  std::vector<Point3> welded;
  for (size_t i = 0; i < mesh.verts.size(); ++i) {
    const Point3& p = mesh.verts[i];
    // The new index is the size of welded before the push, so vertices keep the order in which
    // they first appear.
    auto [it, added] = index.try_emplace({p.x, p.y, p.z}, uint32_t(welded.size()));
    if (added) welded.push_back(p);
    remap[i] = it->second;
  }
  const bool mapped = mesh.HasTVFaces();
  std::vector<Face> faces;
  std::vector<TVFace> tvFaces;
  for (size_t f = 0; f < mesh.faces.size(); ++f) {
    Face face = mesh.faces[f];
    for (uint32_t& v : face.v) v = remap[v];
    if (face.v[0] == face.v[1] || face.v[1] == face.v[2] || face.v[2] == face.v[0]) continue;
    faces.push_back(face);
    // Dropped faces lose their texture face too, which keeps the arrays parallel; the texture
    // vertices themselves stay.
    if (mapped) tvFaces.push_back(mesh.tvFace[f]);
  }
  mesh.verts = std::move(welded);
  mesh.faces = std::move(faces);
  if (mapped) mesh.tvFace = std::move(tvFaces);
}

void FlipFaces(Mesh& mesh) {
  for (Face& f : mesh.faces) {
    std::swap(f.v[1], f.v[2]);
    // Edges v0-v1 and v2-v0 trade places.
    f.setEdgeVisFlags(f.getEdgeVis(2), f.getEdgeVis(1), f.getEdgeVis(0));
  }
  for (TVFace& f : mesh.tvFace) std::swap(f.t[1], f.t[2]);
}

// The tables are sized from n, which works because n is declared before c and s and members are
// initialized in that order.
Ring::Ring(int count) : n(count < 1 ? 1 : count), c(n), s(n) {
  for (int k = 0; k < n; ++k) {
    // Each angle comes straight from k, so rounding errors do not add up around the circle.
    double a = 2.0 * M_PI * k / n;
    c[k] = float(std::cos(a));
    s[k] = float(std::sin(a));
  }
}

}  // namespace meshbuild
