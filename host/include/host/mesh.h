#pragma once
/// \file Triangle meshes and the triangle-mesh object.

#include <cstdint>
#include <vector>

#include "host/math.h"
#include "host/object.h"
#include "host/stream.h"

/// A ray p + at·dir; dir need not be unit length.
struct Ray {
  Point3 p, dir;
};

/// A material id, kept in the high 16 bits of a face's flag word.
using MtlID = uint16_t;

// Face flag bits below the material id.
constexpr uint32_t EDGE_A = 1 << 0;  ///< edge v0-v1 visible
constexpr uint32_t EDGE_B = 1 << 1;  ///< edge v1-v2 visible
constexpr uint32_t EDGE_C = 1 << 2;  ///< edge v2-v0 visible
constexpr uint32_t EDGE_ALL = EDGE_A | EDGE_B | EDGE_C;
constexpr uint32_t FACE_HIDDEN = 1 << 5;
constexpr int FACE_MATID_SHIFT = 16;
constexpr uint32_t FACE_MATID_MASK = 0xFFFF0000u;

/// A triangle: three vertex indices (counter-clockwise seen from the front),
/// smoothing groups and a flag word whose high 16 bits are the material id.
class Face {
 public:
  uint32_t v[3] = {0, 0, 0};
  uint32_t smGroup = 0;
  uint32_t flags = EDGE_ALL;

  void setVerts(uint32_t a, uint32_t b, uint32_t c) {
    v[0] = a;
    v[1] = b;
    v[2] = c;
  }
  uint32_t getVert(int i) const { return v[i]; }
  void setSmGroup(uint32_t groups) { smGroup = groups; }
  uint32_t getSmGroup() const { return smGroup; }
  MtlID getMatID() const { return MtlID(flags >> FACE_MATID_SHIFT); }
  void setMatID(MtlID id) {
    flags = (flags & ~FACE_MATID_MASK) | (uint32_t(id) << FACE_MATID_SHIFT);
  }
  void setEdgeVisFlags(bool a, bool b, bool c) {
    flags = (flags & ~EDGE_ALL) | (a ? EDGE_A : 0) | (b ? EDGE_B : 0) | (c ? EDGE_C : 0);
  }
  bool getEdgeVis(int edge) const { return flags & (EDGE_A << edge); }
};

/// Texture coordinates (u, v, w).
using UVVert = Point3;

/// The texture vertices of one face, parallel to the face's vertices.
class TVFace {
 public:
  uint32_t t[3] = {0, 0, 0};
  void setTVerts(uint32_t a, uint32_t b, uint32_t c) {
    t[0] = a;
    t[1] = b;
    t[2] = c;
  }
  uint32_t getTVert(int i) const { return t[i]; }
};

/// A triangle mesh. Texture faces, when present, are one per face.
class Mesh {
 public:
  std::vector<Point3> verts;
  std::vector<Face> faces;
  std::vector<UVVert> tVerts;
  std::vector<TVFace> tvFace;

  int getNumVerts() const { return int(verts.size()); }
  /// Resizes the vertex array; kept vertices keep their positions, new ones are at the origin.
  void setNumVerts(int n) { verts.resize(n > 0 ? n : 0); }
  int getNumFaces() const { return int(faces.size()); }
  /// Resizes the face array (and the texture faces when the mesh has them).
  void setNumFaces(int n);
  int getNumTVerts() const { return int(tVerts.size()); }
  void setNumTVerts(int n) { tVerts.resize(n > 0 ? n : 0); }
  /// Resizes the texture-face array; 0 drops the texture coordinates' faces.
  void setNumTVFaces(int n) { tvFace.resize(n > 0 ? n : 0); }
  /// Whether every face has a texture face.
  bool HasTVFaces() const { return !faces.empty() && tvFace.size() == faces.size(); }

  Point3& getVert(int i) { return verts[i]; }
  const Point3& getVert(int i) const { return verts[i]; }
  void setVert(int i, const Point3& p) { verts[i] = p; }
  Face& getFace(int i) { return faces[i]; }
  const Face& getFace(int i) const { return faces[i]; }

  /// (P1 − P0) × (P2 − P0) of face f: twice its area in length, pointing to its front.
  /// With `normalize` the unit normal; a degenerate face gives the zero vector.
  Point3 FaceNormal(int f, bool normalize = false) const;
  /// Box of the vertices, optionally transformed by tm; empty without vertices.
  Box3 getBoundingBox(const Matrix3* tm = nullptr) const;
  /// Adds another mesh's vertices and faces (and texture data when either has some).
  void Append(const Mesh& other);
  void Clear();

  /// The first hit of the ray (at > 0) on either side of any face: the ray
  /// parameter and the hit face's unit normal (its front side, not flipped
  /// towards the ray). False, leaving the outputs alone, when nothing is hit.
  bool IntersectRay(const Ray& ray, float& at, Point3& norm) const;
  /// As above, also giving the face and the barycentric coordinates of the hit
  /// (weights of the face's vertices 0, 1, 2).
  bool IntersectRay(const Ray& ray, float& at, Point3& norm, int& face, Point3& bary) const;
  /// The hit nearest the ray's origin on the whole line through it: `at` may
  /// be negative (behind the origin) or 0 (at it). Otherwise as IntersectRay.
  bool IntersectLine(const Ray& ray, float& at, Point3& norm) const;

  /// Writes the mesh as chunks into the current chunk.
  IOResult Save(ISave* isave) const;
  /// Reads what Save wrote; damaged data gives IO_ERROR and leaves the mesh as it was.
  IOResult Load(ILoad* iload);
};

/// The host's triangle-mesh object: deformable over its vertices.
class TriObject : public GeomObject {
 public:
  Mesh mesh;

  Mesh& GetMesh() { return mesh; }

  Class_ID ClassID() override { return triObjectClassID; }
  void GetClassName(std::string& name) override { name = "mesh"; }
  bool CanConvertToType(const Class_ID& type) override;
  Object* ConvertToType(TimeValue t, const Class_ID& type) override;

  bool IsDeformable() override { return true; }
  int NumPoints() override { return mesh.getNumVerts(); }
  Point3 GetPoint(int i) override;
  void SetPoint(int i, const Point3& p) override;
  Box3 GetDeformBBox(TimeValue t, const Matrix3* tm = nullptr) override;
  /// A new TriObject with a copy of the mesh (nothing is shared).
  Object* ShallowCopy(ChannelMask channels) override;

  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
};

/// A new, empty triangle-mesh object; the caller owns it.
TriObject* CreateNewTriObject();
