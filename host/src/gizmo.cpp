/*
 * Provides sphere, cylinder and box helper objects whose dimensions live in a parameter block, and
 * works out their bounds. The base constructor builds the block from a shape's tables; LocalBox
 * then reads the values at a given time, and GetDeformBBox transforms the resulting box if given a
 * matrix. One shared descriptor per shape creates the objects.
 */
#include "host/gizmo.h"

#include <algorithm>

#include "host/class_desc.h"

namespace {

// The description, name and default tables run in parallel: entry i of each concerns the same
// parameter. Defaults are floats throughout, and the constructor converts those of TYPE_INT
// entries.
constexpr ParamBlockDescID kSphereDesc[] = {
    {TYPE_FLOAT, nullptr, true, 0},
    {TYPE_INT, nullptr, false, 1},
};
constexpr const char* kSphereNames[] = {"Radius", "Hemisphere"};
constexpr float kSphereDefaults[] = {25.f, 0.f};

constexpr ParamBlockDescID kCylDesc[] = {
    {TYPE_FLOAT, nullptr, true, 0},
    {TYPE_FLOAT, nullptr, true, 1},
};
constexpr const char* kCylNames[] = {"Radius", "Height"};
constexpr float kCylDefaults[] = {25.f, 50.f};

constexpr ParamBlockDescID kBoxDesc[] = {
    {TYPE_FLOAT, nullptr, true, 0},
    {TYPE_FLOAT, nullptr, true, 1},
    {TYPE_FLOAT, nullptr, true, 2},
};
constexpr const char* kBoxNames[] = {"Length", "Width", "Height"};
constexpr float kBoxDefaults[] = {50.f, 50.f, 50.f};

// A height may be negative: the solid then hangs below its pivot.
void AddHeight(Box3& box, float radiusX, float radiusY, float height) {
  // With height -50 the box spans z from -50 to 0, with height 50 from 0 to 50. The radii must not
  // be negative, or the corners would swap.
  box += Point3(-radiusX, -radiusY, std::min(0.f, height));
  box += Point3(radiusX, radiusY, std::max(0.f, height));
}

template <class T>
class GizmoDesc : public ClassDesc {
 public:
  GizmoDesc(const char* name, Class_ID id) : name_(name), id_(id) {}
  int IsPublic() override { return 1; }
  Animatable* Create(bool) override { return new T; }
  const char* ClassName() override { return name_; }
  SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
  Class_ID ClassID() override { return id_; }
  const char* Category() override { return "Gizmos"; }

 private:
  const char* name_;
  Class_ID id_;
};

}  // namespace

GizmoObject::GizmoObject(const ParamBlockDescID* desc, int count, const char* const* names,
                         const float* defaults)
    : names_(names), count_(count) {
  // The block must be attached before the loop, which writes the defaults through pblock_;
  // SetReference is what fills that pointer.
  MakeRefByID(FOREVER, 0, CreateParameterBlock(desc, count, 1));
  for (int i = 0; i < count; ++i) {
    // The cast picks the integer overload of SetValue.
    if (desc[i].type == TYPE_INT)
      pblock_->SetValue(i, 0, int(defaults[i]));
    else
      pblock_->SetValue(i, 0, defaults[i]);
  }
}

GizmoObject::~GizmoObject() = default;

float GizmoObject::Float(int i, TimeValue t) {
  float v = 0;
  Interval valid = FOREVER;
  if (pblock_) pblock_->GetValue(i, t, v, valid);
  return v;
}

// One interval is handed through every GetValue call, so it gathers the limits of all parameters;
// the values themselves are dropped.
Interval GizmoObject::ObjectValidity(TimeValue t) {
  Interval valid = FOREVER;
  if (!pblock_) return valid;
  for (int i = 0; i < pblock_->NumParams(); ++i) {
    float v = 0;
    pblock_->GetValue(i, t, v, valid);
  }
  return valid;
}

Box3 GizmoObject::GetDeformBBox(TimeValue t, const Matrix3* tm) {
  const Box3 box = LocalBox(t);
  return tm ? box * *tm : box;
}

// A null target, or one that is not a parameter block, clears pblock_, which is why the readers
// test it.
void GizmoObject::SetReference(int i, RefTargetHandle target) {
  if (i == 0) pblock_ = dynamic_cast<IParamBlock*>(target);
}

RefResult GizmoObject::NotifyRefChanged(const Interval&, RefTargetHandle target, PartID& partID,
                                        RefMessage message) {
  // For this message partID carries a pointer to a GetParamName. An index out of range leaves the
  // name untouched.
  if (message == REFMSG_GET_PARAM_NAME && target == pblock_) {
    auto* query = reinterpret_cast<GetParamName*>(partID);
    if (query && query->index >= 0 && query->index < count_) query->name = names_[query->index];
  }
  return REF_SUCCEED;
}

SphereGizmoObject::SphereGizmoObject()
    : GizmoObject(kSphereDesc, 2, kSphereNames, kSphereDefaults) {}

// A radius of 25 gives z from -25 to 25, or 0 to 25 when the hemisphere flag is set. A negative
// radius counts by its size.
Box3 SphereGizmoObject::LocalBox(TimeValue t) {
  const float r = std::abs(Float(PB_RADIUS, t));
  int hemi = 0;
  Interval valid = FOREVER;
  if (IParamBlock* pb = GetParamBlock()) pb->GetValue(PB_HEMI, t, hemi, valid);
  return Box3(Point3(-r, -r, hemi ? 0.f : -r), Point3(r, r, r));
}

CylGizmoObject::CylGizmoObject() : GizmoObject(kCylDesc, 2, kCylNames, kCylDefaults) {}

Box3 CylGizmoObject::LocalBox(TimeValue t) {
  const float r = std::abs(Float(PB_RADIUS, t));
  Box3 box;
  AddHeight(box, r, r, Float(PB_HEIGHT, t));
  return box;
}

BoxGizmoObject::BoxGizmoObject() : GizmoObject(kBoxDesc, 3, kBoxNames, kBoxDefaults) {}

// Width runs along x and length along y, both halved about the pivot; height is not. Length 40,
// width 20, height 10 gives x -10 to 10, y -20 to 20, z 0 to 10.
Box3 BoxGizmoObject::LocalBox(TimeValue t) {
  Box3 box;
  AddHeight(box, std::abs(Float(PB_WIDTH, t)) / 2, std::abs(Float(PB_LENGTH, t)) / 2,
            Float(PB_HEIGHT, t));
  return box;
}

// Built on the first call and owned by the function, so callers must not delete it.
ClassDesc* GetSphereGizmoDesc() {
  static GizmoDesc<SphereGizmoObject> desc("Sphere gizmo", SPHERE_GIZMO_CLASS_ID);
  return &desc;
}

ClassDesc* GetCylGizmoDesc() {
  static GizmoDesc<CylGizmoObject> desc("Cylinder gizmo", CYLINDER_GIZMO_CLASS_ID);
  return &desc;
}

ClassDesc* GetBoxGizmoDesc() {
  static GizmoDesc<BoxGizmoObject> desc("Box gizmo", BOX_GIZMO_CLASS_ID);
  return &desc;
}
