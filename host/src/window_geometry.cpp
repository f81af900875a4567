// Window rectangles on the virtual screen, coordinate conversions, the
// z-order of top-level windows, hit testing, and the screen and cursor.
#include <algorithm>

#include "host/dialog.h"
#include "window_record.h"

namespace hostui {
namespace {

// Top-level windows, bottom first; recordMutex() held.
std::vector<HWND>& zOrder() {
  // Children are not listed here; their order is that of their parent's `children`.
  static auto* z = new std::vector<HWND>;
  return *z;
}

int clampCoordinate(int v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }
int clampSize(int v) { return std::clamp(v, 0, kMaxCoordinate); }

// A captioned window of 100 by 50 has a frame of 1 at the left, right and bottom and 17 at the
// top, which leaves 98 by 32. A window smaller than its frame gets an empty area, not a negative
// one.
RECT clientRectOf(const WindowRecord& r) {
  Frame f = frameOf(r.style);
  return RECT{0, 0, std::max(0, r.width - f.left - f.right), std::max(0, r.height - f.top - f.bottom)};
}

// The right and bottom edges are outside, so neighbours sharing an edge never both claim a point,
// and an empty rectangle contains none.
bool contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The window's rectangle in the client coordinates of its parent (the
// screen for a top-level window).
RECT outerRect(const WindowRecord& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }

// The low four style bits select the button kind. deepestAt() passes over group boxes so that the
// controls they surround, which may be their siblings, can still be hit.
bool isGroupBox(const WindowRecord& r) {
  return r.className == BUTTON_CLASS && (r.style & 0xF) == BS_GROUPBOX;
}

// The deepest visible descendant of `r` at a point of its client area.
HWND deepestAt(WindowRecord* r, POINT p) {
  for (;;) {
    WindowRecord* hit = nullptr;
    for (HWND c : r->children) {
      WindowRecord* child = findRecord(c);
      if (!child || !(child->style & WS_VISIBLE) || isGroupBox(*child)) continue;
      if (contains(outerRect(*child), p)) {
        // The first match in `children` wins, so the child created earlier takes a point where
        // siblings overlap.
        hit = child;
        break;
      }
    }
    if (!hit) return r->handle;
    Frame f = frameOf(hit->style);
    // Moves the point into the hit child's client area for the next level: for a bordered child at
    // (10, 20), the point (15, 30) becomes (4, 9).
    p.x -= hit->x + f.left;
    p.y -= hit->y + f.top;
    r = hit;
  }
}

}  // namespace

Frame frameOf(DWORD style) {
  Frame f;
  if (style & (WS_BORDER | WS_CAPTION)) f = Frame{1, 1, 1, 1};
  // The whole mask is compared because in Win32 WS_CAPTION contains the WS_BORDER bit; a plain `&`
  // would give every bordered window a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) f.top += kCaptionHeight;
  return f;
}

POINT clientOrigin(const WindowRecord& r) {
  POINT p{0, 0};
  // Adds each window's offset and frame up the parent chain. A top-level window ends the walk,
  // since its position is already on the screen; an owner plays no part.
  for (const WindowRecord* w = &r; w; w = findRecord(w->parent)) {
    Frame f = frameOf(w->style);
    p.x += w->x + f.left;
    p.y += w->y + f.top;
  }
  return p;
}

void addTopLevel(HWND hwnd) { zOrder().push_back(hwnd); }
void removeTopLevel(HWND hwnd) { std::erase(zOrder(), hwnd); }

}  // namespace hostui

using namespace hostui;

bool GetClientRect(HWND hwnd, RECT* rect) {
  return withRecord(hwnd, false, [rect](WindowRecord& r) {
    if (rect) *rect = clientRectOf(r);
    return true;
  });
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
  return withRecord(hwnd, false, [rect](WindowRecord& r) {
    POINT origin{r.x, r.y};
    // Works on the records directly, because ClientToScreen() would lock the mutex that
    // withRecord() already holds.
    if (WindowRecord* parent = findRecord(r.parent)) {
      POINT p = clientOrigin(*parent);
      origin.x += p.x;
      origin.y += p.y;
    }
    if (rect) *rect = RECT{origin.x, origin.y, origin.x + r.width, origin.y + r.height};
    return true;
  });
}

// Updates the record in one locked step and sends the messages afterwards, so a handler already
// sees the new place, size and order. Without SWP_NOZORDER, HWND_BOTTOM puts a top-level window at
// the bottom and any other `insertAfter` raises it to the top; children keep their order.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  bool moved = false, sized = false;
  POINT client{};
  RECT inside{};
  bool ok = withRecord(hwnd, false, [&](WindowRecord& r) {
    if (!(flags & SWP_NOMOVE)) {
      x = clampCoordinate(x), y = clampCoordinate(y);
      // Compared after clamping, so a request beyond the limits for a window already at the limit
      // sends no WM_MOVE.
      moved = x != r.x || y != r.y;
      r.x = x, r.y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      cx = clampSize(cx), cy = clampSize(cy);
      sized = cx != r.width || cy != r.height;
      r.width = cx, r.height = cy;
    }
    if (!(flags & SWP_NOZORDER) && !r.parent) {
      removeTopLevel(r.handle);
      if (insertAfter == HWND_BOTTOM)
        zOrder().insert(zOrder().begin(), r.handle);
      else
        zOrder().push_back(r.handle);
    }
    Frame f = frameOf(r.style);
    client = POINT{r.x + f.left, r.y + f.top};
    inside = clientRectOf(r);
    return true;
  });
  if (!ok) return false;
  // ShowWindow() takes the mutex itself, so it has to wait until withRecord() has returned.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNORMAL);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  // WM_MOVE reports the client area's corner, not the window's: a bordered window placed at x = 10
  // reports 11.
  if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(unsigned(client.x), unsigned(client.y)));
  if (sized) {
    SendMessage(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED,
                MAKELPARAM(unsigned(inside.right), unsigned(inside.bottom)));
    if (!(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, true);
  }
  return true;
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
  // The null `insertAfter` has no effect, because SWP_NOZORDER leaves the order alone.
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

bool ClientToScreen(HWND hwnd, POINT* point) {
  return withRecord(hwnd, false, [point](WindowRecord& r) {
    POINT o = clientOrigin(r);
    if (point) point->x += o.x, point->y += o.y;
    return true;
  });
}

bool ScreenToClient(HWND hwnd, POINT* point) {
  return withRecord(hwnd, false, [point](WindowRecord& r) {
    POINT o = clientOrigin(r);
    if (point) point->x -= o.x, point->y -= o.y;
    return true;
  });
}

// Null for either window means the screen, whose origin is 0, 0. With client origins (100, 50) and
// (30, 20), each point moves by (+70, +30). The result packs that offset, so 0 can mean either no
// offset or a window that is gone.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  std::lock_guard lock(recordMutex());
  POINT a{0, 0}, b{0, 0};
  if (from) {
    WindowRecord* r = findRecord(from);
    if (!r) return 0;
    a = clientOrigin(*r);
  }
  if (to) {
    WindowRecord* r = findRecord(to);
    if (!r) return 0;
    b = clientOrigin(*r);
  }
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) points[i].x += dx, points[i].y += dy;
  return int(MAKELPARAM(unsigned(dx), unsigned(dy)));
}

HWND WindowFromPoint(POINT p) {
  std::lock_guard lock(recordMutex());
  const std::vector<HWND>& z = zOrder();
  // The list runs bottom first, so it is walked backwards to let the topmost window win.
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    WindowRecord* r = findRecord(*it);
    if (!r || !(r->style & WS_VISIBLE) || r->destroying || !contains(outerRect(*r), p)) continue;
    Frame f = frameOf(r->style);
    POINT inner{p.x - r->x - f.left, p.y - r->y - f.top};
    if (!contains(clientRectOf(*r), inner)) return r->handle;  // on the frame or caption
    return deepestAt(r, inner);
  }
  return nullptr;
}

// Looks only at direct children and, unlike WindowFromPoint(), also returns hidden ones and group
// boxes. A point in the client area but on no child gives the parent; a point outside gives null.
HWND ChildWindowFromPoint(HWND parent, POINT p) {
  std::lock_guard lock(recordMutex());
  WindowRecord* r = findRecord(parent);
  if (!r || !contains(clientRectOf(*r), p)) return nullptr;
  for (HWND c : r->children)
    if (WindowRecord* child = findRecord(c); child && contains(outerRect(*child), p)) return c;
  return parent;
}

int GetTopLevelWindows(HWND* out, int room) {
  std::lock_guard lock(recordMutex());
  int n = 0;
  for (HWND h : zOrder())
    if (n < room && out) out[n++] = h;
  // With a null `out` this is the number of windows, so a caller can size its buffer first;
  // otherwise it is the number written, bottom window first and at most `room`.
  return out ? n : int(zOrder().size());
}

namespace {
// Guards the cursor, the clip and the screen size. It is separate from recordMutex(), and the
// functions below never hold both.
std::mutex screenMutex;
POINT cursor{0, 0};
RECT clip{};
bool clipped = false;
int screenWidth = 1920, screenHeight = 1080;

}  // namespace

bool GetCursorPos(POINT* p) {
  std::lock_guard lock(screenMutex);
  if (p) *p = cursor;
  return p != nullptr;
}

bool SetCursorPos(int x, int y) {
  // A free cursor may stand beyond the screen (another monitor).
  std::lock_guard lock(screenMutex);
  if (clipped) {
    // The right edge is exclusive, so a clip from 100 to 200 stops at 199. The inner max keeps the
    // upper bound from falling below the lower one for an empty clip, which std::clamp does not
    // allow.
    x = std::clamp(x, clip.left, std::max(clip.left, clip.right - 1));
    y = std::clamp(y, clip.top, std::max(clip.top, clip.bottom - 1));
  }
  cursor = POINT{x, y};
  return true;
}

bool ClipCursor(const RECT* rect) {
  {
    std::lock_guard lock(screenMutex);
    clipped = rect != nullptr;
    if (rect) clip = *rect;
  }
  // The lock above has been released because both calls take it again. Setting the cursor to its
  // own position pulls it into the new clip.
  POINT p;
  GetCursorPos(&p);
  return SetCursorPos(p.x, p.y);
}

bool GetClipCursor(RECT* rect) {
  std::lock_guard lock(screenMutex);
  // Without a clip, the whole screen is reported.
  if (rect) *rect = clipped ? clip : RECT{0, 0, screenWidth, screenHeight};
  return rect != nullptr;
}

int GetSystemMetrics(int index) {
  std::lock_guard lock(screenMutex);
  return index == SM_CXSCREEN ? screenWidth : index == SM_CYSCREEN ? screenHeight : 0;
}

void SetScreenSize(int width, int height) {
  std::lock_guard lock(screenMutex);
  screenWidth = clampSize(width);
  screenHeight = clampSize(height);
}
