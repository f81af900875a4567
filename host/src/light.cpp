#include "host/light.h"

#include "host/class_directory.h"
#include "host/node.h"
#include "host/render.h"
#include "host_class_desc.h"

namespace {

const ParamSpec kLightParams[] = {
    {"color", TYPE_RGBA, 1.0f},
    {"multiplier", TYPE_FLOAT, 1.0f},
};

// A light's colour, fixed for the frame at Update.
class HostLightDesc : public ObjLightDesc {
 public:
  HostLightDesc(HostLight* light, INode* node) : ObjLightDesc(node), light_(light) {}
  int Update(TimeValue t, RenderGlobalContext* rgc, bool shadows, bool shadowGeomChanged) override {
    ObjLightDesc::Update(t, rgc, shadows, shadowGeomChanged);
    Interval valid = FOREVER;
    color_ = light_->GetLightColor(t, valid);
    return 1;
  }

 protected:
  // The light's share of the outputs once the direction to it is known.
  bool Lit(const Point3& normal, const Point3& toLight, Color& color, Point3& dir, float& dot_nl,
           float& diffuseCoef) const {
    dir = toLight;
    dot_nl = DotProd(normal, toLight);
    if (dot_nl <= 0) return false;
    color = color_;
    diffuseCoef = dot_nl;
    return true;
  }

 private:
  HostLight* light_;
  Color color_;
};

class OmniLightDesc : public HostLightDesc {
 public:
  using HostLightDesc::HostLightDesc;
  bool Illuminate(ShadeContext& sc, const Point3& normal, Color& color, Point3& dir, float& dot_nl,
                  float& diffuseCoef) override {
    Point3 toLight = (lightPosCam - sc.P()).Normalize();
    return Lit(normal, toLight, color, dir, dot_nl, diffuseCoef);
  }
};

class DirectionalLightDesc : public HostLightDesc {
 public:
  using HostLightDesc::HostLightDesc;
  bool Illuminate(ShadeContext&, const Point3& normal, Color& color, Point3& dir, float& dot_nl,
                  float& diffuseCoef) override {
    // The light travels along the node's -Z axis, so it comes from +Z.
    Point3 toLight = VectorTransform(lightToCam, Point3(0, 0, 1)).Normalize();
    return Lit(normal, toLight, color, dir, dot_nl, diffuseCoef);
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

HostLight::HostLight() : ParamObject(kLightParams) {}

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
}
