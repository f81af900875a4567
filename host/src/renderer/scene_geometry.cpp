#include "scene_geometry.h"

#include <cmath>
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
  for (size_t i = 0; i < verts.size(); ++i) verts[i] = tm ? mesh.verts[i] * *tm : mesh.verts[i];
  faces.clear();
  uvs.clear();
  bool mapped = mesh.HasTVFaces();
  for (size_t f = 0; f < mesh.faces.size(); ++f) {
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
  if (!mapped) uvs.clear();
}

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

}  // namespace

SceneGeometry::SceneGeometry(RTCDevice device, Scene& scene, TimeValue t) {
  scene_ = rtcNewScene(device);
  if (!scene_) throw RenderError("the ray-tracing library could not make a scene");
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
    if (converted != obj) DiscardPipelineTemp(converted, t);
    if (faces.empty()) continue;

    MeshData data;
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
    rtcReleaseGeometry(geom);
    if (id >= meshes_.size()) meshes_.resize(id + 1);
    meshes_[id] = std::move(data);
    nodes_.push_back(node);
  }
  rtcCommitScene(scene_);
}

SceneGeometry::~SceneGeometry() {
  if (scene_) rtcReleaseScene(scene_);
}

bool SceneGeometry::Intersect(const Point3& origin, const Point3& dir, SurfaceHit& hit) const {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRayHit rh{};
  rh.ray.org_x = origin.x;
  rh.ray.org_y = origin.y;
  rh.ray.org_z = origin.z;
  rh.ray.dir_x = dir.x;
  rh.ray.dir_y = dir.y;
  rh.ray.dir_z = dir.z;
  rh.ray.tnear = 0.0f;
  rh.ray.tfar = std::numeric_limits<float>::infinity();
  rh.ray.mask = 0xFFFFFFFFu;
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(scene_, &context, &rh);
  if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
  const MeshData& m = meshes_[rh.hit.geomID];
  const Point3* n = &m.cornerNormals[size_t(rh.hit.primID) * 3];
  float u = rh.hit.u, v = rh.hit.v;
  hit.t = rh.ray.tfar;
  hit.node = m.node;
  hit.faceNormal = m.faceNormals[rh.hit.primID];
  hit.normal = (n[0] * (1.0f - u - v) + n[1] * u + n[2] * v).Normalize();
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
  if (!(length > 0) || !std::isfinite(length)) return false;
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRay ray{};
  ray.org_x = from.x;
  ray.org_y = from.y;
  ray.org_z = from.z;
  ray.dir_x = d.x / length;
  ray.dir_y = d.y / length;
  ray.dir_z = d.z / length;
  ray.tnear = 0.0f;
  // The far end itself (a light on a surface) does not block.
  ray.tfar = length * (1.0f - 1e-5f);
  ray.mask = 0xFFFFFFFFu;
  rtcOccluded1(scene_, &context, &ray);
  return ray.tfar < 0;  // Embree marks a blocked ray with tfar = -inf
}

float SceneGeometry::HitDistance(const Point3& origin, const Point3& unitDir, float maxDist) const {
  SurfaceHit hit;
  if (!Intersect(origin, unitDir, hit) || !(hit.t < maxDist)) return maxDist;
  return hit.t;
}
