/*
 * Provides interface lookup for materials and maps, and a standard material whose diffuse colour
 * and normal can be driven by maps. Its Update copies the parameters at a time into plain fields
 * and updates the maps; EvalDiffuse and EvalNormal then work from those fields, so Update has to
 * come first whenever the time changes. RegisterMaterialClasses makes the material and the
 * coordinate generator known to a class directory.
 */
#include "host/texmap.h"

#include <cmath>

#include "host/class_directory.h"
#include "host/param_object.h"
#include "host_class_desc.h"
#include "standard_xyzgen.h"

void* MtlBase::GetInterface(uint32_t id) {
  // The cast must come before the conversion to void*: the ISubMap part may lie at another address
  // than this, and a void* can no longer be adjusted.
  if (id == SUBMAP_INTERFACE) return static_cast<ISubMap*>(this);
  return ReferenceTarget::GetInterface(id);
}

void* Texmap::GetInterface(uint32_t id) {
  if (id == TEXMAP_INTERFACE || id == MTLBASE_INTERFACE) return this;
  return MtlBase::GetInterface(id);
}

float Texmap::EvalMono(ShadeContext& sc) {
  // A plain average without weights: (0.9, 0.3, 0) gives 0.4.
  const AColor c = EvalColor(sc);
  return (c.r + c.g + c.b) / 3;
}

namespace {

const ParamSpec kMaterialParams[] = {
    {"diffuse", TYPE_RGBA, 0.5f},
    {"diffuse amount", TYPE_FLOAT, 1.0f, true, 0.0, 1.0},
    {"bump amount", TYPE_FLOAT, 1.0f, true, -10.0, 10.0},
};

// Diffuse colour and map, and a bump map. References: 0 the block, 1 the
// diffuse map, 2 the bump map; the values are read at Update for the frame.
class StandardMaterial : public ParamObject<Mtl> {
 public:
  enum Param { DIFFUSE, DIFFUSE_AMOUNT, BUMP_AMOUNT };
  enum Slot { DIFFUSE_MAP, BUMP_MAP, SLOT_COUNT };
  // Fills the evaluation fields at time 0, so they agree with the block even before the first
  // outside Update.
  StandardMaterial() : ParamObject<Mtl>(kMaterialParams) { Update(0, valid_); }

  Class_ID ClassID() override { return STANDARD_MATERIAL_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "standard"; }

  int NumRefs() override { return 1 + SLOT_COUNT; }
  RefTargetHandle GetReference(int i) override {
    // Map references are shifted by one because the block holds 0: reference 1 is maps_[0], and 2
    // is maps_[1].
    return i >= 1 && i <= SLOT_COUNT ? maps_[i - 1] : ParamObject<Mtl>::GetReference(i);
  }
  void SetReference(int i, RefTargetHandle target) override {
    if (i >= 1 && i <= SLOT_COUNT)
      maps_[i - 1] = dynamic_cast<Texmap*>(target);
    else
      ParamObject<Mtl>::SetReference(i, target);
  }
  int NumSubs() override { return 1 + SLOT_COUNT; }
  Animatable* SubAnim(int i) override {
    return i >= 1 && i <= SLOT_COUNT ? maps_[i - 1] : ParamObject<Mtl>::SubAnim(i);
  }
  std::string SubAnimName(int i) override {
    return i >= 1 && i <= SLOT_COUNT ? GetSubTexmapSlotName(i - 1)
                                     : ParamObject<Mtl>::SubAnimName(i);
  }

  // ISubMap
  int NumSubTexmaps() override { return SLOT_COUNT; }
  Texmap* GetSubTexmap(int i) override { return i >= 0 && i < SLOT_COUNT ? maps_[i] : nullptr; }
  void SetSubTexmap(int i, Texmap* map) override {
    // Goes through the reference system instead of writing maps_ directly. An index out of range
    // is ignored.
    if (i >= 0 && i < SLOT_COUNT) ReplaceReference(1 + i, map);
  }
  std::string GetSubTexmapSlotName(int i) override {
    return i == DIFFUSE_MAP ? "diffuse map" : i == BUMP_MAP ? "bump map" : std::string();
  }

  // One interval passes through all the parameters and both maps, so each of them can narrow it.
  void Update(TimeValue t, Interval& valid) override {
    const Point3 d = Point3Param(DIFFUSE, t, valid);
    diffuse_ = Color(d.x, d.y, d.z);
    diffuseAmount_ = FloatParam(DIFFUSE_AMOUNT, t, valid);
    bumpAmount_ = FloatParam(BUMP_AMOUNT, t, valid);
    for (Texmap* map : maps_)
      if (map) map->Update(t, valid);
  }
  void Reset() override {
    IParamBlock* block = GetParamBlock();
    block->SetValue(DIFFUSE, 0, Point3(0.5f, 0.5f, 0.5f));
    block->SetValue(DIFFUSE_AMOUNT, 0, 1.0f);
    block->SetValue(BUMP_AMOUNT, 0, 1.0f);
  }

  Color EvalDiffuse(ShadeContext& sc) override {
    Texmap* map = maps_[DIFFUSE_MAP];
    // Returns early where the map could not show, which saves evaluating it.
    if (!map || diffuseAmount_ == 0 || !sc.doMaps) return diffuse_;
    const Color m = map->EvalColor(sc).rgb();
    // Blends from the plain colour to the map's: 0.5 with a map value of 0.9 and amount 0.25 gives
    // 0.6.
    return diffuse_ + (m - diffuse_) * diffuseAmount_;
  }
  Point3 EvalNormal(ShadeContext& sc) override {
    const Point3 n = sc.Normal();
    Texmap* map = maps_[BUMP_MAP];
    if (!map || bumpAmount_ == 0 || !sc.doMaps) return n;
    // Only the gradient's part along the surface tilts it: uphill of a
    // bright spot the normal leans away from the spot.
    const Point3 g = map->EvalNormalPerturb(sc);
    // This relies on n having unit length. For n = (0, 0, 1) and g = (0.5, 0, 2), along is (0.5,
    // 0, 0); with amount 1 the tilted vector (-0.5, 0, 1) normalizes to about (-0.447, 0, 0.894).
    const Point3 along = g - n * DotProd(g, n);
    const Point3 tilted = n - along * bumpAmount_;
    const float len = tilted.Length();
    // Written as a negation so that NaN fails it too; a vanishing or infinite length falls back to
    // the untilted normal.
    if (!(len > 1e-12f) || !std::isfinite(len)) return n;
    return tilted / len;
  }

 private:
  Texmap* maps_[SLOT_COUNT] = {nullptr, nullptr};
  Color diffuse_;
  float diffuseAmount_ = 1, bumpAmount_ = 1;
  Interval valid_ = FOREVER;
};

// The directory is given the addresses of these descriptors, so they have static lifetime.
HostClassDesc<StandardMaterial> materialDesc("standard", MATERIAL_CLASS_ID,
                                             STANDARD_MATERIAL_CLASS_ID, "Materials");
HostClassDesc<StandardXYZGen> xyzDesc("XYZ Coordinates", XYZGEN_CLASS_ID, STANDARD_XYZGEN_CLASS_ID,
                                      "Coordinates", false);
}  // namespace

// Each call returns a new object, which the caller takes over.
XYZGen* GetNewDefaultXYZGen() { return new StandardXYZGen; }

Mtl* NewStandardMaterial() { return new StandardMaterial; }

void RegisterMaterialClasses(ClassDirectory& directory) {
  directory.Add(&materialDesc, "host");
  directory.Add(&xyzDesc, "host");
}
