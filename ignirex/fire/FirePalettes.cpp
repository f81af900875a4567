// The fire's palettes as others see them (IFirePalettes): the colour field's
// four palettes as lists of knots, and the field's mode.
#include <algorithm>

#include "color/ColorField.h"
#include "fire/Fire.h"

static_assert(FIRE_PALETTE_COUNT == FIELD_PALETTE_COUNT);
static_assert(FIRE_FIELD_MODE_COUNT == 2 && FIELD_MODE_SUBTRACTED == 1);

std::vector<PaletteKnot> Fire::paletteKnots(int i, TimeValue t) {
  std::vector<PaletteKnot> knots;
  cPal* pal = colorField_ ? colorField_->palette(i) : nullptr;
  if (!pal) return knots;
  for (int k = 0; k < pal->knotCount(); ++k) {
    const Color c = pal->getKnotColor(k, t);
    knots.push_back({pal->getKnotPosition(k, t), c.r, c.g, c.b});
  }
  return knots;
}

bool Fire::setPaletteKnots(int i, const std::vector<PaletteKnot>& given) {
  cPal* pal = colorField_ ? colorField_->palette(i) : nullptr;
  if (!pal) return false;
  std::vector<PaletteKnot> knots = given;
  std::stable_sort(knots.begin(), knots.end(), [](const PaletteKnot& a, const PaletteKnot& b) {
    return a.position < b.position;
  });
  // The count first, so that a knot that cannot be made leaves the palette
  // as it was; then every knot's values, as constants.
  const int before = pal->knotCount();
  while (pal->knotCount() < int(knots.size())) {
    if (pal->appendKnot() < 0) {
      while (pal->knotCount() > before) pal->deleteKnot(pal->knotCount() - 1);
      return false;
    }
  }
  while (pal->knotCount() > int(knots.size())) pal->deleteKnot(pal->knotCount() - 1);
  for (int k = 0; k < int(knots.size()); ++k) {
    const PaletteKnot& v = knots[size_t(k)];
    // A knot kept from before may be animated; constants replace its keys.
    if (cKnot* knot = pal->knot(k); knot && knot->GetBlock(0)) {
      IParamBlock* block = knot->GetBlock(0);
      for (int p = 0; p < block->NumParams(); ++p)
        if (block->GetController(p)) block->SetController(p, nullptr);
    }
    pal->setKnot(k, 0, v.position, Color(v.r, v.g, v.b));
  }
  return true;
}

int Fire::fieldMode() {
  int mode = 0;
  Interval valid = FOREVER;
  GetPBValue(PB_SUB_ADD_COLOR, 0, mode, valid);
  return mode;
}

bool Fire::setFieldMode(int mode) {
  if (mode < 0 || mode >= FIRE_FIELD_MODE_COUNT) return false;
  // The fire hands its "Sub/Add color" on to the field when it changes.
  SetPBValue(PB_SUB_ADD_COLOR, 0, mode);
  return true;
}
