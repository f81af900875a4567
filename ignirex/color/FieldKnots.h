#pragma once
/// \file A colour field's palettes as lists of knots, for whatever holds a
/// field and offers its palettes outside the module (the fire, the texture
/// map): read them, and set them as constants.

#include <vector>

#include "shared/FirePalettes.h"

class cColorField;

/// The knots of palette `i` of `field` at t, in order; empty without the palette.
std::vector<PaletteKnot> fieldPaletteKnots(cColorField* field, int i, TimeValue t);
/// Gives palette `i` exactly these knots, as constants, ordered by position
/// (equal positions keep their order). False, with the palette as it was,
/// without the palette or when a knot cannot be made.
bool setFieldPaletteKnots(cColorField* field, int i, const std::vector<PaletteKnot>& knots);
