#pragma once
/// \file The "color field" member of an effect entry: the mode of a fire's
/// colour field and its four palettes by name, each as a list of knots
/// [[position, [r, g, b]], ...] or in the palette text form
/// "N (position r g b) ...".

#include <string>
#include <vector>

#include "scene/JsonAt.h"
#include "shared/FirePalettes.h"

class ReferenceTarget;

/// More knots than a palette of a scene file may hold.
constexpr int SCENE_PALETTE_MAX_KNOTS = 1000;

/// Whether `effect` has palettes (and so takes a "color field" member).
bool TakesColorField(ReferenceTarget* effect);

/// Sets the mode and the palettes that `field` gives. A position outside 0
/// to 1, knots out of order of position, fewer knots than a palette needs
/// or more than it may hold, and text that is not the text form fail at
/// their place; `label` names the effect in messages.
void LoadColorFieldEntry(ReferenceTarget* effect, const JsonAt& field, const std::string& label);

/// Knots as a scene file writes them: [[0, [0, 0, 0]], [1, [1, 1, 1]]].
std::string KnotsText(const std::vector<PaletteKnot>& knots);

/// One line per palette of `effect` whose knots at time 0 differ from those
/// of `fresh` (an effect of its class with its defaults); empty when none does.
std::string DescribeChangedPalettes(ReferenceTarget* effect, ReferenceTarget* fresh);
