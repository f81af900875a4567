/*
 * Turns a triangle mesh into tables and answers nearest-point queries from them. build fills them
 * in passes that must keep their order: face normals summed into vertex normals, then per-face
 * interpolation data, then a table of distinct edges with their end normals. nearestPoint tries
 * vertices, edges and faces in turn, a nearer candidate replacing the best so far, while
 * intersectRay goes to the mesh's own line test. The tables are indexed like mesh_, so both must
 * be rebuilt together.
 */
#include "flames/emitters/MeshSurface.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "flames/emitters/FlameEmitter.h"

namespace {
/// Faces whose doubled area is below this have no normal.
constexpr float DEGENERATE_AREA = 1e-20f;
/// Squared distance before any candidate.
constexpr float FAR_SQ = 1e15f;

bool faceInRange(const Mesh& m, int f) {
  const Face& fc = m.faces[size_t(f)];
  const uint32_t nv = uint32_t(m.getNumVerts());
  return fc.v[0] < nv && fc.v[1] < nv && fc.v[2] < nv;
}
}  // namespace

Point3 MeshSurface::doubledArea(const Mesh& m, int f) {
  if (!faceInRange(m, f)) return Point3();
  const Face& fc = m.faces[size_t(f)];
  const Point3 &p0 = m.verts[fc.v[0]], &p1 = m.verts[fc.v[1]], &p2 = m.verts[fc.v[2]];
  return (p1 - p0) ^ (p2 - p1);
}

Point3 MeshSurface::pointOn(const Mesh& m, int f, float a, float b) {
  if (!faceInRange(m, f)) return Point3();
  const Face& fc = m.faces[size_t(f)];
  const Point3 &p0 = m.verts[fc.v[0]], &p1 = m.verts[fc.v[1]], &p2 = m.verts[fc.v[2]];
  return p0 + a * (p1 - p0) + b * (p2 - p0);
}

void MeshSurface::clear() {
  mesh_.Clear();
  vertexNormals_.clear();
  faces_.clear();
  edges_.clear();
}

void MeshSurface::build(const Mesh& mesh, bool mirrored, ProgressWindow* progress) {
  clear();
  mesh_ = mesh;
  const int nf = mesh_.getNumFaces();
  const float perFace = nf > 0 ? 1.0f / float(nf) : 0;
  vertexNormals_.assign(size_t(mesh_.getNumVerts()), Point3());
  faces_.assign(size_t(nf), FaceData());

  for (int f = 0; f < nf; ++f) {
    FaceData& fd = faces_[size_t(f)];
    Point3 n = doubledArea(mesh_, f);
    // A degenerate face would divide by zero below. It stays invalid and adds nothing to the
    // vertex normals, but its vertices and non-zero edges still serve as nearest-point candidates.
    if (n.Length() >= DEGENERATE_AREA) {
      fd.valid = true;
      if (mirrored) n = -n;
      fd.unitNormal = n / n.Length();
      const Face& fc = mesh_.faces[size_t(f)];
      // n is not normalised here, so a large face pulls the vertex normal more than a small one.
      for (int k = 0; k < 3; ++k) vertexNormals_[fc.v[k]] += n;
      // Inverse of the frame with rows P1 − P0, P2 − P0, the unit normal and P0.
      const Point3 p0 = mesh_.verts[fc.v[0]];
      const Point3 e1 = mesh_.verts[fc.v[1]] - p0, e2 = mesh_.verts[fc.v[2]] - p0;
      // Dotting with these columns over det solves for u, v and height. With e1 = (2, 0, 0), e2 =
      // (0, 4, 0) and normal (0, 0, 1), c0 = (4, 0, 0) and det = 8, so gu = (0.5, 0, 0) and an
      // offset of (1, 0, 0) gives u = 0.5. A mirrored normal flips det and with it the sign of the
      // height.
      const Point3 c0 = e2 ^ fd.unitNormal, c1 = fd.unitNormal ^ e1, c2 = e1 ^ e2;
      const float det = e1 % c0;
      fd.gu = c0 / det;
      fd.gv = c1 / det;
      fd.gw = c2 / det;
    }
    progressStep(progress, 7 * perFace);
  }

  // Needs a pass of its own: a vertex normal is complete only after every face has added its
  // share.
  for (int f = 0; f < nf; ++f) {
    FaceData& fd = faces_[size_t(f)];
    if (faceInRange(mesh_, f)) {
      const Face& fc = mesh_.faces[size_t(f)];
      const Point3 n0 = vertexNormals_[fc.v[0]];
      fd.n0 = n0;
      fd.dn1 = vertexNormals_[fc.v[1]] - n0;
      fd.dn2 = vertexNormals_[fc.v[2]] - n0;
      fd.p0 = mesh_.verts[fc.v[0]];
      fd.e1 = mesh_.verts[fc.v[1]] - fd.p0;
      fd.e2 = mesh_.verts[fc.v[2]] - fd.p0;
    }
    progressStep(progress, 3 * perFace);
  }

  std::unordered_set<uint64_t> seen;
  for (int f = 0; f < nf; ++f) {
    if (faceInRange(mesh_, f)) {
      const Face& fc = mesh_.faces[size_t(f)];
      for (int k = 0; k < 3; ++k) {
        uint32_t i = fc.v[k], j = fc.v[(k + 1) % 3];
        // Neighbouring triangles may walk a shared edge in opposite directions; with the smaller
        // index first, 7 to 3 and 3 to 7 give one key.
        if (j < i) std::swap(i, j);
        const Point3 a = mesh_.verts[i], dir = mesh_.verts[j] - a;
        const float lengthSq = dir % dir;
        // Zero-length edges are dropped because nearestPoint divides by lengthSq.
        if (lengthSq == 0 || !seen.insert((uint64_t(i) << 32) | j).second) continue;
        edges_.push_back({a, dir, vertexNormals_[i], vertexNormals_[j], lengthSq});
      }
    }
    progressStep(progress, 38 * perFace);
  }
}

Point3 MeshSurface::normalAt(int f, float a, float b) const {
  const FaceData& fd = faces_[size_t(f)];
  return fd.n0 + a * fd.dn1 + b * fd.dn2;
}

void MeshSurface::nearestPoint(Point3 p, float& signedDist, Point3& outward, Point3& point,
                               Point3& normal) const {
  // `slack`: how far rounding may have put the best squared distance below
  // the true one. A point on the surface itself (where clipping leaves
  // flames) is as near a face as an edge between two of its triangles; the
  // face's normal then says which way is out, not a rounding vector.
  float best = FAR_SQ, slack = 0, side = 1;
  outward = point = normal = Point3();

  for (size_t v = 0; v < mesh_.verts.size(); ++v) {
    const Point3 d = p - mesh_.verts[v];
    const float dSq = d % d;
    if (dSq >= best) continue;
    best = dSq;
    point = mesh_.verts[v];
    normal = vertexNormals_[v];
    // Behind the normal, d points inward, so the sign turns outward back to the outer side and
    // makes the distance negative.
    side = d % normal >= 0 ? 1.0f : -1.0f;
    outward = side * d;
  }

  for (const EdgeData& e : edges_) {
    const Point3 d = p - e.a;
    const float s = d % e.dir;
    // s / lengthSq is the place along the edge; past either end the nearest point is a vertex,
    // already tried above.
    if (s < 0 || s > e.lengthSq) continue;
    // Never below 0: a negative rounding result would beat every face.
    const float dSq = std::max(0.0f, d % d - s * s / e.lengthSq);
    if (dSq >= best) continue;
    best = dSq;
    slack = 4 * FLT_EPSILON * (d % d);
    const float f = s / e.lengthSq;
    point = e.a + e.dir * f;
    normal = e.na + (e.nb - e.na) * f;
    const Point3 away = p - point;
    // Tolerance for coordinate rounding: closer than this, the direction of `away` is noise and
    // its sign could flip at random.
    const float scale = 8 * FLT_EPSILON * std::max(p.Length(), point.Length());
    if (away % away <= scale * scale) {
      side = 1;  // on the edge: out is along its normal
      outward = normal;
    } else {
      side = away % normal >= 0 ? 1.0f : -1.0f;
      outward = side * away;
    }
  }

  for (const FaceData& fd : faces_) {
    if (!fd.valid) continue;
    const Point3 d = p - fd.p0;
    const float u = d % fd.gu, v = d % fd.gv;
    // A projection outside the triangle is left to the edges and vertices.
    if (u < 0 || v < 0 || u + v > 1) continue;
    const float w = d % fd.gw;
    // w is the height along the unit normal, so w * w is the squared distance. The slack lets a
    // face win a near tie against an edge.
    if (w * w >= best + slack) continue;
    best = w * w;
    slack = 0;
    point = fd.p0 + u * fd.e1 + v * fd.e2;
    normal = fd.n0 + u * fd.dn1 + v * fd.dn2;
    outward = fd.unitNormal;
    side = w < 0 ? -1.0f : 1.0f;
  }
  // With no candidate at all, best is still FAR_SQ: the distance comes out near 3.2e7 and the
  // three vectors are zero.
  signedDist = side * std::sqrt(best);
}

bool MeshSurface::intersectRay(Point3 origin, Point3 direction, float& at, Point3& normal) const {
  return mesh_.IntersectLine(Ray{origin, direction}, at, normal);
}
