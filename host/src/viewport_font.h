#pragma once
// A 5 × 7 pixel font for viewport text: seven rows per glyph, top first,
// bit 4 the leftmost pixel.

#include <cstdint>

/// The rows of character c; small letters give their capitals and
/// characters without a glyph give a hollow box.
const uint8_t* ViewportGlyph(char c);
