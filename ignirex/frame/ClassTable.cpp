#include "frame/ClassTable.h"

#include "color/ColorField.h"
#include "effects/MtlEffect.h"
#include "fire/Fire.h"
#include "frame/ClassIds.h"
#include "frame/ResourceString.h"
#include "frame/Resources.h"
#include "helpers/IgnirexGen.h"
#include "helpers/IgnirexVec.h"
#include "helpers/SimpleFireShape.h"
#include "texmap/IgnirexTexMap.h"

namespace {
// Creates an object of one class. A class whose object is not built yet
// creates nothing; the functions are filled in as the classes land.
using CreateFn = Animatable* (*)(bool loading);

/// One row of the class table. Names and categories are string-table ids,
/// or literal text where `nameText` / `categoryText` is set.
class TableClassDesc : public ClassDesc {
 public:
  TableClassDesc(int isPublic, int nameId, const char* nameText, int categoryId,
                 const char* categoryText, SClass_ID sclass, Class_ID cid, CreateFn create)
      : public_(isPublic), nameId_(nameId), nameText_(nameText), categoryId_(categoryId),
        categoryText_(categoryText), sclass_(sclass), cid_(cid), create_(create) {}

  int IsPublic() override { return public_; }
  Animatable* Create(bool loading) override { return create_ ? create_(loading) : nullptr; }
  const char* ClassName() override { return Text(nameId_, nameText_); }
  SClass_ID SuperClassID() override { return sclass_; }
  Class_ID ClassID() override { return cid_; }
  const char* Category() override { return Text(categoryId_, categoryText_); }

 private:
  static const char* Text(int id, const char* text) {
    if (text) return text;
    const char* s = ResourceString(id);
    return s ? s : "";
  }
  int public_;
  int nameId_;
  const char* nameText_;
  int categoryId_;
  const char* categoryText_;
  SClass_ID sclass_;
  Class_ID cid_;
  CreateFn create_;
};

constexpr SClass_ID SHAPE = SHAPE_CLASS_ID, HELPER = HELPER_CLASS_ID;

TableClassDesc fireDesc(1, IDS_FIRE_CLASS_NAME, nullptr, IDS_ATMOSPHERIC_CATEGORY, nullptr,
                        ATMOSPHERIC_CLASS_ID, FIRE_CLASS_ID, CreateFire);
TableClassDesc shapeDesc(0, IDS_SHAPE_CLASS_NAME, nullptr, 0, "", SHAPE, FLAME_SHAPE_CLASS_ID,
                         CreateSimpleFireShape);
TableClassDesc vecDesc(1, IDS_VEC_CLASS_NAME, nullptr, IDS_VEC_CATEGORY, nullptr, HELPER,
                       VECTOR_HELPER_CLASS_ID, CreateIgnirexVec);
TableClassDesc genDesc(1, IDS_GEN_CLASS_NAME, nullptr, IDS_GEN_CATEGORY, nullptr, HELPER,
                       GENERATOR_HELPER_CLASS_ID, CreateIgnirexGen);
TableClassDesc knotDesc(0, 0, "KNOT", 0, "HUH?", COLOR_MODEL_SUPER_CLASS_ID, KNOT_CLASS_ID,
                        CreateKnot);
TableClassDesc paletteDesc(0, 0, "PALETTE", 0, "HUH?", COLOR_MODEL_SUPER_CLASS_ID, PALETTE_CLASS_ID,
                           CreatePalette);
TableClassDesc fieldDesc(0, 0, "COLORFIELD", 0, "HUH?", COLOR_MODEL_SUPER_CLASS_ID,
                         COLORFIELD_CLASS_ID, CreateColorField);
TableClassDesc texmapDesc(1, IDS_TEXMAP_CLASS_NAME, nullptr, IDS_ATMOSPHERIC_CATEGORY, nullptr,
                          TEXMAP_CLASS_ID, FRACTAL_TEXMAP_CLASS_ID, CreateFractalTexmap);

ClassDesc* const table[IGNIREX_CLASS_COUNT - 1] = {&fireDesc, &shapeDesc,  &vecDesc,   &genDesc,
                                                   &knotDesc, &paletteDesc, &fieldDesc, &texmapDesc};
}  // namespace

ClassDesc* IgnirexClassDesc(int i) {
  // The material-ID effect's descriptor owns its block description, so it
  // is made on first use rather than at static initialisation.
  if (i == IGNIREX_CLASS_COUNT - 1) return GetMtlEffectDesc();
  return i >= 0 && i < IGNIREX_CLASS_COUNT - 1 ? table[i] : nullptr;
}
