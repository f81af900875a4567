// The fire's palettes as others see them (IFirePalettes): the colour field's
// four palettes as lists of knots, and the field's mode.
#include "color/ColorField.h"
#include "color/FieldKnots.h"
#include "fire/Fire.h"

static_assert(FIRE_FIELD_MODE_COUNT == 2 && FIELD_MODE_SUBTRACTED == 1);

std::vector<PaletteKnot> Fire::paletteKnots(int i, TimeValue t) { return fieldPaletteKnots(colorField_, i, t); }

bool Fire::setPaletteKnots(int i, const std::vector<PaletteKnot>& knots) {
  return setFieldPaletteKnots(colorField_, i, knots);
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
