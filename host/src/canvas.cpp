/*
 * Draws in software into images of 32-bit pixels: makeImage allocates a zeroed canvas if the
 * memory budget admits it, and a Painter then draws within a clip rectangle. The constructor cuts
 * that rectangle to the image, because the drawing methods index pixels with no bounds test but
 * the clip. Rectangles and spans leave out their right and bottom edges. Frames, lines and text
 * are built from fill and pixel, while blit and over clip for themselves.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "control_metrics.h"
#include "host/memory_budget.h"
#include "ui_font.h"

namespace hostui {

PixelImage makeImage(int width, int height) {
  PixelImage img;
  width = std::clamp(width, 0, kMaxCanvasSide);
  height = std::clamp(height, 0, kMaxCanvasSide);
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  // An empty canvas needs no admission. A refused one returns the image as constructed, without
  // the requested size, so callers must read the size from the result.
  if (bytes && !GetMemoryBudget()->Admit(bytes, "a window's canvas of " + std::to_string(width) +
                                                    " x " + std::to_string(height) + " pixels"))
    return img;
  img.width = width;
  img.height = height;
  img.rgba.assign(size_t(width) * size_t(height), 0);
  return img;
}

int textWidth(int characters) { return std::max(0, characters) * kCharWidth; }

Painter::Painter(PixelImage& image, RECT clip) : image_(image) {
  clip_ = RECT{std::max(0, clip.left), std::max(0, clip.top), std::min(image.width, clip.right),
               std::min(image.height, clip.bottom)};
}

void Painter::fill(RECT r, COLORREF c) {
  int x0 = std::max(r.left, clip_.left), x1 = std::min(r.right, clip_.right);
  int y0 = std::max(r.top, clip_.top), y1 = std::min(r.bottom, clip_.bottom);
  uint32_t v = opaque(c);
  for (int y = y0; y < y1; ++y)
    std::fill(image_.rgba.begin() + (int64_t(y) * image_.width + x0),
              image_.rgba.begin() + (int64_t(y) * image_.width + x1), v);
}

void Painter::frame(RECT r, COLORREF c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  hline(r.left, r.right, r.top, c);
  // The bottom edge is excluded, so a frame from 0 to 10 has its last row at 9.
  hline(r.left, r.right, r.bottom - 1, c);
  vline(r.left, r.top, r.bottom, c);
  vline(r.right - 1, r.top, r.bottom, c);
}

void Painter::pixel(int x, int y, COLORREF c) {
  if (x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom) return;
  image_.rgba[size_t(y) * size_t(image_.width) + size_t(x)] = opaque(c);
}

void Painter::hline(int x0, int x1, int y, COLORREF c) { fill(RECT{x0, y, x1, y + 1}, c); }
void Painter::vline(int x, int y0, int y1, COLORREF c) { fill(RECT{x, y0, x + 1, y1}, c); }

namespace {
// Cuts the segment to the box [lo, hi]² (Liang-Barsky); false when it misses.
bool cutSegment(double& x0, double& y0, double& x1, double& y1, double lo, double hi) {
  // Points on the segment are start + t * (dx, dy), and t0..t1 is the part still kept. Going from
  // x = -20 to 20 in a box of ±10, the low side gives -10 / -40 = 0.25 and the high side 30 / 40 =
  // 0.75, which leaves -10 to 10.
  double t0 = 0, t1 = 1, dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - lo, hi - x0, y0 - lo, hi - y0};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side, so there is no crossing to divide for; a negative q
    // puts it wholly outside.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  // The new start waits in ax, ay because the new end is still computed from the old start.
  double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
  x1 = x0 + t1 * dx, y1 = y0 + t1 * dy;
  x0 = ax, y0 = ay;
  return true;
}
}  // namespace

void Painter::line(int x0, int y0, int x1, int y1, COLORREF c) {
  // Far ends are cut to a box a little larger than any canvas first, so
  // the walk below is short whatever the coordinates.
  constexpr int kFar = 2 * kMaxCanvasSide;
  auto far = [](int v) { return v < -kFar || v > kFar; };
  if (far(x0) || far(y0) || far(x1) || far(y1)) {
    // Doubles hold the difference of any two int coordinates, which could overflow in int.
    double a = x0, b = y0, e = x1, f = y1;
    if (!cutSegment(a, b, e, f, -kFar, kFar)) return;
    x0 = int(a), y0 = int(b), x1 = int(e), y1 = int(f);
  }
  // Bresenham; (x1, y1) itself is left out.
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy, x = x0, y = y0;
  // One pixel per step along the longer axis: (0, 0) to (4, 2) draws (0, 0), (1, 1), (2, 1) and
  // (3, 2). A line whose ends coincide draws nothing.
  for (int steps = std::max(dx, -dy); steps > 0; --steps) {
    pixel(x, y, c);
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

int Painter::text(int x, int y, const char* s, int n, COLORREF color, const COLORREF* background) {
  for (int i = 0; i < n; ++i) {
    int cx = x + i * kCharWidth;
    if (background) fill(RECT{cx, y, cx + kCharWidth, y + kCharHeight}, *background);
    // Bit 0x10 of a glyph row is its leftmost column, so a row of 0x11 sets columns 0 and 4. Clear
    // bits leave what is already there, which is why the background cell is filled first.
    const uint8_t* rows = UiGlyph(s[i]);
    for (int r = 0; r < kGlyphRows; ++r)
      for (int b = 0; b < 5; ++b)
        if (rows[r] & (0x10 >> b)) pixel(cx + b, y + r, color);
  }
  return textWidth(n);
}

void Painter::blit(const PixelImage& src, int x0, int y0, int w, int h, int x, int y) {
  for (int j = 0; j < h; ++j) {
    int sy = y0 + j, dy = y + j;
    // Source and destination are tested separately, so a source rectangle reaching beyond src
    // leaves the matching target pixels untouched.
    if (sy < 0 || sy >= src.height || dy < clip_.top || dy >= clip_.bottom) continue;
    for (int i = 0; i < w; ++i) {
      int sx = x0 + i, dx = x + i;
      if (sx < 0 || sx >= src.width || dx < clip_.left || dx >= clip_.right) continue;
      image_.rgba[size_t(dy) * size_t(image_.width) + size_t(dx)] = src.at(sx, sy);
    }
  }
}

void Painter::over(const PixelImage& src, int x, int y) {
  for (int sy = 0; sy < src.height; ++sy) {
    int dy = y + sy;
    if (dy < clip_.top || dy >= clip_.bottom) continue;
    for (int sx = 0; sx < src.width; ++sx) {
      int dx = x + sx;
      if (dx < clip_.left || dx >= clip_.right) continue;
      uint32_t p = src.at(sx, sy);
      // The top byte acts as a switch, with no blending: 0 skips the pixel, and 0x80112233 is
      // stored as 0xFF112233.
      if (p >> 24) image_.rgba[size_t(dy) * size_t(image_.width) + size_t(dx)] = p | 0xFF000000u;
    }
  }
}

}  // namespace hostui
