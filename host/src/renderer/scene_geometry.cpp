/*
 * Bakes a scene's visible meshes into world-space triangles, hands them to Embree and answers ray
 * queries against them. The constructor does the baking: for each node it fills shared scratch
 * arrays, derives normals, copies the geometry into Embree's buffers and records per-mesh data,
 * then commits the scene and reads its bounds. Queries first pass through RayStart, which moves a
 * far origin to the bounds, and then map Embree's geometry and triangle ids back to the recorded
 * arrays. That mapping holds only while those arrays keep the order of the index buffer.
 */
#include "scene_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/derived.h"
#include "host/mesh.h"
#include "host/node.h"
#include "host/renderer.h"
#include "host/scene.h"

namespace {

// The world-space triangles of a mesh that render (hidden faces do not),
// with their corners' texture coordinates when every face has them.
void WorldTriangles(const Mesh& mesh, const Matrix3* tm, std::vector<Point3>& verts, std::vector<Face>& faces,
                    std::vector<Point2>& uvs) {
  verts.resize(mesh.verts.size());
  // A null transform means the vertices are used as they stand, as world coordinates.
  for (size_t i = 0; i < verts.size(); ++i) verts[i] = tm ? mesh.verts[i] * *tm : mesh.verts[i];
  faces.clear();
  uvs.clear();
  bool mapped = mesh.HasTVFaces();
  for (size_t f = 0; f < mesh.faces.size(); ++f) {
    // Hidden faces are dropped before Embree numbers the triangles, so its primitive id counts the
    // kept faces, not the faces of the mesh.
    if (mesh.faces[f].flags & FACE_HIDDEN) continue;
    faces.push_back(mesh.faces[f]);
    for (int k = 0; mapped && k < 3; ++k) {
      const uint32_t t = mesh.tvFace[f].t[k];
      if (t >= mesh.tVerts.size()) {
        mapped = false;  // a texture face past the texture vertices: no coordinates at all
        break;
      }
      uvs.push_back({mesh.tVerts[t].x, mesh.tVerts[t].y});
    }
  }
  // Coordinates gathered before a bad face are thrown away too, so the list holds either three
  // entries per kept face or none. Intersect relies on this when it indexes by triangle.
  if (!mapped) uvs.clear();
}

// The result is left unnormalised because its length, twice the triangle's area, is the weight
// CornerNormals needs. Corners (0,0,0), (2,0,0), (0,1,0) give (0,0,2) for an area of 1.
Point3 FaceCross(const std::vector<Point3>& v, const Face& f) {
  return CrossProd(v[f.v[1]] - v[f.v[0]], v[f.v[2]] - v[f.v[0]]);
}

// Per face corner, the area-weighted average of the normals of the faces
// around the vertex that share a smoothing group with the face; faces
// without smoothing groups stay flat.
std::vector<Point3> CornerNormals(const std::vector<Point3>& verts, const std::vector<Face>& faces,
                                  const std::vector<Point3>& faceCross) {
  std::vector<std::vector<int>> around(verts.size());
  for (size_t f = 0; f < faces.size(); ++f)
    for (uint32_t v : faces[f].v) around[v].push_back(int(f));
  std::vector<Point3> normals(faces.size() * 3);
  for (size_t f = 0; f < faces.size(); ++f) {
    for (int k = 0; k < 3; ++k) {
      Point3 n = faceCross[f];
      // Sharing is tested bit by bit and is not transitive. Around one vertex, faces with groups
      // 1, 3 and 2 differ: the first averages itself with the second, the third does likewise, and
      // the second averages all three.
      if (faces[f].smGroup) {
        n = Point3();
        for (int g : around[faces[f].v[k]])
          if (faces[g].smGroup & faces[f].smGroup) n += faceCross[g];
      }
      normals[f * 3 + k] = n.Normalize();
    }
  }
  return normals;
}

// The ray library takes a ray only when every coordinate of its origin
// lies within about 1.8e18 of zero and its direction is finite.
constexpr float kRayOriginLimit = 1.8e18f;

// Comparisons with NaN are false, so NaN and infinite coordinates count as unreachable.
bool Reachable(const Point3& p) {
  return std::fabs(p.x) <= kRayOriginLimit && std::fabs(p.y) <= kRayOriginLimit && std::fabs(p.z) <= kRayOriginLimit;
}

// The library leaves out, without a word, every triangle with a corner
// coordinate that is not strictly within this of zero (NaN included).
constexpr float kVertexLimit = 1.844e18f;

// The triangles of `faces` the library leaves out, and the first
// coordinate out of its reach.
UnreachableSurface LeftOut(const std::vector<Point3>& verts, const std::vector<Face>& faces) {
  UnreachableSurface u;
  u.total = int64_t(faces.size());
  for (const Face& f : faces) {
    bool out = false;
    for (uint32_t v : f.v)
      for (int a = 0; a < 3 && !out; ++a)
        if (!(std::fabs(verts[v][a]) < kVertexLimit)) {
          // The count is still zero only until the first left-out triangle has been added, so the
          // value reported is that triangle's first bad coordinate. A triangle with several bad
          // corners counts once.
          if (u.left == 0) u.value = verts[v][a];
          out = true;
        }
    u.left += out;
  }
  return u;
}

}  // namespace

std::string UnreachableSurface::Message() const {
  char at[32];
  std::snprintf(at, sizeof at, "%g", double(value));
  return "node '" + node + "': " + std::to_string(left) + " of its " + std::to_string(total) +
         " triangles have a corner at " + at +
         ", past what the ray library takes (about 1.8e18 from the origin), and do not render";
}

// Clips a far ray against the three slabs of the bounds, keeping the latest entry and the earliest
// exit. Example on one axis: origin 2e18, direction -1, bounds 0 to 1e18 give parameters 2e18 and
// 1e18; swapped, the ray enters at 1e18, which becomes both the start coordinate and the skipped
// distance.
bool SceneGeometry::RayStart(const Point3& origin, const Point3& dir, Point3& start, double& skipped) const {
  start = origin;
  skipped = 0;
  if (!Reachable(dir) || !std::isfinite(dir.x + dir.y + dir.z) || dir == Point3()) return false;
  if (Reachable(origin)) return true;
  // From farther away the ray starts where it enters the bounds, in double
  // so that the distance from the far origin survives.
  const float lower[] = {bounds_.lower_x, bounds_.lower_y, bounds_.lower_z};
  const float upper[] = {bounds_.upper_x, bounds_.upper_y, bounds_.upper_z};
  // Entry begins at zero so that bounds wholly behind the origin, whose exit is negative, fail the
  // final test.
  double enter = 0, leave = std::numeric_limits<double>::infinity();
  for (int a = 0; a < 3; ++a) {
    const double o = origin[a], d = dir[a];
    // The second test rejects the inverted box the constructor leaves when there is no geometry.
    if (!std::isfinite(o) || !(lower[a] <= upper[a])) return false;
    // A ray parallel to this slab would divide by zero; it either lies within the slab for its
    // whole length or misses the bounds.
    if (d == 0) {
      if (o < lower[a] || o > upper[a]) return false;
      continue;
    }
    double t0 = (lower[a] - o) / d, t1 = (upper[a] - o) / d;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  if (enter > leave) return false;
  start = Point3(origin.x + dir.x * enter, origin.y + dir.y * enter, origin.z + dir.z * enter);
  skipped = enter;
  // Vertices are accepted slightly farther out (1.844e18) than ray origins (1.8e18), so even a
  // point on the bounds has to be checked again.
  return Reachable(start);
}

SceneGeometry::SceneGeometry(RTCDevice device, Scene& scene, TimeValue t) {
  scene_ = rtcNewScene(device);
  if (!scene_) throw RenderError("the ray-tracing library could not make a scene");
  // Robust mode gives up some speed so that rays do not slip through the edges between
  // neighbouring triangles.
  rtcSetSceneFlags(scene_, RTC_SCENE_FLAG_ROBUST);
  std::vector<Point3> verts;
  std::vector<Face> faces;
  std::vector<Point2> uvs;
  for (int i = 0; i < scene.NumNodes(); ++i) {
    INode* node = scene.GetNode(i);
    if (!node || node->IsHidden()) continue;
    const ObjectState& os = node->EvalWorldState(t);
    Object* obj = os.obj;
    if (!obj || obj->SuperClassID() != GEOMOBJECT_CLASS_ID || !obj->CanConvertToType(triObjectClassID)) continue;
    Object* converted = obj->ConvertToType(t, triObjectClassID);
    if (!converted) continue;
    WorldTriangles(static_cast<TriObject*>(converted)->GetMesh(), os.GetTM(), verts, faces, uvs);
    // The conversion may return the object itself, which must not be discarded. A separate
    // temporary can go only now, after its mesh has been copied.
    if (converted != obj) DiscardPipelineTemp(converted, t);
    // A node with nothing to render gets no entry, so indices into Nodes() can differ from the
    // scene's own node indices.
    if (faces.empty()) continue;
    // The triangles Embree will leave out are only reported here. They stay in the buffers, which
    // keeps primitive ids in step with the normals and texture coordinates.
    if (UnreachableSurface u = LeftOut(verts, faces); u.left > 0) {
      u.node = node->GetName();
      unreachable_.push_back(std::move(u));
    }

    MeshData data;
    // This is the index the node receives when it is appended to nodes_ further down; nothing may
    // be appended in between.
    data.node = int(nodes_.size());
    std::vector<Point3> cross(faces.size());
    data.faceNormals.resize(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
      cross[f] = FaceCross(verts, faces[f]);
      data.faceNormals[f] = cross[f].Normalize();
    }
    data.cornerNormals = CornerNormals(verts, faces, cross);
    data.cornerUVs = uvs;

    RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                          3 * sizeof(float), verts.size()));
    auto* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                               3 * sizeof(unsigned), faces.size()));
    if (!v || !idx) {
      rtcReleaseGeometry(geom);
      throw RenderError("out of memory for the meshes of node '" + node->GetName() + "'");
    }
    for (size_t k = 0; k < verts.size(); ++k) {
      v[3 * k] = verts[k].x;
      v[3 * k + 1] = verts[k].y;
      v[3 * k + 2] = verts[k].z;
    }
    for (size_t f = 0; f < faces.size(); ++f)
      for (int k = 0; k < 3; ++k) idx[3 * f + k] = faces[f].v[k];
    rtcCommitGeometry(geom);
    unsigned id = rtcAttachGeometry(scene_, geom);
    // The scene holds its own reference once the geometry is attached, so the local one is
    // dropped.
    rtcReleaseGeometry(geom);
    if (id >= meshes_.size()) meshes_.resize(id + 1);
    meshes_[id] = std::move(data);
    nodes_.push_back(node);
    // The object's own space, for maps that read it.
    NodeSpace space;
    space.objectTM = node->GetObjectTM(t);
    space.worldToObject = Inverse(space.objectTM);
    // The vertices are already in world space, so the inverse transform takes them back. Vertices
    // used only by hidden faces still widen the box.
    for (const Point3& p : verts) space.localBox += p * space.worldToObject;
    spaces_.push_back(space);
  }
  // Embree needs the commit before it can answer queries or report bounds.
  rtcCommitScene(scene_);
  // Lower above upper marks empty bounds, and they stay so when no mesh was attached.
  bounds_.lower_x = bounds_.lower_y = bounds_.lower_z = 1.0f;
  bounds_.upper_x = bounds_.upper_y = bounds_.upper_z = 0.0f;
  if (!meshes_.empty()) rtcGetSceneBounds(scene_, &bounds_);
}

SceneGeometry::~SceneGeometry() {
  if (scene_) rtcReleaseScene(scene_);
}

bool SceneGeometry::Intersect(const Point3& origin, const Point3& dir, SurfaceHit& hit) const {
  Point3 start;
  double skipped;
  if (!RayStart(origin, dir, start, skipped)) return false;
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRayHit rh{};
  rh.ray.org_x = start.x;
  rh.ray.org_y = start.y;
  rh.ray.org_z = start.z;
  rh.ray.dir_x = dir.x;
  rh.ray.dir_y = dir.y;
  rh.ray.dir_z = dir.z;
  rh.ray.tnear = 0.0f;
  rh.ray.tfar = std::numeric_limits<float>::infinity();
  rh.ray.mask = 0xFFFFFFFFu;
  // Embree writes this field only on a hit, so the preset value is how a miss is recognised below.
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(scene_, &context, &rh);
  if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
  const MeshData& m = meshes_[rh.hit.geomID];
  const Point3* n = &m.cornerNormals[size_t(rh.hit.primID) * 3];
  float u = rh.hit.u, v = rh.hit.v;
  // Embree measures from the moved start; adding the skipped part gives the parameter from the
  // caller's origin.
  hit.t = float(skipped + rh.ray.tfar);
  hit.node = m.node;
  hit.faceNormal = m.faceNormals[rh.hit.primID];
  // u and v weight the second and third corners and the first takes the rest: u = 0.25, v = 0.5
  // leaves it 0.25.
  hit.normal = (n[0] * (1.0f - u - v) + n[1] * u + n[2] * v).Normalize();
  // Corner normals that point against each other can cancel out, and the flat normal then stands
  // in.
  if (hit.normal == Point3()) hit.normal = hit.faceNormal;
  hit.uv = Point2();
  if (!m.cornerUVs.empty()) {
    const Point2* c = &m.cornerUVs[size_t(rh.hit.primID) * 3];
    hit.uv = c[0] * (1.0f - u - v) + c[1] * u + c[2] * v;
  }
  return true;
}

bool SceneGeometry::Occluded(const Point3& from, const Point3& to) const {
  const Point3 d = to - from;
  const float length = d.Length();
  // Coinciding points or a length that is not finite count as unblocked.
  if (!(length > 0) || !std::isfinite(length)) return false;
  const Point3 dir = d / length;
  Point3 start;
  double skipped;
  if (!RayStart(from, dir, start, skipped)) return false;
  // The far end itself (a light on a surface) does not block.
  const double reach = double(length) * (1.0 - 1e-5) - skipped;
  // The reach is counted from the moved start. For a length of 100 with nothing skipped it is
  // 99.999; it is not positive when the bounds begin beyond the far end.
  if (!(reach > 0)) return false;
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRay ray{};
  ray.org_x = start.x;
  ray.org_y = start.y;
  ray.org_z = start.z;
  ray.dir_x = dir.x;
  ray.dir_y = dir.y;
  ray.dir_z = dir.z;
  ray.tnear = 0.0f;
  ray.tfar = float(reach);
  ray.mask = 0xFFFFFFFFu;
  rtcOccluded1(scene_, &context, &ray);
  return ray.tfar < 0;  // Embree marks a blocked ray with tfar = -inf
}

// The ray is traced without a limit and the result cut afterwards, so a hit at or past maxDist
// reads the same as no hit.
float SceneGeometry::HitDistance(const Point3& origin, const Point3& unitDir, float maxDist) const {
  SurfaceHit hit;
  if (!Intersect(origin, unitDir, hit) || !(hit.t < maxDist)) return maxDist;
  return hit.t;
}
