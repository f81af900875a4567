#include "color/FieldKnots.h"

#include <algorithm>

#include "color/ColorField.h"

static_assert(FIRE_PALETTE_COUNT == FIELD_PALETTE_COUNT);

std::vector<PaletteKnot> fieldPaletteKnots(cColorField* field, int i, TimeValue t) {
  std::vector<PaletteKnot> knots;
  cPal* pal = field ? field->palette(i) : nullptr;
  if (!pal) return knots;
  for (int k = 0; k < pal->knotCount(); ++k) {
    const Color c = pal->getKnotColor(k, t);
    knots.push_back({pal->getKnotPosition(k, t), c.r, c.g, c.b});
  }
  return knots;
}

bool setFieldPaletteKnots(cColorField* field, int i, const std::vector<PaletteKnot>& given) {
  cPal* pal = field ? field->palette(i) : nullptr;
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
