#pragma once
/// \file Painting: device contexts over a window's canvas (a deterministic
/// RGBA backing store of its client area), brushes, pens, the one built-in
/// font, bitmaps, fills, frames, lines, text, and blits of device-
/// independent bitmaps. Everything is clipped to the client area.
///
/// BeginPaint gives a context for the window's canvas and validates the
/// window; EndPaint publishes what was drawn (a front end reads it, see
/// host/ui_presenter.h) and raises the window's paint revision. GetDC and
/// ReleaseDC do the same outside WM_PAINT. Contexts are used on the
/// window's owner thread.
///
/// The font: one 5 × 7 bitmap face with descenders in a cell of 6 × 9
/// pixels, whatever CreateFont asks; text is drawn at its cell's top left.

#include <cstdint>

#include "host/plugin.h"
#include "host/ui_types.h"

struct HostGdiObject {
 protected:
  HostGdiObject() = default;
};
struct HostBrush : HostGdiObject {};
struct HostPen : HostGdiObject {};
struct HostFont : HostGdiObject {};
struct HostBitmap : HostGdiObject {};
struct HostDC;

using HGDIOBJ = HostGdiObject*;
using HPEN = HostPen*;
using HFONT = HostFont*;
using HBITMAP = HostBitmap*;
using HDC = HostDC*;

/// What BeginPaint fills in.
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  bool fErase = false;  ///< the background was erased
  RECT rcPaint;         ///< the area to paint: the client area
};

/// A bitmap's description (GetObject).
struct BITMAP {
  int bmType = 0;
  int bmWidth = 0;
  int bmHeight = 0;
  int bmWidthBytes = 0;
  uint16_t bmPlanes = 1;
  uint16_t bmBitsPixel = 32;
  void* bmBits = nullptr;  ///< rows from the top, 0x00RRGGBB words
};

/// The header of a device-independent bitmap: 32 bits per pixel, words
/// 0x00RRGGBB; a positive height stores rows from the bottom, a negative
/// one from the top.
struct BITMAPINFOHEADER {
  uint32_t biSize = sizeof(BITMAPINFOHEADER);
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 32;
  uint32_t biCompression = 0;  ///< BI_RGB only
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0, biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0, biClrImportant = 0;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
};
constexpr uint32_t BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;

/// A bitmap in a module's resources: `paint` fills width × height words
/// 0x00RRGGBB, rows from the top, when the bitmap is loaded.
struct BitmapResource {
  int id;
  int width, height;
  void (*paint)(uint32_t* pixels, int width, int height);
};

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
/// A context for drawing outside WM_PAINT; ReleaseDC publishes it.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
/// A context over no window: select a bitmap into it to draw into or blit from it.
HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);

// Objects.
HBRUSH CreateSolidBrush(COLORREF color);
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;
HPEN CreatePen(int style, int width, COLORREF color);
/// Any size and face: the built-in font.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face);
/// A bitmap of a module's resources; null when it has none of that id.
HBITMAP LoadBitmap(HINSTANCE module, int id);
/// A bitmap of width × height words, black.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
/// Fills `out` (a BITMAP for a bitmap); answers the bytes written, 0 for other objects.
int GetObject(HGDIOBJ object, int size, void* out);
/// Stock objects are never deleted.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;
HGDIOBJ GetStockObject(int which);
/// Selects a brush, pen, font or bitmap (a bitmap only into a compatible
/// context); answers the object it replaces, null on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
/// Deletes an object made by Create* or LoadBitmap; false for a stock
/// object or one that is selected into a context.
bool DeleteObject(HGDIOBJ object);
/// Objects made and not deleted (for tests of paint code that makes its
/// own brushes each time).
int LiveGdiObjectCount();

// State.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
bool MoveToEx(HDC dc, int x, int y, POINT* previous);

// Drawing. Rectangles exclude their right and bottom edges.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
/// A one-pixel frame inside `rect` in the brush's colour.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
/// An outline in the pen and an inside in the brush.
bool Rectangle(HDC dc, int left, int top, int right, int bottom);
/// A line in the pen from the current position to (x, y), (x, y) itself
/// left out; (x, y) becomes the current position.
bool LineTo(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
/// CLR_INVALID outside the canvas.
COLORREF GetPixel(HDC dc, int x, int y);
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
/// Text at (x, y), its cells filled with the background colour when the
/// mode is OPAQUE.
bool TextOut(HDC dc, int x, int y, const char* text, int length);
bool GetTextExtentPoint32(HDC dc, const char* text, int length, POINT* size);
// DrawText formats.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_CALCRECT = 0x0400;
/// One line of text placed in `rect` (clipped to it). Without DT_NOPREFIX
/// an '&' underlines the next character and "&&" shows one '&'. Answers
/// the text's height; DT_CALCRECT only measures (rect gets the extent).
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);

/// Rows of a device-independent bitmap (`info`, `bits`) to the context:
/// the source rectangle (xSrc, ySrc, width, height; ySrc counted from the
/// bitmap's bottom, as the bitmap's rows are stored) to (xDest, yDest).
/// Answers the lines drawn.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage);
/// A source rectangle of a device-independent bitmap stretched over the
/// destination rectangle (nearest pixel; a negative size mirrors).
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);
/// Copies a rectangle of one context's pixels to another (SRCCOPY).
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop);

// System colours: the host's flat scheme.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
COLORREF GetSysColor(int index);
/// A stock brush of a system colour.
HBRUSH GetSysColorBrush(int index);
