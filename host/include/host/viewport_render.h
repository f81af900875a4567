#pragma once
/// \file The rasteriser of viewport records: what a view's graphics window
/// recorded (host/viewport.h) becomes an image. Lines are one pixel wide and
/// anti-aliased, markers are about 7 pixels across, text is a 5 × 7 pixel
/// font (capitals, digits and common signs; small letters are drawn as
/// capitals). Colours are display values (0..1, as the interface colours
/// are); the image receives them as linear values, so that a file writer
/// that encodes sRGB shows them as given.

#include <string>

#include "host/math.h"

class Bitmap;
class GraphicsWindow;

/// Draws the record of `gw` over `background` into `image`, resized to the
/// window's mapping (devWidth × devHeight, at least 1 × 1); every pixel is
/// opaque. `caption`, when not empty, is written in the top-left corner in
/// the interface's text colour.
void RasterizeView(const GraphicsWindow& gw, const Color& background, Bitmap& image,
                   const std::string& caption = {});

/// The pixels text takes: 6 per character across, 7 down.
int ViewTextWidth(const std::string& text);
