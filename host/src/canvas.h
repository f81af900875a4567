#pragma once
// A canvas: RGBA pixels (red in the low byte, alpha in the high byte, so a
// colour word 0x00BBGGRR with alpha 0xFF is an opaque pixel) and the
// primitives the drawing calls are made of, clipped to a rectangle.

#include <cstdint>
#include <memory>
#include <vector>

#include "host/ui_types.h"

namespace hostui {

struct PixelImage {
  int width = 0, height = 0;
  std::vector<uint32_t> rgba;  // rows from the top; 0: transparent
  uint32_t at(int x, int y) const { return rgba[size_t(y) * size_t(width) + size_t(x)]; }
};

/// The largest canvas side: a window beyond it paints only its top left part.
constexpr int kMaxCanvasSide = 4096;

/// An image of that size (sides capped), transparent; empty when the
/// memory budget refuses it.
PixelImage makeImage(int width, int height);

constexpr uint32_t opaque(COLORREF c) { return (c & 0xFFFFFF) | 0xFF000000u; }

/// Drawing on an image within a clip rectangle (image coordinates).
class Painter {
 public:
  Painter(PixelImage& image, RECT clip);
  void fill(RECT r, COLORREF c);
  void frame(RECT r, COLORREF c);  // one pixel inside r
  void pixel(int x, int y, COLORREF c);
  void hline(int x0, int x1, int y, COLORREF c);  // [x0, x1)
  void vline(int x, int y0, int y1, COLORREF c);  // [y0, y1)
  void line(int x0, int y0, int x1, int y1, COLORREF c);  // (x1, y1) left out
  /// Text in the built-in font with its cells' top left at (x, y);
  /// `background` fills the cells unless it is null. Answers the width.
  int text(int x, int y, const char* s, int n, COLORREF color, const COLORREF* background);
  /// Copies `src` pixels (x0, y0, w, h) to (x, y), keeping their alpha.
  void blit(const PixelImage& src, int x0, int y0, int w, int h, int x, int y);
  /// Paints `src` over the image at (x, y) by its alpha (opaque pixels
  /// replace, transparent ones leave), within the clip.
  void over(const PixelImage& src, int x, int y);
  const RECT& clip() const { return clip_; }

 private:
  PixelImage& image_;
  RECT clip_;
};

/// Text measures of the built-in font.
int textWidth(int characters);

}  // namespace hostui
