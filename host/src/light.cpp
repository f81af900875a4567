#include "host/light.h"

#include <algorithm>
#include <cmath>

#include "host/class_directory.h"
#include "host/node.h"
#include "host/render.h"
#include "host/shadow.h"
#include "host_class_desc.h"

namespace {

const ParamSpec kLightParams[] = {
    {"color", TYPE_RGBA, 1.0f},
    {"multiplier", TYPE_FLOAT, 1.0f},
    {"shadows", TYPE_BOOL, 0.0f, false},
};

// A shadow ray starts this far off the surface, along its normal, scaled by
// the point's distance from the origin so that large scenes do not shadow
// themselves through float error.
Point3 RayStart(const Point3& p, const Point3& normal) {
  const float scale = std::max({1.0f, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  return p + normal * (1e-4f * scale);
}

// A light's colour, fixed for the frame at Update.
class HostLightDesc : public ObjLightDesc {
 public:
  HostLightDesc(HostLight* light, INode* node) : ObjLightDesc(node), light_(light) {}
  int Update(TimeValue t, RenderGlobalContext* rgc, bool shadows, bool shadowGeomChanged) override {
    ObjLightDesc::Update(t, rgc, shadows, shadowGeomChanged);
    Interval valid = FOREVER;
    color_ = light_->GetLightColor(t, valid);
    shadows_ = light_->GetShadow();
    return 1;
  }

 protected:
  // The light's share of the outputs once the direction to it is known;
  // `lightWorld` is the far end of the shadow ray (world space).
  bool Lit(ShadeContext& sc, const Point3& normal, const Point3& toLight, const Point3& lightWorld,
           Color& color, Point3& dir, float& dot_nl, float& diffuseCoef) const {
    dir = toLight;
    dot_nl = DotProd(normal, toLight);
    if (dot_nl <= 0) return false;
    if (shadows_ && globContext) {
      const Point3 from = RayStart(sc.PointTo(sc.P(), REF_WORLD), sc.VectorTo(normal, REF_WORLD));
      if (globContext->Occluded(from, lightWorld)) return false;
    }
    color = color_;
    diffuseCoef = dot_nl;
    return true;
  }

 private:
  HostLight* light_;
  Color color_;
  bool shadows_ = false;
};

class OmniLightDesc : public HostLightDesc {
 public:
  using HostLightDesc::HostLightDesc;
  bool Illuminate(ShadeContext& sc, const Point3& normal, Color& color, Point3& dir, float& dot_nl,
                  float& diffuseCoef) override {
    Point3 toLight = (lightPosCam - sc.P()).Normalize();
    return Lit(sc, normal, toLight, lightPos, color, dir, dot_nl, diffuseCoef);
  }
};

class DirectionalLightDesc : public HostLightDesc {
 public:
  using HostLightDesc::HostLightDesc;
  bool Illuminate(ShadeContext& sc, const Point3& normal, Color& color, Point3& dir, float& dot_nl,
                  float& diffuseCoef) override {
    // The light travels along the node's -Z axis, so it comes from +Z; its
    // shadow rays end far beyond any scene.
    Point3 toLight = VectorTransform(lightToCam, Point3(0, 0, 1)).Normalize();
    const Point3 farAway = sc.PointTo(sc.P(), REF_WORLD) +
                           VectorTransform(lightToWorld, Point3(0, 0, 1)).Normalize() * 1e6f;
    return Lit(sc, normal, toLight, farAway, color, dir, dot_nl, diffuseCoef);
  }
};

HostClassDesc<OmniLight> omniDesc("omni light", LIGHT_CLASS_ID, OMNI_LIGHT_CLASS_ID, "Lights");
HostClassDesc<DirectionalLight> directionalDesc("directional light", LIGHT_CLASS_ID, DIR_LIGHT_CLASS_ID, "Lights");

}  // namespace

int ObjLightDesc::Update(TimeValue t, RenderGlobalContext* rgc, bool, bool) {
  globContext = rgc;
  lightToWorld = inode ? inode->GetObjectTM(t) : Matrix3();
  worldToLight = Inverse(lightToWorld);
  lightPos = lightToWorld.GetTrans();
  return 1;
}

int ObjLightDesc::UpdateViewDepParams(const Matrix3& worldToCam) {
  lightToCam = lightToWorld * worldToCam;
  lightPosCam = lightPos * worldToCam;
  return 1;
}

bool ObjLightDesc::AffectsNode(INode* node) {
  Object* obj = inode ? inode->GetObjectRef() : nullptr;
  obj = obj ? obj->FindBaseObject() : nullptr;
  if (!node || !obj || obj->SuperClassID() != LIGHT_CLASS_ID) return true;
  return static_cast<LightObject*>(obj)->GetExclusionList().Affects(node->GetName());
}

bool ExclList::Affects(const std::string& name) const {
  const bool listed = std::find(names_.begin(), names_.end(), name) != names_.end();
  return include_ ? listed : !listed;
}

HostLight::HostLight() : ParamObject(kLightParams) {}

bool HostLight::GetShadow() {
  Interval valid = FOREVER;
  return IntParam(SHADOWS, 0, valid) != 0;
}

void HostLight::SetShadow(bool on) {
  if (IParamBlock* pb = GetParamBlock()) pb->SetValue(SHADOWS, 0, on ? 1 : 0);
}

Color HostLight::GetLightColor(TimeValue t, Interval& valid) {
  Color c(1.0f, 1.0f, 1.0f);
  if (IParamBlock* pb = GetParamBlock()) pb->GetValue(COLOR, t, c, valid);
  return c * FloatParam(MULTIPLIER, t, valid);
}

ObjLightDesc* OmniLight::CreateLightDesc(INode* node) { return new OmniLightDesc(this, node); }
ObjLightDesc* DirectionalLight::CreateLightDesc(INode* node) { return new DirectionalLightDesc(this, node); }

void RegisterLightClasses(ClassDirectory& directory) {
  directory.Add(&omniDesc, "host");
  directory.Add(&directionalDesc, "host");
  RegisterShadowClasses(directory);
}
