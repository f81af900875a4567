/*
 * Implements omni and directional lights: their colour and shadow settings, the list of node names
 * they light or skip, and the descriptors that shade points with them. A light creates a
 * descriptor for a node. Its Update must run first, since it fixes the colour, the world matrices
 * and the shadow maps; UpdateViewDepParams then derives the camera-space values from those, and
 * Illuminate needs both. Each Illuminate only finds the direction to its light and the end of the
 * shadow ray, and leaves the facing and shadow tests to the shared Lit.
 */
#include "host/light.h"

#include <algorithm>
#include <cmath>

#include "host/class_directory.h"
#include "host/node.h"
#include "host/render.h"
#include "host/shadow.h"
#include "host/stream.h"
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
  // A point at (5000, 0, 20) gives a scale of 5000 and an offset of 0.5. Near the origin the floor
  // of 1 keeps the offset at 0.0001 rather than letting it shrink to nothing.
  const float scale = std::max({1.0f, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  return p + normal * (1e-4f * scale);
}

// A light's colour, fixed for the frame at Update, and its shadows: rays
// through the scene's surfaces, or a shadow map per cube face for an omni
// light whose shadow type makes maps.
class HostLightDesc : public ObjLightDesc {
 public:
  HostLightDesc(HostLight* light, INode* node, bool omni) : ObjLightDesc(node), light_(light), omni_(omni) {}
  ~HostLightDesc() override { DropMaps(); }
  int Update(TimeValue t, RenderGlobalContext* rgc, bool shadows, bool shadowGeomChanged) override {
    // The base class goes first because the cube face frames below are built around the lightPos
    // it sets.
    ObjLightDesc::Update(t, rgc, shadows, shadowGeomChanged);
    Interval valid = FOREVER;
    color_ = light_->GetLightColor(t, valid);
    shadows_ = light_->GetShadow();
    // Old maps go before the choice below, so a light whose shadows were switched off keeps none.
    DropMaps();
    ShadowType* type = light_->GetShadowType();
    // A shadow type that handles omni lights itself needs no cube; Lit then traces rays.
    useMaps_ = shadows_ && omni_ && type && !type->CanDoOmni();
    if (useMaps_) {
      // Each face looks through 90 degrees (PI / 2), so six cover every direction. A face whose
      // generator could not be created stays null and casts no shadow.
      for (int face = 0; face < 6; ++face) {
        maps_[face] = type->CreateShadowGenerator(this);
        if (maps_[face]) maps_[face]->Update(t, rgc, CubeFaceFrame(face, lightPos), 1.0f, PI / 2, 0.0f);
      }
    }
    return 1;
  }
  int UpdateViewDepParams(const Matrix3& worldToCam) override {
    ObjLightDesc::UpdateViewDepParams(worldToCam);
    for (ShadowGenerator* g : maps_)
      if (g) g->UpdateViewDepParams(worldToCam);
    return 1;
  }

 protected:
  // The light's share of the outputs once the direction to it is known;
  // `lightWorld` is the far end of the shadow ray (world space).
  bool Lit(ShadeContext& sc, const Point3& normal, const Point3& toLight, const Point3& lightWorld,
           Color& color, Point3& dir, float& dot_nl, float& diffuseCoef) const {
    // The normal and toLight are in camera space. dir and dot_nl are written even when the result
    // is false, color and diffuseCoef only when it is true.
    dir = toLight;
    dot_nl = DotProd(normal, toLight);
    // Surfaces turned away from the light leave before the costly shadow test.
    if (dot_nl <= 0) return false;
    if (shadows_ && globContext) {
      const Point3 pw = sc.PointTo(sc.P(), REF_WORLD);
      if (useMaps_) {
        // The face is picked from the world-space direction from light to point, matching the
        // world-space position the maps were built around in Update.
        ShadowGenerator* map = maps_[CubeFaceOf(pw - lightPos)];
        if (map && map->Sample(sc, sc.P(), color_) <= 0) return false;
      } else {
        // Occlusion is tested in world space, so the camera-space normal is converted first. The
        // ray ends at lightWorld, so geometry beyond an omni light cannot shadow the point.
        const Point3 from = RayStart(pw, sc.VectorTo(normal, REF_WORLD));
        if (globContext->Occluded(from, lightWorld)) return false;
      }
    }
    color = color_;
    diffuseCoef = dot_nl;
    return true;
  }

 private:
  void DropMaps() {
    // The loop variable is a reference so that the null reaches the array; otherwise the next call
    // or the destructor would delete the same map twice.
    for (ShadowGenerator*& g : maps_) {
      if (g) g->DeleteThis();
      g = nullptr;
    }
  }
  HostLight* light_;
  bool omni_;
  Color color_;
  bool shadows_ = false;
  bool useMaps_ = false;
  ShadowGenerator* maps_[6] = {};
};

class OmniLightDesc : public HostLightDesc {
 public:
  OmniLightDesc(HostLight* light, INode* node) : HostLightDesc(light, node, true) {}
  bool Illuminate(ShadeContext& sc, const Point3& normal, Color& color, Point3& dir, float& dot_nl,
                  float& diffuseCoef) override {
    Point3 toLight = (lightPosCam - sc.P()).Normalize();
    return Lit(sc, normal, toLight, lightPos, color, dir, dot_nl, diffuseCoef);
  }
};

class DirectionalLightDesc : public HostLightDesc {
 public:
  // Passing false for omni keeps useMaps_ false, so directional shadows are always traced.
  DirectionalLightDesc(HostLight* light, INode* node) : HostLightDesc(light, node, false) {}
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
  // Without a node the light sits at the world origin, unrotated.
  lightToWorld = inode ? inode->GetObjectTM(t) : Matrix3();
  worldToLight = Inverse(lightToWorld);
  lightPos = lightToWorld.GetTrans();
  return 1;
}

int ObjLightDesc::UpdateViewDepParams(const Matrix3& worldToCam) {
  // Matrices apply from left to right: light to world, then world to camera. Update must therefore
  // have set lightToWorld already.
  lightToCam = lightToWorld * worldToCam;
  lightPosCam = lightPos * worldToCam;
  return 1;
}

bool ObjLightDesc::AffectsNode(INode* node) {
  Object* obj = inode ? inode->GetObjectRef() : nullptr;
  obj = obj ? obj->FindBaseObject() : nullptr;
  // With no node to test, or no light to ask, the answer is that the light applies.
  if (!node || !obj || obj->SuperClassID() != LIGHT_CLASS_ID) return true;
  return static_cast<LightObject*>(obj)->GetExclusionList().Affects(node->GetName());
}

namespace {
constexpr uint16_t EXCLUSION_CHUNK = 0x4100;
// Names a damaged file may claim before its bytes run out are never trusted:
// every name costs at least its 4-byte length.
}  // namespace

IOResult LightObject::Save(ISave* isave) {
  // An empty exclude list is the default and writes no chunk. An empty include list must be saved,
  // since it means the light affects nothing.
  if (exclusion_.Names().empty() && !exclusion_.IsInclude()) return IO_OK;
  isave->BeginChunk(EXCLUSION_CHUNK);
  bool ok = isave->WriteValue(uint8_t(exclusion_.IsInclude() ? 1 : 0)) == IO_OK &&
            isave->WriteValue(uint32_t(exclusion_.Names().size())) == IO_OK;
  // The first failure stops further writes, but the chunk is still ended so that begin and end
  // stay paired.
  for (const std::string& name : exclusion_.Names()) ok = ok && isave->WriteString(name) == IO_OK;
  isave->EndChunk();
  return ok ? IO_OK : IO_ERROR;
}

IOResult LightObject::Load(ILoad* iload) {
  // No chunk here means nothing was saved, which is not an error; the current list is left alone.
  if (iload->PeekNextChunkID() != EXCLUSION_CHUNK) return IO_OK;
  if (iload->OpenChunk() != IO_OK) return IO_ERROR;
  uint8_t include = 0;
  uint32_t count = 0;
  ExclList list;
  // With 40 bytes left, a count above 10 is refused before the loop starts.
  bool ok = iload->ReadValue(include) == IO_OK && iload->ReadValue(count) == IO_OK &&
            count <= iload->Remaining() / sizeof(uint32_t);
  for (uint32_t i = 0; ok && i < count; ++i) {
    std::string name;
    ok = iload->ReadString(name) == IO_OK;
    list.Add(name);
  }
  // CloseChunk is evaluated first so that the chunk is closed even after a failed read. exclusion_
  // is replaced only past this point, so a failed load leaves it unchanged.
  if (iload->CloseChunk() != IO_OK || !ok) return IO_ERROR;
  list.SetInclude(include != 0);
  exclusion_ = list;
  return IO_OK;
}

bool ExclList::Affects(const std::string& name) const {
  // Names must match exactly, including case.
  const bool listed = std::find(names_.begin(), names_.end(), name) != names_.end();
  return include_ ? listed : !listed;
}

HostLight::HostLight() : ParamObject(kLightParams) { MakeRefByID(FOREVER, 1, NewDefaultShadowType()); }

RefTargetHandle HostLight::GetReference(int i) {
  return i == 1 ? shadowType_ : ParamObject::GetReference(i);
}

void HostLight::SetReference(int i, RefTargetHandle target) {
  if (i != 1) return ParamObject::SetReference(i, target);
  auto* type = dynamic_cast<ShadowType*>(target);
  std::string reason;
  // A null target, an object of another class or a type this light refuses all leave the slot
  // empty.
  shadowType_ = type && CanUse(type, reason) ? type : nullptr;
}

bool HostLight::SetShadowType(ShadowType* type, std::string& reason) {
  if (!type) {
    reason = "there is no shadow type";
    return false;
  }
  // Checked before the reference is replaced, because SetReference would store null for a refused
  // type and the current one would be lost.
  if (!CanUse(type, reason)) return false;
  ReplaceReference(1, type);
  return true;
}

bool DirectionalLight::CanUse(ShadowType* type, std::string& reason) {
  if (type->CanDoOmni()) return true;
  reason = "a directional light casts ray-traced shadows only: a shadow map needs a point to look from";
  return false;
}

bool HostLight::GetShadow() {
  Interval valid = FOREVER;
  // The switch is read at time 0 whatever the frame, so it holds for the whole animation.
  return IntParam(SHADOWS, 0, valid) != 0;
}

void HostLight::SetShadow(bool on) {
  if (IParamBlock* pb = GetParamBlock()) pb->SetValue(SHADOWS, 0, on ? 1 : 0);
}

Color HostLight::GetLightColor(TimeValue t, Interval& valid) {
  // White stands in when there is no parameter block. The product is not clamped: colour (1, 0.5,
  // 0) with multiplier 2 gives (2, 1, 0).
  Color c(1.0f, 1.0f, 1.0f);
  if (IParamBlock* pb = GetParamBlock()) pb->GetValue(COLOR, t, c, valid);
  return c * FloatParam(MULTIPLIER, t, valid);
}

ObjLightDesc* OmniLight::CreateLightDesc(INode* node) { return new OmniLightDesc(this, node); }
ObjLightDesc* DirectionalLight::CreateLightDesc(INode* node) { return new DirectionalLightDesc(this, node); }

void RegisterLightClasses(ClassDirectory& directory) {
  directory.Add(&omniDesc, "host");
  directory.Add(&directionalDesc, "host");
  // Registers the shadow classes too, so one call covers the lights and the shadow types they
  // refer to.
  RegisterShadowClasses(directory);
}
