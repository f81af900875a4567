// Brushes, pens, fonts and bitmaps: creation, stock objects, selection
// bookkeeping, deletion, module bitmaps and the system colours.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "gdi_objects.h"
#include "host/module_loader.h"

namespace hostui {
namespace {

// Allocated once and never freed, so the mutex and the table below still work for code that runs
// during static destruction. The lock guards the table only, not the fields of the objects in it.
std::mutex& objectsMutex() {
  static auto* m = new std::mutex;
  return *m;
}
// Every live object by its handle (the handle is the object's base part).
std::unordered_map<HostGdiObject*, std::unique_ptr<GdiObject>>& objects() {
  static auto* o = new std::unordered_map<HostGdiObject*, std::unique_ptr<GdiObject>>;
  return *o;
}

// Takes ownership by moving the object into the table and hands back a plain pointer for use as
// the handle. A null from a failed make() passes straight through, so creators need no check of
// their own.
template <class T>
T* keep(std::unique_ptr<T> object, bool stock = false) {
  if (!object) return nullptr;
  T* raw = object.get();
  raw->stock = stock;
  std::lock_guard lock(objectsMutex());
  // The key is the address of the HostGdiObject part, because that is the pointer callers later
  // pass back as a handle; the GdiObject part may lie at another address in the same object.
  objects()[static_cast<HostGdiObject*>(raw)] = std::move(object);
  return raw;
}

// Yields null instead of throwing when there is no memory for the object itself.
template <class T>
std::unique_ptr<T> make() {
  return std::unique_ptr<T>(new (std::nothrow) T());
}

// Only the low 24 bits of the colour are kept: 0x01123456 is stored as 0x123456.
BrushObject* brush(COLORREF c, bool null, bool stock) {
  auto b = make<BrushObject>();
  if (b) b->color = c & 0xFFFFFF, b->null = null;
  return keep(std::move(b), stock);
}

PenObject* pen(COLORREF c, bool null, bool stock) {
  auto p = make<PenObject>();
  if (p) p->color = c & 0xFFFFFF, p->null = null;
  return keep(std::move(p), stock);
}

// The position in kScheme is the system colour index, four to a row, so index 13 is the blue
// RGB(51, 102, 170). GetSysColor and GetSysColorBrush both check their index against this size.
constexpr int kSysColors = 32;
// The flat scheme: light grey faces, dark grey shadows, a blue selection.
constexpr COLORREF kScheme[kSysColors] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(64, 88, 128),   RGB(128, 128, 128),
    RGB(212, 212, 212), RGB(255, 255, 255), RGB(64, 64, 64),    RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(128, 128, 128), RGB(160, 160, 160),
    RGB(128, 128, 128), RGB(51, 102, 170),  RGB(255, 255, 255), RGB(212, 212, 212),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(232, 232, 232), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 0, 255),     RGB(64, 88, 128),
    RGB(128, 128, 128), RGB(51, 102, 170),  RGB(212, 212, 212), RGB(0, 0, 0),
};

}  // namespace

// Looks the address up without dereferencing it, so an unknown handle gives null. The result is
// borrowed: the table still owns the object, and the pointer dies with DeleteObject.
GdiObject* findObject(HGDIOBJ object) {
  if (!object) return nullptr;
  std::lock_guard lock(objectsMutex());
  auto it = objects().find(object);
  return it == objects().end() ? nullptr : it->second.get();
}

// The dynamic_cast turns a handle of another kind into null, and passes on the null of an unknown
// handle.
BitmapObject* asBitmap(HGDIOBJ object) { return dynamic_cast<BitmapObject*>(findObject(object)); }
BrushObject* asBrush(HGDIOBJ object) { return dynamic_cast<BrushObject*>(findObject(object)); }
PenObject* asPen(HGDIOBJ object) { return dynamic_cast<PenObject*>(findObject(object)); }

// Swaps red and blue and drops alpha: 0xFF332211 becomes 0x00112233. If the image size has
// changed, the resize may move the words, and a bmBits pointer handed out earlier goes stale.
void syncBits(BitmapObject& b) {
  b.bits.resize(b.image.rgba.size());
  for (size_t i = 0; i < b.bits.size(); ++i) {
    uint32_t p = b.image.rgba[i];  // 0xAABBGGRR
    b.bits[i] = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }
}

}  // namespace hostui

using namespace hostui;

HBRUSH CreateSolidBrush(COLORREF color) { return brush(color, false, false); }

// The width is ignored, and every style but PS_NULL gives the same kind of pen.
HPEN CreatePen(int style, int, COLORREF color) { return pen(color, style == PS_NULL, false); }

// All arguments are ignored: each call makes a separate FontObject, but they carry no differing
// properties.
HFONT CreateFont(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                 const char*) {
  return keep(make<FontObject>());
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  auto b = make<BitmapObject>();
  if (!b) return nullptr;
  b->image = makeImage(width, height);
  // Starts as opaque black; the alpha byte must be set because `image` holds opaque pixels.
  std::fill(b->image.rgba.begin(), b->image.rgba.end(), 0xFF000000u);
  syncBits(*b);
  return keep(std::move(b));
}

// Here the words are painted first and the image derived from them, the reverse of syncBits. A
// table entry without a paint function is passed over, so a later one with the same id can still
// match.
HBITMAP LoadBitmap(HINSTANCE module, int id) {
  HostModule* m = FindModule(module);
  if (!m || !m->resources) return nullptr;
  const LibResourceTable* r = m->resources;
  for (int i = 0; i < r->bitmapCount; ++i) {
    const BitmapResource& res = r->bitmaps[i];
    if (res.id != id || !res.paint) continue;
    auto b = make<BitmapObject>();
    if (!b) return nullptr;
    b->image = makeImage(res.width, res.height);
    // The paint function is told the resource's size, so a buffer of any other size could be
    // overrun.
    if (b->image.width != res.width || b->image.height != res.height) return nullptr;
    // Zeroed first, so pixels that the paint function leaves alone come out black.
    b->bits.assign(b->image.rgba.size(), 0);
    res.paint(b->bits.data(), res.width, res.height);
    for (size_t k = 0; k < b->bits.size(); ++k) {
      uint32_t w = b->bits[k] & 0xFFFFFF;  // 0x00RRGGBB
      b->bits[k] = w;
      b->image.rgba[k] = 0xFF000000u | ((w & 0xFF) << 16) | (w & 0xFF00) | (w >> 16);
    }
    return keep(std::move(b));
  }
  return nullptr;
}

// Answers for bitmaps only and returns the number of bytes written, or 0 when nothing was. bmBits
// points into the bitmap's own storage, so it must not be freed or used after the bitmap is
// deleted.
int GetObject(HGDIOBJ object, int size, void* out) {
  BitmapObject* b = asBitmap(object);
  if (!b || !out || size < int(sizeof(BITMAP))) return 0;
  BITMAP bm;
  bm.bmWidth = b->image.width;
  bm.bmHeight = b->image.height;
  bm.bmWidthBytes = b->image.width * 4;
  bm.bmBits = b->bits.data();
  std::memcpy(out, &bm, sizeof bm);
  return int(sizeof bm);
}

// The first call creates the whole set, whichever object is asked for, and later calls return the
// same handles. They are marked stock, so DeleteObject refuses them.
HGDIOBJ GetStockObject(int which) {
  static BrushObject* white = brush(RGB(255, 255, 255), false, true);
  static BrushObject* ltgray = brush(RGB(192, 192, 192), false, true);
  static BrushObject* gray = brush(RGB(128, 128, 128), false, true);
  static BrushObject* black = brush(RGB(0, 0, 0), false, true);
  static BrushObject* none = brush(0, true, true);
  static PenObject* whitePen = pen(RGB(255, 255, 255), false, true);
  static PenObject* blackPen = pen(RGB(0, 0, 0), false, true);
  static PenObject* nullPen = pen(0, true, true);
  static FontObject* font = keep(make<FontObject>(), true);
  switch (which) {
    case WHITE_BRUSH: return static_cast<HBRUSH>(white);
    case LTGRAY_BRUSH: return static_cast<HBRUSH>(ltgray);
    case GRAY_BRUSH: return static_cast<HBRUSH>(gray);
    case BLACK_BRUSH: return static_cast<HBRUSH>(black);
    case NULL_BRUSH: return static_cast<HBRUSH>(none);
    case WHITE_PEN: return static_cast<HPEN>(whitePen);
    case BLACK_PEN: return static_cast<HPEN>(blackPen);
    case NULL_PEN: return static_cast<HPEN>(nullPen);
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: return static_cast<HFONT>(font);
  }
  return nullptr;
}

bool DeleteObject(HGDIOBJ object) {
  // Declared outside the locked block so that the object is destroyed after the mutex is released.
  std::unique_ptr<GdiObject> gone;
  {
    std::lock_guard lock(objectsMutex());
    auto it = objects().find(object);
    if (it == objects().end() || it->second->stock || it->second->selected > 0) return false;
    gone = std::move(it->second);
    objects().erase(it);
  }
  return true;
}

int LiveGdiObjectCount() {
  std::lock_guard lock(objectsMutex());
  return int(std::count_if(objects().begin(), objects().end(), [](auto& e) { return !e.second->stock; }));
}

COLORREF GetSysColor(int index) { return index >= 0 && index < kSysColors ? kScheme[index] : 0; }

// All the brushes are made together on the first call, as stock objects. Repeated calls share them
// and they do not show in LiveGdiObjectCount.
HBRUSH GetSysColorBrush(int index) {
  static BrushObject* brushes[kSysColors] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < kSysColors; ++i) brushes[i] = brush(kScheme[i], false, true);
  });
  return index >= 0 && index < kSysColors ? brushes[index] : nullptr;
}
