#pragma once
// The user interface's font: the viewport's 5 × 7 capitals, digits and
// signs, small letters with descenders, in a cell of 6 × 9 pixels.

#include <cstdint>

namespace hostui {

constexpr int kGlyphRows = 9;
/// The nine rows of character c, top first, bit 4 the leftmost pixel;
/// characters without a glyph give a hollow box.
const uint8_t* UiGlyph(char c);

}  // namespace hostui
