/*
 * Draws the primitives recorded in a GraphicsWindow into a bitmap, in software. RasterizeView
 * walks them in recorded order, projects their points through the window and passes screen
 * positions to the line, marker and text routines, which all blend into a Canvas through plot. No
 * depth is kept, so later primitives cover earlier ones and the caption, drawn last, lies on top.
 * Colours stay in display values until the final copy converts them to linear.
 */
#include "host/viewport_render.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/bitmap.h"
#include "host/viewport.h"
#include "viewport_font.h"

namespace {

/// Half the size of a marker, in pixels.
constexpr int MARKER_RADIUS = 3;

// Pixels in display values; drawing blends into them.
struct Canvas {
  int w, h;
  std::vector<Color> px;
  void plot(int x, int y, const Color& c, float a) {
    // Pixels off the canvas are dropped here, so the drawing routines need not check their edges;
    // !(a > 0) also drops a NaN weight.
    if (x < 0 || y < 0 || x >= w || y >= h || !(a > 0)) return;
    a = std::min(a, 1.0f);
    Color& p = px[size_t(y) * size_t(w) + size_t(x)];
    p = p * (1 - a) + c * a;
  }
};

float fpart(float v) { return v - std::floor(v); }
float rfpart(float v) { return 1 - fpart(v); }

// Cohen-Sutherland: the part of a-b inside [x0, x1] × [y0, y1]; false when
// none. An end moved to an edge takes the edge's value exactly and the other
// coordinate from the line through the ends, in double, so that lines from
// very far away (1e30 pixels) still cross the image where they should.
bool clipSegment(Point2& a, Point2& b, float x0, float y0, float x1, float y1) {
  enum { LEFT = 1, RIGHT = 2, TOP = 4, BOTTOM = 8 };
  auto code = [&](double x, double y) {
    return (x < x0 ? LEFT : x > x1 ? RIGHT : 0) | (y < y0 ? TOP : y > y1 ? BOTTOM : 0);
  };
  double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  int ca = code(ax, ay), cb = code(bx, by);
  // Each round moves one end onto an edge; the fixed count ends the loop even if rounding keeps an
  // end outside.
  for (int round = 0; round < 8; ++round) {
    if (!(ca | cb)) {
      a = Point2(float(ax), float(ay));
      b = Point2(float(bx), float(by));
      return true;
    }
    // Both ends lie beyond the same edge, so nothing can cross the rectangle.
    if (ca & cb) return false;
    const int out = ca ? ca : cb;
    double x, y;
    if (out & (LEFT | RIGHT)) {
      x = out & LEFT ? x0 : x1;
      // The other end is not beyond this edge, so bx - ax is not zero. From (-10, 0) to (10, 20)
      // with x0 = -2, y becomes 20 * 8 / 20 = 8.
      y = ay + (by - ay) * ((x - ax) / (bx - ax));
    } else {
      y = out & TOP ? y0 : y1;
      x = ax + (bx - ax) * ((y - ay) / (by - ay));
    }
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (out == ca) {
      ax = x, ay = y, ca = code(ax, ay);
    } else {
      bx = x, by = y, cb = code(bx, by);
    }
  }
  return false;
}

// An anti-aliased line between screen points (pixel centres at +0.5).
void drawLine(Canvas& cv, Point2 a, Point2 b, const Color& c) {
  // The two-pixel margin puts the faded ends of a cut line outside the image, where they do not
  // show.
  if (!clipSegment(a, b, -2.0f, -2.0f, float(cv.w) + 2, float(cv.h) + 2)) return;
  // Moves pixel centres to whole numbers, so 3.5 becomes 3.
  float x0 = a.x - 0.5f, y0 = a.y - 0.5f, x1 = b.x - 0.5f, y1 = b.y - 0.5f;
  // Stepping along the longer axis leaves no gaps; plot swaps the coordinates back for steep
  // lines.
  const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  auto plot = [&](int x, int y, float alpha) { steep ? cv.plot(y, x, c, alpha) : cv.plot(x, y, c, alpha); };
  const float dx = x1 - x0, dy = y1 - y0;
  // After the swap dx is zero only when both ends coincide, and then 0 / 0 must be avoided.
  const float gradient = dx == 0 ? 1.0f : dy / dx;
  // The end points, weighted by how much of their pixel the line covers.
  float xend = std::round(x0), yend = y0 + gradient * (xend - x0), xgap = rfpart(x0 + 0.5f);
  const int xa = int(xend), ya = int(std::floor(yend));
  // The weight is split between two neighbouring rows: yend = 2.25 gives row 2 a share of 0.75 and
  // row 3 a share of 0.25. A start at x0 = 3.25 covers a quarter of pixel 3, so xgap is 0.25.
  plot(xa, ya, rfpart(yend) * xgap);
  plot(xa, ya + 1, fpart(yend) * xgap);
  float intery = yend + gradient;
  xend = std::round(x1);
  yend = y1 + gradient * (xend - x1);
  xgap = fpart(x1 + 0.5f);
  const int xb = int(xend), yb = int(std::floor(yend));
  // Ends in the same column would otherwise blend that pixel twice.
  if (xb != xa) {
    plot(xb, yb, rfpart(yend) * xgap);
    plot(xb, yb + 1, fpart(yend) * xgap);
  }
  for (int x = xa + 1; x < xb; ++x) {
    plot(x, int(std::floor(intery)), rfpart(intery));
    plot(x, int(std::floor(intery)) + 1, fpart(intery));
    intery += gradient;
  }
}

void drawMarker(Canvas& cv, const Point2& s, int kind, const Color& c) {
  // Rejects NaN and huge positions before the conversion to int, which is undefined for values out
  // of its range.
  if (!(std::fabs(s.x) < 1e6f && std::fabs(s.y) < 1e6f)) return;
  const int x = int(std::floor(s.x)), y = int(std::floor(s.y)), r = MARKER_RADIUS;
  auto on = [&](int dx, int dy) { cv.plot(x + dx, y + dy, c, 1); };
  for (int d = -r; d <= r; ++d) {
    switch (kind) {
      case MARKER_PLUS:
        on(d, 0), on(0, d);
        break;
      case MARKER_CROSS:
        on(d, d), on(d, -d);
        break;
      case MARKER_BOX:
        on(d, -r), on(d, r), on(-r, d), on(r, d);
        break;
      case MARKER_DIAMOND:
        on(d, r - std::abs(d)), on(d, std::abs(d) - r);
        break;
      case MARKER_ASTERISK:
        on(d, 0), on(0, d), on(d, d), on(d, -d);
        break;
      case MARKER_CIRCLE:
        break;  // below
      default:
        // Other kinds draw only the centre pixel, on one pass of the loop.
        if (d == 0) on(0, 0);
        break;
    }
  }
  if (kind != MARKER_CIRCLE) return;
  for (int dy = -r - 1; dy <= r + 1; ++dy)
    for (int dx = -r - 1; dx <= r + 1; ++dx) {
      // The ring has radius 3.5 and fades to nothing one pixel to either side: offset (3, 0) is
      // 0.5 away and gets weight 0.5. The loops reach r + 1 to include the outer fade.
      const float off = std::fabs(std::sqrt(float(dx * dx + dy * dy)) - (float(r) + 0.5f));
      if (off < 1) cv.plot(x + dx, y + dy, c, 1 - off);
    }
}

// Text with its top-left pixel at (x, y); it stops at the right edge.
void drawText(Canvas& cv, int x, int y, const std::string& text, const Color& c) {
  for (char ch : text) {
    if (x >= cv.w) break;
    const uint8_t* rows = ViewportGlyph(ch);
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (rows[row] & (0x10 >> col)) cv.plot(x + col, y + row, c, 1);
    // Five columns and a gap of one; ViewTextWidth uses the same step.
    x += 6;
  }
}

float displayToLinear(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 1;
  // The sRGB transfer curve, straight near black: 0.5 becomes about 0.214.
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

int ViewTextWidth(const std::string& text) { return int(text.size()) * 6; }

void RasterizeView(const GraphicsWindow& gw, const Color& background, Bitmap& image,
                   const std::string& caption) {
  const RenderGlobalContext& m = gw.mapping();
  // A window without size still gives an image of at least one pixel.
  Canvas cv{std::max(m.devWidth, 1), std::max(m.devHeight, 1), {}};
  cv.px.assign(size_t(cv.w) * size_t(cv.h), background);
  for (const GWPrimitive& p : gw.primitives()) {
    switch (p.kind) {
      case GWPrimitive::POLYLINE: {
        const size_t n = p.points.size();
        // A single point has no segment to draw, so it appears as a dot.
        if (n == 1) {
          Point2 s;
          if (gw.project(p.points[0], s)) drawMarker(cv, s, MARKER_POINT, p.color);
        }
        // Four points give three segments when open and four when closed, the last going from
        // point 3 back to point 0 through the remainder.
        const size_t segments = p.closed && n > 2 ? n : (n > 0 ? n - 1 : 0);
        for (size_t i = 0; i < segments; ++i) {
          Point2 a, b;
          if (gw.projectSegment(p.points[i], p.points[(i + 1) % n], a, b)) drawLine(cv, a, b, p.color);
        }
        break;
      }
      case GWPrimitive::MARKER: {
        Point2 s;
        if (!p.points.empty() && gw.project(p.points[0], s)) drawMarker(cv, s, p.marker, p.color);
        break;
      }
      case GWPrimitive::TEXT: {
        Point2 s;
        if (!p.points.empty() && gw.project(p.points[0], s) && std::fabs(s.x) < 1e6f && std::fabs(s.y) < 1e6f)
          drawText(cv, int(std::floor(s.x)) + MARKER_RADIUS + 2, int(std::floor(s.y)) - 3, p.text, p.color);
        break;
      }
    }
  }
  if (!caption.empty()) drawText(cv, 4, 4, caption, GetUIColor(UI_COLOR_TEXT));

  image.Resize(cv.w, cv.h);
  for (int y = 0; y < cv.h; ++y)
    for (int x = 0; x < cv.w; ++x) {
      const Color& c = cv.px[size_t(y) * size_t(cv.w) + size_t(x)];
      image.Pixel(x, y) = RGBA{displayToLinear(c.r), displayToLinear(c.g), displayToLinear(c.b), 1.0f};
    }
}
