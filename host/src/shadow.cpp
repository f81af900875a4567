/*
 * Decides whether light reaches a shading point, either by casting one ray per sample or by
 * comparing with a depth map built in advance. The shadow types create the generators. Update must
 * run before Sample, because it stores the light's placement and the render context; without a
 * context Sample reports full light. Points go from camera space to world space through
 * camToWorld, and the map takes them on into light space. The cube face helpers share one face
 * order, so a direction's face index picks the frame that looks its way.
 */
#include "host/shadow.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/class_directory.h"
#include "host/memory_budget.h"
#include "host/render.h"
#include "host_class_desc.h"
#include "host/stream.h"

namespace {

constexpr uint16_t SHADOW_MAP_SIZE_CHUNK = 0x0100;

// A start point lifted off the surface so that it does not shadow itself.
Point3 Lift(const Point3& p, const Point3& towards) {
  // Float spacing widens with the coordinates, so the lift does too: a largest coordinate of 5000
  // gives 0.5, while the floor of 1 keeps 0.0001 near the origin.
  const float scale = std::max({1.0f, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  return p + towards * (1e-4f * scale);
}

// One ray from the shading point to the light's position.
class RayTracedShadow : public ShadowGenerator {
 public:
  int Update(TimeValue, RenderGlobalContext* rgc, const Matrix3& lightToWorld, float, float,
             float) override {
    rgc_ = rgc;
    lightPos_ = lightToWorld.GetTrans();
    return 1;
  }
  float Sample(ShadeContext& sc, const Point3& p, const Color&) override {
    if (!rgc_) return 1.0f;
    const Point3 pw = p * rgc_->camToWorld;
    const Point3 from = Lift(pw, (lightPos_ - pw).Normalize());
    return rgc_->Occluded(from, lightPos_) ? 0.0f : 1.0f;
  }

 private:
  RenderGlobalContext* rgc_ = nullptr;
  Point3 lightPos_;
};

// A square depth map over the generator's field of view: per texel the
// distance from the light to the first surface along the texel's centre ray.
class ShadowMap : public ShadowGenerator {
 public:
  explicit ShadowMap(int size) : size_(std::clamp(size, 1, MAX_SHADOW_MAP_SIZE)) {}
  int Update(TimeValue, RenderGlobalContext* rgc, const Matrix3& lightToWorld, float aspect,
             float fov, float clipDist) override {
    rgc_ = rgc;
    lightToWorld_ = lightToWorld;
    worldToLight_ = Inverse(lightToWorld);
    tanHalf_ = std::tan(std::clamp(fov, 1e-3f, 3.1f) * 0.5f);
    aspect_ = aspect > 0 ? aspect : 1.0f;
    clip_ = clipDist > 0 ? clipDist : 1e30f;
    // Emptied before the budget is asked, so a refused update leaves no old depths for Sample to
    // read.
    depth_.clear();
    const uint64_t texels = uint64_t(size_) * uint64_t(size_);
    const std::string what = "a shadow map of " + std::to_string(size_) + " x " + std::to_string(size_) + " texels";
    if (!GetMemoryBudget()->Admit(texels * sizeof(float), what)) return 0;  // it then shadows nothing
    depth_.assign(size_t(texels), clip_);
    if (!rgc) return 1;
    const Point3 origin = lightToWorld.GetTrans();
    for (int j = 0; j < size_; ++j)
      for (int i = 0; i < size_; ++i) {
        // With unit directions the stored values are distances along the ray, so Sample compares
        // them with Length(q), not with -q.z.
        const Point3 d = VectorTransform(lightToWorld, Direction(i + 0.5f, j + 0.5f)).Normalize();
        depth_[size_t(j) * size_t(size_) + size_t(i)] = rgc->services ? rgc->services->HitDistance(origin, d, clip_) : clip_;
      }
    return 1;
  }
  float Sample(ShadeContext& sc, const Point3& p, const Color&) override {
    if (!rgc_ || depth_.empty()) return 1.0f;
    const Point3 q = (p * rgc_->camToWorld) * worldToLight_;
    if (q.z >= 0) return 1.0f;  // behind the map's view: another face's business
    // Inverse of Direction: a point on the axis lands at size_ / 2, and one with x / -z equal to
    // tanHalf_ * aspect_ lands at size_, just outside the map.
    const float u = (q.x / -q.z / (tanHalf_ * aspect_) + 1) * 0.5f * float(size_);
    const float v = (q.y / -q.z / tanHalf_ + 1) * 0.5f * float(size_);
    // The negated test also turns away NaN coordinates before they are used as an index.
    if (!(u >= 0 && v >= 0 && u < float(size_) && v < float(size_))) return 1.0f;
    const float dist = Length(q);
    const float stored = depth_[size_t(v) * size_t(size_) + size_t(u)];
    // The bias grows with the texel's footprint at that distance, and with
    // the surface's slope to the light: a surface seen at a grazing angle
    // runs deeper across one texel.
    const float footprint = dist * (2.0f * tanHalf_ / float(size_));
    const Point3 n = VectorTransform(worldToLight_, VectorTransform(rgc_->camToWorld, sc.Normal()));
    const float nLength = Length(n);
    float slope = 0;
    if (nLength > 0 && dist > 0) {
      const float c = std::fabs(DotProd(n, q)) / (nLength * dist);
      // The slope is the tangent of the angle between normal and ray, derived from its cosine c.
      // The cap of 8 takes over at c = 0.125, where the tangent is about 7.94, so there is hardly
      // a jump.
      slope = c > 0.125f ? std::sqrt(std::max(1 - c * c, 0.0f)) / c : 8.0f;
    }
    // At distance 100 with tanHalf_ 1 and 500 texels the footprint is 0.4; a surface facing the
    // light gets a bias of 0.6 + 0.1 = 0.7.
    const float bias = footprint * (1.5f + slope) + 1e-3f * dist;
    return dist > stored + bias ? 0.0f : 1.0f;
  }

 private:
  Point3 Direction(float i, float j) const {
    return Point3((2 * i / float(size_) - 1) * tanHalf_ * aspect_, (2 * j / float(size_) - 1) * tanHalf_, -1.0f);
  }
  int size_;
  RenderGlobalContext* rgc_ = nullptr;
  Matrix3 lightToWorld_, worldToLight_;
  float tanHalf_ = 1, aspect_ = 1, clip_ = 1e30f;
  std::vector<float> depth_;
};

HostClassDesc<RayTracedShadowType> rayTracedDesc("Ray-traced shadows", SHADOW_TYPE_CLASS_ID,
                                                 RAYTRACED_SHADOW_CLASS_ID, "Shadows");
HostClassDesc<ShadowMapType> shadowMapDesc("Shadow map", SHADOW_TYPE_CLASS_ID, SHADOW_MAP_CLASS_ID, "Shadows");

}  // namespace

void RegisterShadowClasses(ClassDirectory& directory) {
  directory.Add(&rayTracedDesc, "host");
  directory.Add(&shadowMapDesc, "host");
}

ShadowGenerator* RayTracedShadowType::CreateShadowGenerator(ObjLightDesc*) { return new RayTracedShadow; }

ShadowGenerator* ShadowMapType::CreateShadowGenerator(ObjLightDesc*) { return new ShadowMap(size_); }

IOResult ShadowMapType::Save(ISave* isave) {
  isave->BeginChunk(SHADOW_MAP_SIZE_CHUNK);
  isave->WriteValue(int32_t(size_));
  isave->EndChunk();
  return IO_OK;
}

IOResult ShadowMapType::Load(ILoad* iload) {
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    if (iload->CurChunkID() == SHADOW_MAP_SIZE_CHUNK) {
      int32_t size = 0;
      // The size is checked in a local first, so a bad file leaves size_ as it was.
      if (iload->ReadValue(size) != IO_OK || size < 1 || size > MAX_SHADOW_MAP_SIZE) return IO_ERROR;
      size_ = size;
    }
    if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  return res == IO_END ? IO_OK : res;
}

ShadowType* NewDefaultShadowType() { return new RayTracedShadowType; }

Matrix3 CubeFaceFrame(int face, const Point3& position) {
  static const Point3 looks[6] = {Point3(1, 0, 0),  Point3(-1, 0, 0), Point3(0, 1, 0),
                                  Point3(0, -1, 0), Point3(0, 0, 1),  Point3(0, 0, -1)};
  const Point3 look = looks[face < 0 || face > 5 ? 5 : face];
  const Point3 z = -look;  // the generator looks down its -Z axis
  // The up vector must not be parallel to the look direction, or the cross product below would
  // vanish.
  const Point3 up = std::fabs(look.z) > 0.5f ? Point3(0, 1, 0) : Point3(0, 0, 1);
  const Point3 x = CrossProd(up, z).Normalize();
  const Point3 y = CrossProd(z, x);
  return Matrix3(x, y, z, position);
}

// The index is twice the dominant axis, plus one if negative, matching the order of looks: (0.2,
// -3, 1) gives axis 1 and face 3, the -Y view. Ties go to the earlier axis.
int CubeFaceOf(const Point3& d) {
  int a = 0;
  if (std::fabs(d.y) > std::fabs(d[a])) a = 1;
  if (std::fabs(d.z) > std::fabs(d[a])) a = 2;
  return 2 * a + (d[a] < 0 ? 1 : 0);
}
