#pragma once
// What the host keeps of brushes, pens, fonts, bitmaps and contexts.

#include <memory>

#include "canvas.h"
#include "host/gdi.h"

namespace hostui {

struct GdiObject {
  virtual ~GdiObject() = default;
  bool stock = false;
  int selected = 0;  // contexts it is selected into
};
struct BrushObject : HostBrush, GdiObject {
  COLORREF color = 0;
  bool null = false;
};
struct PenObject : HostPen, GdiObject {
  COLORREF color = 0;
  bool null = false;
};
struct FontObject : HostFont, GdiObject {};
struct BitmapObject : HostBitmap, GdiObject {
  PixelImage image;            // opaque pixels
  std::vector<uint32_t> bits;  // the words GetObject hands out (0x00RRGGBB, from the top)
};

/// The host's record of a live object; null for anything else.
GdiObject* findObject(HGDIOBJ object);
/// A bitmap, brush or pen behind a handle; null when it is not one.
BitmapObject* asBitmap(HGDIOBJ object);
BrushObject* asBrush(HGDIOBJ object);
PenObject* asPen(HGDIOBJ object);
/// Keeps `bits` in step with `image` after drawing into the bitmap.
void syncBits(BitmapObject& b);

struct HostDCState {
  HWND window = nullptr;  // null for a compatible context
  bool painting = false;  // from BeginPaint
  PixelImage own;         // a window's pixels while it is drawn
  BitmapObject* bitmap = nullptr;  // a compatible context's target
  BrushObject* brush = nullptr;
  PenObject* pen = nullptr;
  FontObject* font = nullptr;
  COLORREF textColor = 0, bkColor = 0xFFFFFF;
  int bkMode = 2;  // OPAQUE
  POINT position;
  PixelImage& target() { return bitmap ? bitmap->image : own; }
};

}  // namespace hostui

struct HostDC : hostui::HostDCState {};
