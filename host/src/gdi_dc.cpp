// Device contexts: painting a window (BeginPaint, GetDC) or a bitmap
// (CreateCompatibleDC), their selected objects and colours, and the
// drawing calls over a canvas.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "control_metrics.h"
#include "gdi_objects.h"
#include "window_record.h"

namespace hostui {
namespace {

// The context draws into its own copy of the window's pixels. Nothing shows until EndPaint or
// ReleaseDC publishes that copy, and two contexts open on one window do not see each other's
// drawing. Returns null when the window is gone or memory runs out.
HDC openWindowDC(HWND hwnd, bool painting) {
  RECT client{};
  if (!GetClientRect(hwnd, &client)) return nullptr;
  HDC dc = new (std::nothrow) HostDC();
  if (!dc) return nullptr;
  dc->window = hwnd;
  dc->painting = painting;
  // What was painted before stays (a paint may cover only part of it);
  // a new size starts clear.
  std::shared_ptr<const PixelImage> shown = publishedPixels(hwnd);
  if (shown && shown->width == std::min(client.right, kMaxCanvasSide) &&
      shown->height == std::min(client.bottom, kMaxCanvasSide))
    dc->own = *shown;
  else
    dc->own = makeImage(client.right, client.bottom);
  dc->brush = asBrush(GetStockObject(WHITE_BRUSH));
  dc->pen = asPen(GetStockObject(BLACK_PEN));
  dc->font = nullptr;
  return dc;
}

void closeDC(HDC dc) {
  if (dc->bitmap) --dc->bitmap->selected;
  if (dc->brush) --dc->brush->selected;
  if (dc->pen) --dc->pen->selected;
  if (dc->font) --dc->font->selected;
  delete dc;
}

// Clips to the whole target; DrawText builds its own Painter because it clips to a rectangle.
Painter painterOf(HDC dc) {
  PixelImage& t = dc->target();
  return Painter(t, RECT{0, 0, t.width, t.height});
}

// Must follow every change to the target's pixels, so that a selected bitmap's bits are brought
// into step. A new drawing call needs it too.
void drawn(HDC dc) {
  if (dc->bitmap) syncBits(*dc->bitmap);
}

// The words of row `memRow` of a device-independent bitmap, or null.
const uint32_t* dibRow(const void* bits, const BITMAPINFO* info, int64_t memRow) {
  // Only uncompressed 32-bit bitmaps are read. Their rows need no padding, so a row is exactly
  // biWidth words long. `memRow` counts rows as stored, whichever way up the image is. The height
  // is widened before it is negated, since the smallest int has no positive counterpart.
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (!bits || h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0) return nullptr;
  int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
  if (memRow < 0 || memRow >= rows) return nullptr;
  return static_cast<const uint32_t*>(bits) + memRow * int64_t(h.biWidth);
}

// Swaps red and blue: the bitmap word 0x00112233 becomes the COLORREF 0x00332211.
COLORREF fromDib(uint32_t w) { return ((w >> 16) & 0xFF) | (w & 0xFF00) | ((w & 0xFF) << 16); }

}  // namespace
}  // namespace hostui

using namespace hostui;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  // Validated before any drawing, so an invalidation made while painting still asks for another
  // paint.
  validateWindow(hwnd);
  HDC dc = openWindowDC(hwnd, true);
  if (!dc) return nullptr;
  // The background is erased through this same context, so erasing and painting are published
  // together.
  bool erased = SendMessage(hwnd, WM_ERASEBKGND, WPARAM(dc), 0) != 0;
  if (ps) {
    ps->hdc = dc;
    ps->fErase = erased;
    ps->rcPaint = RECT{0, 0, dc->own.width, dc->own.height};
  }
  return dc;
}

bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  // Refuses a context opened for another window, whose pixels would otherwise be published here.
  // After success ps->hdc has been deleted and must not be used.
  if (!ps || !ps->hdc || ps->hdc->window != hwnd) return false;
  publishPixels(hwnd, std::move(ps->hdc->own));
  closeDC(ps->hdc);
  return true;
}

HDC GetDC(HWND hwnd) { return openWindowDC(hwnd, false); }

int ReleaseDC(HWND hwnd, HDC dc) {
  // A context from BeginPaint is refused, as EndPaint closes that one.
  if (!dc || dc->window != hwnd || dc->painting) return 0;
  publishPixels(hwnd, std::move(dc->own));
  closeDC(dc);
  return 1;
}

HDC CreateCompatibleDC(HDC) {
  HDC dc = new (std::nothrow) HostDC();
  if (!dc) return nullptr;
  dc->brush = asBrush(GetStockObject(WHITE_BRUSH));
  dc->pen = asPen(GetStockObject(BLACK_PEN));
  return dc;
}

bool DeleteDC(HDC dc) {
  // Window contexts are refused: they have pixels to publish and are closed by ReleaseDC or
  // EndPaint.
  if (!dc || dc->window) return false;
  closeDC(dc);
  return true;
}

// The object's dynamic type picks the slot, and the previous occupant is returned so the caller
// can put it back.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  GdiObject* o = findObject(object);
  if (!dc || !o) return nullptr;
  auto swap = [o](auto*& slot, auto* typed) -> HGDIOBJ {
    auto* old = slot;
    if (old) --old->selected;
    slot = typed;
    ++o->selected;
    return old;
  };
  if (auto* b = dynamic_cast<BrushObject*>(o)) return swap(dc->brush, b);
  if (auto* p = dynamic_cast<PenObject*>(o)) return swap(dc->pen, p);
  if (auto* f = dynamic_cast<FontObject*>(o)) {
    HGDIOBJ old = swap(dc->font, f);
    // An empty font slot is reported as the system font, so the caller gets a handle it can select
    // again later.
    return old ? old : GetStockObject(SYSTEM_FONT);
  }
  if (auto* bm = dynamic_cast<BitmapObject*>(o)) {
    if (dc->window) return nullptr;  // bitmaps go into compatible contexts only
    return swap(dc->bitmap, bm);
  }
  return nullptr;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!dc) return CLR_INVALID;
  // The mask keeps stored colours to 24 bits, so a returned CLR_INVALID can only mean a missing
  // context.
  return std::exchange(dc->textColor, color & 0xFFFFFF);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->bkColor, color & 0xFFFFFF);
}

int SetBkMode(HDC dc, int mode) {
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->bkMode, mode);
}

int GetBkMode(HDC dc) { return dc ? dc->bkMode : 0; }

bool MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (!dc) return false;
  if (previous) *previous = dc->position;
  dc->position = POINT{x, y};
  return true;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  BrushObject* b = asBrush(brush);
  if (!dc || !rect || !b) return 0;
  // A null brush paints nothing, yet the call succeeds.
  if (!b->null) painterOf(dc).fill(*rect, b->color);
  drawn(dc);
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  BrushObject* b = asBrush(brush);
  if (!dc || !rect || !b) return 0;
  if (!b->null) painterOf(dc).frame(*rect, b->color);
  drawn(dc);
  return 1;
}

bool Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return false;
  Painter p = painterOf(dc);
  RECT r{left, top, right, bottom};
  // With a pen the interior shrinks by one pixel on each side: for (0, 0, 10, 10) the fill covers
  // 1 to 8 and the frame the outer ring. Without a pen the fill takes the full rectangle.
  bool outline = dc->pen && !dc->pen->null;
  if (dc->brush && !dc->brush->null)
    p.fill(outline ? RECT{left + 1, top + 1, right - 1, bottom - 1} : r, dc->brush->color);
  if (outline) p.frame(r, dc->pen->color);
  drawn(dc);
  return true;
}

bool LineTo(HDC dc, int x, int y) {
  if (!dc) return false;
  if (dc->pen && !dc->pen->null) painterOf(dc).line(dc->position.x, dc->position.y, x, y, dc->pen->color);
  // The position moves even when a null pen draws nothing, so the next segment starts at the right
  // place.
  dc->position = POINT{x, y};
  drawn(dc);
  return true;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  if (!dc) return CLR_INVALID;
  PixelImage& t = dc->target();
  // A point outside the target is reported as CLR_INVALID and nothing is drawn.
  if (x < 0 || y < 0 || x >= t.width || y >= t.height) return CLR_INVALID;
  painterOf(dc).pixel(x, y, color);
  drawn(dc);
  return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  if (!dc) return CLR_INVALID;
  PixelImage& t = dc->target();
  if (x < 0 || y < 0 || x >= t.width || y >= t.height) return CLR_INVALID;
  return t.at(x, y) & 0xFFFFFF;
}

bool TextOut(HDC dc, int x, int y, const char* text, int length) {
  if (!dc || !text || length < 0) return false;
  const COLORREF bk = dc->bkColor;
  painterOf(dc).text(x, y, text, length, dc->textColor, dc->bkMode == OPAQUE ? &bk : nullptr);
  drawn(dc);
  return true;
}

// The context is not read: the size follows from the character count alone.
bool GetTextExtentPoint32(HDC dc, const char* text, int length, POINT* size) {
  if (!text || length < 0 || !size) return false;
  *size = POINT{textWidth(length), kCharHeight};
  return true;
}

// Draws a single line: line breaks become spaces and the height is one character row. A negative
// length means the text ends at its zero.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
  if (!dc || !text || !rect) return 0;
  std::string s = length < 0 ? std::string(text) : std::string(text, size_t(length));
  // Shown characters, the one the prefix underlines, and tabs expanded.
  std::string shown;
  int underline = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // "&File" shows "File" with position 0 underlined, and "&&" shows one "&" without an
    // underline. An "&" at the very end is shown as it is, and of several prefixes the last one
    // counts.
    if (c == '&' && !(format & DT_NOPREFIX) && i + 1 < s.size()) {
      c = s[++i];
      if (c != '&') underline = int(shown.size());
    }
    if (c == '\t' && (format & DT_EXPANDTABS)) {
      // Fills up to the next multiple of 8: after 3 characters a tab adds 5 spaces, after 8 it
      // adds 8.
      shown.append(8 - shown.size() % 8, ' ');
      continue;
    }
    if (c == '\n' || c == '\r') c = ' ';
    shown += c;
  }
  int width = textWidth(int(shown.size()));
  // Only measures: the rectangle is resized from its top left corner and nothing is drawn.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + width;
    rect->bottom = rect->top + kCharHeight;
    return kCharHeight;
  }
  int x = rect->left, y = rect->top;
  // Text wider than the rectangle starts left of it when centred, and the clip below cuts both
  // ends.
  if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - width) / 2;
  else if (format & DT_RIGHT) x = rect->right - width;
  if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - kCharHeight) / 2;
  else if (format & DT_BOTTOM) y = rect->bottom - kCharHeight;
  PixelImage& t = dc->target();
  RECT clip{std::max(0, rect->left), std::max(0, rect->top), std::min(t.width, rect->right),
            std::min(t.height, rect->bottom)};
  Painter p(t, clip);
  const COLORREF bk = dc->bkColor;
  p.text(x, y, shown.data(), int(shown.size()), dc->textColor, dc->bkMode == OPAQUE ? &bk : nullptr);
  if (underline >= 0) {
    int ux = x + underline * kCharWidth;
    p.hline(ux, ux + 5, y + 8, dc->textColor);
  }
  drawn(dc);
  return kCharHeight;
}

// `bits` holds only the scans from startScan on, so an image can be delivered in bands. With
// startScan 8 and 4 lines, scan 9 is row 1 of the buffer. The result counts the rows that were in
// the buffer and inside the clip, which may be fewer than `height`.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
  if (!dc || !info || !bits) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const bool bottomUp = h.biHeight > 0;
  Painter p = painterOf(dc);
  const RECT& clip = p.clip();
  int drawnLines = 0;
  const int64_t rows = std::min<int64_t>(height, kMaxCoordinate);
  const int64_t cols = std::min<int64_t>(width, kMaxCoordinate);
  for (int64_t k = 0; k < rows; ++k) {
    // Bottom-up: row k of the rectangle counted from its bottom; top-down: from its top.
    int64_t dy = bottomUp ? int64_t(yDest) + rows - 1 - k : int64_t(yDest) + k;
    int64_t scan = int64_t(ySrc) + k;
    if (dy < clip.top || dy >= clip.bottom || scan < startScan || scan >= int64_t(startScan) + lines)
      continue;
    const uint32_t* row = dibRow(bits, info, scan - startScan);
    if (!row) continue;
    ++drawnLines;
    for (int64_t i = 0; i < cols; ++i) {
      int64_t sx = int64_t(xSrc) + i, dx = int64_t(xDest) + i;
      if (sx < 0 || sx >= h.biWidth || dx < clip.left || dx >= clip.right) continue;
      p.pixel(int(dx), int(dy), fromDib(row[sx]));
    }
  }
  drawn(dc);
  return drawnLines;
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT,
                  DWORD) {
  if (!dc || !info || !bits || destWidth == 0 || destHeight == 0) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
  const bool bottomUp = h.biHeight > 0;
  Painter p = painterOf(dc);
  const RECT& clip = p.clip();
  // Only the destination pixels inside the clip are visited.
  int64_t x0 = std::min<int64_t>(xDest, int64_t(xDest) + destWidth);
  int64_t x1 = std::max<int64_t>(xDest, int64_t(xDest) + destWidth);
  int64_t y0 = std::min<int64_t>(yDest, int64_t(yDest) + destHeight);
  int64_t y1 = std::max<int64_t>(yDest, int64_t(yDest) + destHeight);
  x0 = std::max<int64_t>(x0, clip.left), x1 = std::min<int64_t>(x1, clip.right);
  y0 = std::max<int64_t>(y0, clip.top), y1 = std::min<int64_t>(y1, clip.bottom);
  for (int64_t dy = y0; dy < y1; ++dy) {
    // The source row at the pixel's centre, from the source rectangle's top.
    int64_t j = destHeight > 0 ? dy - yDest : int64_t(yDest) - 1 - dy;
    // Doubling the terms gives the pixel centre in whole numbers. Shrinking 4 rows to 2 takes rows
    // 1 and 3; stretching 2 rows to 4 takes 0, 0, 1, 1.
    int64_t fromTop = ((2 * j + 1) * srcHeight) / (2 * int64_t(std::abs(destHeight)));
    // Memory rows run the way the bitmap stores them: from the bottom or the top.
    int64_t memRow = bottomUp ? int64_t(ySrc) + srcHeight - 1 - fromTop : int64_t(ySrc) + fromTop;
    // Destination rows whose source lies outside the bitmap keep their old pixels.
    if (memRow < 0 || memRow >= rows) continue;
    const uint32_t* row = dibRow(bits, info, memRow);
    if (!row) continue;
    for (int64_t dx = x0; dx < x1; ++dx) {
      int64_t i = destWidth > 0 ? dx - xDest : int64_t(xDest) - 1 - dx;
      int64_t sx = int64_t(xSrc) + ((2 * i + 1) * srcWidth) / (2 * int64_t(std::abs(destWidth)));
      if (sx < 0 || sx >= h.biWidth) continue;
      p.pixel(int(dx), int(dy), fromDib(row[sx]));
    }
  }
  drawn(dc);
  return int(std::abs(destHeight));
}

// The raster operation is not read, so this is always a plain copy. Negative sizes become 0 and
// copy nothing.
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD) {
  if (!dest || !source) return false;
  width = std::clamp(width, 0, kMaxCanvasSide);
  height = std::clamp(height, 0, kMaxCanvasSide);
  painterOf(dest).blit(source->target(), xSrc, ySrc, width, height, x, y);
  drawn(dest);
  return true;
}
