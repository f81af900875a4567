/*
 * Edits, intersects and stores a triangle mesh whose faces index a vertex array and whose optional
 * texture faces index a second one. When texture faces exist, tvFace runs parallel to faces, so
 * code that changes one has to change the other. Both ray queries share one search over the faces
 * and differ in how they rank hits. Loading checks the indices and the parallel sizes before the
 * mesh is replaced.
 */
#include "host/mesh.h"

#include <cmath>
#include <cstring>

#include "chunk_arrays.h"

namespace {
// Mesh chunks.
constexpr uint16_t MESH_VERTS_CHUNK = 0x0100;
constexpr uint16_t MESH_FACES_CHUNK = 0x0110;
constexpr uint16_t MESH_TVERTS_CHUNK = 0x0120;
constexpr uint16_t MESH_TVFACES_CHUNK = 0x0130;

using chunks::ReadArray;
using chunks::WriteArray;
}  // namespace

void Mesh::setNumFaces(int n) {
  // The mapped state is read before faces changes size, so that tvFace follows in a mapped mesh
  // and is left alone in an unmapped one. A negative count empties the mesh of faces.
  bool mapped = HasTVFaces();
  faces.resize(n > 0 ? n : 0);
  if (mapped) tvFace.resize(faces.size());
}

Point3 Mesh::FaceNormal(int f, bool normalize) const {
  const Face& face = faces[f];
  const Point3& p0 = verts[face.v[0]];
  // The cross product points to the side from which v0, v1, v2 run counterclockwise. Without
  // normalizing, its length is twice the area of the face.
  Point3 n = (verts[face.v[1]] - p0) ^ (verts[face.v[2]] - p0);
  return normalize ? n.Normalize() : n;
}

Box3 Mesh::getBoundingBox(const Matrix3* tm) const {
  Box3 box;
  // Each vertex is transformed before it is added, which gives a tighter box than transforming the
  // finished box would.
  for (const Point3& p : verts) box += tm ? p * *tm : p;
  return box;
}

void Mesh::Append(const Mesh& other) {
  const uint32_t vbase = uint32_t(verts.size());
  bool mapped = HasTVFaces();
  bool otherMapped = other.HasTVFaces();
  // A side without faces takes the other's state: nothing of it needs mapping.
  if (faces.empty()) {
    mapped = otherMapped;
    tvFace.clear();
  }
  // With no incoming faces there is nothing to map, so the states are made equal and no
  // placeholder texture vertex is added.
  if (other.faces.empty()) otherMapped = mapped;
  verts.insert(verts.end(), other.verts.begin(), other.verts.end());
  // When neither side is mapped, both branches are skipped and the other mesh's texture vertices
  // are not copied.
  if (mapped && otherMapped) {
    const uint32_t tbase = uint32_t(tVerts.size());
    tVerts.insert(tVerts.end(), other.tVerts.begin(), other.tVerts.end());
    for (TVFace tf : other.tvFace) {
      for (uint32_t& i : tf.t) i += tbase;
      tvFace.push_back(tf);
    }
  } else if (mapped != otherMapped) {
    // One side has no texture coordinates: its faces map to one added (0, 0, 0).
    const uint32_t zero = uint32_t(tVerts.size());
    tVerts.push_back(UVVert());
    if (otherMapped) {
      // faces still holds just this mesh's own faces here, because the incoming ones are added at
      // the end; moving that loop up would give too many placeholders.
      tvFace.assign(faces.size(), TVFace{{zero, zero, zero}});
      const uint32_t tbase = uint32_t(tVerts.size());
      tVerts.insert(tVerts.end(), other.tVerts.begin(), other.tVerts.end());
      for (TVFace tf : other.tvFace) {
        for (uint32_t& i : tf.t) i += tbase;
        tvFace.push_back(tf);
      }
    } else {
      tvFace.resize(faces.size() + other.faces.size(), TVFace{{zero, zero, zero}});
    }
  }
  for (Face f : other.faces) {
    // With 10 vertices already here, an incoming face (0, 1, 2) becomes (10, 11, 12).
    for (uint32_t& i : f.v) i += vbase;
    faces.push_back(f);
  }
}

void Mesh::Clear() {
  verts.clear();
  faces.clear();
  tVerts.clear();
  tvFace.clear();
}

bool Mesh::IntersectRay(const Ray& ray, float& at, Point3& norm) const {
  int face;
  Point3 bary;
  return IntersectRay(ray, at, norm, face, bary);
}

namespace {
// Moller-Trumbore in double precision, both sides of every face. `rank`
// turns a hit's ray parameter into a score (smaller wins) or NaN to pass it
// over. Answers the face (-1 for none), the winning parameter and the hit's
// barycentric (u, v).
template <class Rank>
int nearestHit(const Mesh& mesh, const Ray& ray, Rank rank, double& at, double& bu, double& bv) {
  const double ox = ray.p.x, oy = ray.p.y, oz = ray.p.z;
  const double dx = ray.dir.x, dy = ray.dir.y, dz = ray.dir.z;
  double best = INFINITY;
  int bestFace = -1;
  const int nv = mesh.getNumVerts();
  for (int f = 0; f < mesh.getNumFaces(); ++f) {
    const Face& fc = mesh.faces[f];
    if (int(fc.v[0]) >= nv || int(fc.v[1]) >= nv || int(fc.v[2]) >= nv) continue;
    const Point3 &a = mesh.verts[fc.v[0]], &b = mesh.verts[fc.v[1]], &c = mesh.verts[fc.v[2]];
    const double e1x = b.x - a.x, e1y = b.y - a.y, e1z = b.z - a.z;
    const double e2x = c.x - a.x, e2y = c.y - a.y, e2z = c.z - a.z;
    const double px = dy * e2z - dz * e2y, py = dz * e2x - dx * e2z, pz = dx * e2y - dy * e2x;
    const double det = e1x * px + e1y * py + e1z * pz;
    if (det == 0) continue;  // the ray runs in the face's plane, or the face is degenerate
    const double inv = 1.0 / det;
    const double sx = ox - a.x, sy = oy - a.y, sz = oz - a.z;
    // u and v are the weights of corners b and c, which leaves 1 - u - v for corner a. A hit lies
    // inside the face when none of the three is negative.
    const double u = (sx * px + sy * py + sz * pz) * inv;
    if (u < 0 || u > 1) continue;
    const double qx = sy * e1z - sz * e1y, qy = sz * e1x - sx * e1z, qz = sx * e1y - sy * e1x;
    const double v = (dx * qx + dy * qy + dz * qz) * inv;
    if (v < 0 || u + v > 1) continue;
    const double t = (e2x * qx + e2y * qy + e2z * qz) * inv;
    const double score = rank(t);
    // A comparison with NaN is false, which is how a rejected hit drops out. On equal scores the
    // face with the lower index stays.
    if (score < best) {
      best = score;
      at = t;
      bu = u;
      bv = v;
      bestFace = f;
    }
  }
  return bestFace;
}
}  // namespace

bool Mesh::IntersectRay(const Ray& ray, float& at, Point3& norm, int& face, Point3& bary) const {
  double t = 0, u = 0, v = 0;
  // Hits at or behind the origin are passed over. The parameter counts in lengths of ray.dir, so
  // it is a distance only for a unit direction.
  const int f = nearestHit(*this, ray, [](double s) { return s > 0 ? s : NAN; }, t, u, v);
  if (f < 0) return false;
  at = float(t);
  norm = FaceNormal(f, true);
  face = f;
  // The weights follow the order of the face's corners v[0], v[1], v[2].
  bary = Point3(float(1 - u - v), float(u), float(v));
  return true;
}

bool Mesh::IntersectLine(const Ray& ray, float& at, Point3& norm) const {
  double t = 0, u = 0, v = 0;
  // The line extends both ways from the origin and the nearest hit wins: -2 beats 3, and at then
  // receives the negative value.
  const int f = nearestHit(*this, ray, [](double s) { return std::fabs(s); }, t, u, v);
  if (f < 0) return false;
  at = float(t);
  norm = FaceNormal(f, true);
  return true;
}

IOResult Mesh::Save(ISave* isave) const {
  WriteArray(isave, MESH_VERTS_CHUNK, verts);
  WriteArray(isave, MESH_FACES_CHUNK, faces);
  // An absent texture chunk reads back as an empty array, since Load starts from an empty mesh.
  if (!tVerts.empty()) WriteArray(isave, MESH_TVERTS_CHUNK, tVerts);
  if (!tvFace.empty()) WriteArray(isave, MESH_TVFACES_CHUNK, tvFace);
  return IO_OK;
}

IOResult Mesh::Load(ILoad* iload) {
  // Everything is read into a separate mesh and moved over at the very end, so a failed load
  // leaves this one unchanged.
  Mesh loaded;
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    IOResult r = IO_OK;
    switch (iload->CurChunkID()) {
      case MESH_VERTS_CHUNK:
        r = ReadArray(iload, loaded.verts);
        break;
      case MESH_FACES_CHUNK:
        r = ReadArray(iload, loaded.faces);
        break;
      case MESH_TVERTS_CHUNK:
        r = ReadArray(iload, loaded.tVerts);
        break;
      case MESH_TVFACES_CHUNK:
        r = ReadArray(iload, loaded.tvFace);
        break;
      default:
        // An unknown chunk is closed without being read and does not fail the load.
        break;
    }
    if (r != IO_OK || iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  // IO_END is the normal way out of the loop; any other result is passed on to the caller.
  if (res != IO_END) return res;
  // Indices must stay inside their arrays, or later reads would leave them.
  const uint32_t nv = uint32_t(loaded.verts.size()), nt = uint32_t(loaded.tVerts.size());
  for (const Face& f : loaded.faces)
    for (uint32_t i : f.v)
      if (i >= nv) return IO_ERROR;
  // Entry f of tvFace belongs to face f, so a partly filled array cannot be matched up.
  if (!loaded.tvFace.empty() && loaded.tvFace.size() != loaded.faces.size()) return IO_ERROR;
  for (const TVFace& f : loaded.tvFace)
    for (uint32_t i : f.t)
      if (i >= nt) return IO_ERROR;
  *this = std::move(loaded);
  return IO_OK;
}
