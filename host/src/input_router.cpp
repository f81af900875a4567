// The input router: events from a front end, queued in order and handed
// one at a time to the thread of the window each goes to, routed when it
// is handed over (capture, hit test, focus).
#include "host/input_router.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>
#include <string>

#include "host/dialog.h"
#include "host/input.h"
#include "control_metrics.h"
#include "input_state.h"
#include "thread_queue.h"
#include "window_record.h"

namespace hostui {
namespace {

struct Pending {
  InputEvent event;
  bool held = false;   // taken once and dropped: waits for a dispatching loop
  HWND heldRoot = nullptr;
  DWORD heldThread = 0;
};

std::mutex& routerMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::deque<Pending>& pending() {
  static auto* p = new std::deque<Pending>;
  return *p;
}

void signal(ThreadQueue& q) {
  std::lock_guard lock(q.mutex);
  q.routerSignal = true;
  q.changed.notify_all();
}

void signalAll() {
  forEachQueue([](ThreadQueue& q) { signal(q); });
}

constexpr int HTCLIENT = 1;

// Where an event goes: the window, its message, and its top-level window.
struct Route {
  bool drop = false;   // nothing takes it
  bool beep = false;   // a press on a window that takes no input
  HWND hwnd = nullptr;
  HWND root = nullptr;
  DWORD thread = 0;
  MSG msg;
  POINT screen;        // the cursor's place for mouse events
  bool mouse = false;
  int scrollTo = -1;   // the list's first item before the event, or -1
};

UINT scrollMessage(HWND list) {
  char name[32] = "";
  GetClassName(list, name, sizeof name);
  return std::string(name) == COMBOBOX_CLASS ? CB_SETTOPINDEX : LB_SETTOPINDEX;
}

bool isMouse(InputEvent::Kind k) {
  return k == InputEvent::MouseMove || k == InputEvent::MouseDown || k == InputEvent::MouseUp ||
         k == InputEvent::DoubleClick || k == InputEvent::Wheel;
}

UINT mouseMessage(const InputEvent& e, DWORD classStyle) {
  int b = e.button == MouseButton::Left ? 0 : e.button == MouseButton::Right ? 1 : 2;
  static const UINT down[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT up[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static const UINT dbl[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN};
  switch (e.kind) {
    case InputEvent::MouseMove: return WM_MOUSEMOVE;
    case InputEvent::MouseDown: return down[b];
    case InputEvent::MouseUp: return up[b];
    case InputEvent::DoubleClick: return (classStyle & CS_DBLCLKS) ? dbl[b] : down[b];
    case InputEvent::Wheel: return WM_MOUSEWHEEL;
    default: return 0;
  }
}

UINT buttonKey(MouseButton b) {
  return b == MouseButton::Left ? VK_LBUTTON : b == MouseButton::Right ? VK_RBUTTON : VK_MBUTTON;
}

// The MK_* flags once the event has happened.
WPARAM keyFlags(const InputEvent& e) {
  WPARAM flags = mouseKeyFlags() & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
  WPARAM bit = e.button == MouseButton::Left ? MK_LBUTTON : e.button == MouseButton::Right ? MK_RBUTTON : MK_MBUTTON;
  if (e.kind == InputEvent::MouseDown || e.kind == InputEvent::DoubleClick) flags |= bit;
  if (e.kind == InputEvent::MouseUp) flags &= ~bit;
  if (e.modifiers & MOD_SHIFT) flags |= MK_SHIFT;
  if (e.modifiers & MOD_CONTROL) flags |= MK_CONTROL;
  return flags;
}

// Enabled itself and up to its top-level window.
bool takesInput(HWND hwnd) {
  std::lock_guard lock(recordMutex());
  for (WindowRecord* r = findRecord(hwnd); r; r = findRecord(r->parent))
    if (r->style & WS_DISABLED) return false;
  return findRecord(hwnd) != nullptr;
}

HWND rootOf(HWND hwnd) {
  std::lock_guard lock(recordMutex());
  WindowRecord* r = findRecord(hwnd);
  while (r && r->parent) r = findRecord(r->parent);
  return r ? r->handle : nullptr;
}

DWORD classStyleOf(HWND hwnd) {
  char name[64] = "";
  GetClassName(hwnd, name, sizeof name);
  HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(hwnd, GWLP_HINSTANCE));
  WNDCLASS wc;
  if (GetClassInfo(module, name, &wc) || GetClassInfo(nullptr, name, &wc)) return wc.style;
  return 0;
}

// Whether a screen point is on the close box of a top-level window's caption.
bool onCloseBox(HWND top, POINT p) {
  return withRecord(top, false, [p](WindowRecord& r) {
    if ((r.style & WS_CAPTION) != WS_CAPTION || !(r.style & WS_SYSMENU)) return false;
    int right = r.x + r.width - 1, topY = r.y + 1;
    return p.x >= right - kCaptionHeight && p.x < right && p.y >= topY && p.y < topY + kCaptionHeight;
  });
}

// The middle of item `i` of a list or combo box in its client area, and
// the first item the list must show for it (-1: as it is).
bool itemPoint(HWND list, int i, POINT* point, int* scrollTo) {
  return withRecord(list, false, [&](WindowRecord& r) {
    bool combo = r.className == COMBOBOX_CLASS;
    if ((!combo && r.className != LISTBOX_CLASS) || i >= int(r.state.items.size())) return false;
    Frame f = frameOf(r.style);
    int listTop = combo ? kComboFieldHeight + kListTop : kListTop;
    int rows = std::max(1, (r.height - f.top - f.bottom - listTop - kListTop) / kItemHeight);
    int top = r.state.topIndex;
    *scrollTo = -1;
    if (i < top || i >= top + rows) *scrollTo = top = std::max(0, i - rows + 1);
    *point = POINT{kTextInset + 2, listTop + (i - top) * kItemHeight + kItemHeight / 2};
    return true;
  });
}

Route dropped(bool beep = false) {
  Route r;
  r.drop = true;
  r.beep = beep;
  return r;
}

Route route(const InputEvent& e) {
  Route out;
  out.mouse = isMouse(e.kind);
  POINT client = e.point;
  HWND hwnd = nullptr;
  if (e.target) {
    hwnd = e.target;
    if (!IsWindow(hwnd) || !IsWindowVisible(hwnd)) return dropped();
    if (e.item >= 0 && !itemPoint(hwnd, e.item, &client, &out.scrollTo)) return dropped();
    out.screen = client;
    ClientToScreen(hwnd, &out.screen);
  } else if (out.mouse) {
    out.screen = e.point;
    hwnd = GetCapture();
    if (hwnd && IsWindow(hwnd)) {
      ScreenToClient(hwnd, &client);
    } else {
      hwnd = WindowFromPoint(e.point);
      if (!hwnd) return dropped();
      RECT inside{};
      GetClientRect(hwnd, &inside);
      client = e.point;
      ScreenToClient(hwnd, &client);
      bool inClient = client.x >= 0 && client.y >= 0 && client.x < inside.right && client.y < inside.bottom;
      if (!inClient) {
        // The frame or the caption: only the close box does something.
        Route r = dropped();
        if (e.kind == InputEvent::MouseDown && e.button == MouseButton::Left && onCloseBox(hwnd, e.point) &&
            takesInput(hwnd))
          PostMessage(hwnd, WM_CLOSE, 0, 0);
        return r;
      }
    }
  } else {
    hwnd = GetFocus();
    if (!hwnd || !IsWindow(hwnd)) return dropped();
  }
  if (!takesInput(hwnd)) {
    return dropped(e.kind == InputEvent::MouseDown || e.kind == InputEvent::DoubleClick);
  }
  out.hwnd = hwnd;
  out.root = rootOf(hwnd);
  out.thread = GetWindowThreadId(hwnd);
  MSG& m = out.msg;
  m.hwnd = hwnd;
  m.time = tickCount();
  m.pt = out.screen;
  if (out.mouse) {
    m.message = mouseMessage(e, classStyleOf(hwnd));
    if (e.kind == InputEvent::Wheel) {
      m.wParam = MAKEWPARAM(unsigned(keyFlags(e)), unsigned(int16_t(e.wheel)));
      m.lParam = MAKELPARAM(unsigned(out.screen.x), unsigned(out.screen.y));
    } else {
      m.wParam = keyFlags(e);
      m.lParam = MAKELPARAM(unsigned(client.x), unsigned(client.y));
    }
  } else {
    m.message = e.kind == InputEvent::KeyDown ? WM_KEYDOWN : e.kind == InputEvent::KeyUp ? WM_KEYUP : WM_CHAR;
    m.wParam = e.kind == InputEvent::Char ? WPARAM(static_cast<unsigned char>(e.character)) : WPARAM(e.key);
    m.lParam = 1;
  }
  return out;
}

// The keys, buttons and cursor an event leaves, whether or not a window takes it.
void applyState(const InputEvent& e, const Route& r) {
  setKeyDown(VK_SHIFT, e.modifiers & MOD_SHIFT);
  setKeyDown(VK_CONTROL, e.modifiers & MOD_CONTROL);
  setKeyDown(VK_MENU, e.modifiers & MOD_ALT);
  if (e.kind == InputEvent::MouseDown || e.kind == InputEvent::DoubleClick) setKeyDown(buttonKey(e.button), true);
  if (e.kind == InputEvent::MouseUp) setKeyDown(buttonKey(e.button), false);
  if (isMouse(e.kind) && !e.target && e.kind != InputEvent::Wheel) SetCursorPos(e.point.x, e.point.y);
}

// What delivery does on the thread that handles the event, just before its
// message is taken: the state, the list's scroll, the cursor shape.
void apply(const InputEvent& e, const Route& r) {
  applyState(e, r);
  if (!r.mouse) return;
  if (r.scrollTo >= 0)
    SendMessage(r.hwnd, scrollMessage(r.hwnd), WPARAM(r.scrollTo), 0);
  if (e.target) SetCursorPos(r.screen.x, r.screen.y);
  bool pointing = e.kind == InputEvent::MouseMove || e.kind == InputEvent::MouseDown || e.kind == InputEvent::DoubleClick;
  if (pointing && !GetCapture())
    SendMessage(r.hwnd, WM_SETCURSOR, WPARAM(r.hwnd), MAKELPARAM(HTCLIENT, r.msg.message));
}

}  // namespace

void routeInput(ThreadQueue& q, bool dispatching) {
  const DWORD me = q.threadId;
  std::optional<RoutedMessage> dropped;
  {
    std::lock_guard lock(q.mutex);
    q.routerSignal = false;
    dropped = std::move(q.taken);
    q.taken.reset();
    if (!dropped && q.routed) return;  // one at a time
  }
  Route chosen;
  InputEvent event;
  bool found = false, beep = false;
  {
    std::lock_guard lock(routerMutex());
    std::deque<Pending>& events = pending();
    // A message taken and not dispatched: its event waits at the front.
    if (dropped) {
      Pending back{dropped->event, true, dropped->root, me};
      events.push_front(back);
    }
    if (dispatching)
      for (Pending& p : events)
        if (p.held && p.heldThread == me) p.held = false;
    std::set<HWND> waiting;  // top-level windows with a held event
    for (auto it = events.begin(); it != events.end();) {
      if (it->held) {
        waiting.insert(it->heldRoot);
        ++it;
        continue;
      }
      Route r = route(it->event);
      if (r.drop) {
        applyState(it->event, r);
        beep = beep || r.beep;
        it = events.erase(it);
        continue;
      }
      if (waiting.count(r.root)) {
        // Behind a held event of the same window: it waits too, in order.
        it->held = true;
        it->heldRoot = r.root;
        it->heldThread = r.thread;
        ++it;
        continue;
      }
      if (r.thread != me) {
        if (std::shared_ptr<ThreadQueue> other = findQueue(r.thread)) signal(*other);
        break;
      }
      chosen = r;
      event = it->event;
      events.erase(it);
      found = true;
      break;
    }
  }
  if (beep) MessageBeep(0);
  if (!found) return;
  apply(event, chosen);
  // The cursor handling may have destroyed the window.
  if (!IsWindow(chosen.hwnd)) return;
  std::lock_guard lock(q.mutex);
  q.routed = RoutedMessage{chosen.msg, event, chosen.root};
}

}  // namespace hostui

using namespace hostui;

void PostInput(const InputEvent& event) {
  try {
    std::lock_guard lock(routerMutex());
    pending().push_back(Pending{event});
  } catch (...) {
    return;  // no memory for the event: it is lost as a full input queue loses it
  }
  signalAll();
}

int PendingInputCount() {
  std::lock_guard lock(routerMutex());
  return int(pending().size());
}

void ClearInput() {
  std::lock_guard lock(routerMutex());
  pending().clear();
}

namespace {
InputEvent mouse(InputEvent::Kind kind, int x, int y, unsigned modifiers, MouseButton b = MouseButton::Left) {
  InputEvent e;
  e.kind = kind;
  e.point = POINT{x, y};
  e.modifiers = modifiers;
  e.button = b;
  return e;
}
}  // namespace

void InputMouseMove(int x, int y, unsigned modifiers) { PostInput(mouse(InputEvent::MouseMove, x, y, modifiers)); }

void InputClick(int x, int y, unsigned modifiers, MouseButton button) {
  PostInput(mouse(InputEvent::MouseMove, x, y, modifiers));
  PostInput(mouse(InputEvent::MouseDown, x, y, modifiers, button));
  PostInput(mouse(InputEvent::MouseUp, x, y, modifiers, button));
}

void InputDoubleClick(int x, int y, unsigned modifiers) {
  InputClick(x, y, modifiers);
  PostInput(mouse(InputEvent::DoubleClick, x, y, modifiers));
  PostInput(mouse(InputEvent::MouseUp, x, y, modifiers));
}

void InputDrag(POINT from, POINT to, int steps, unsigned modifiers) {
  steps = std::clamp(steps, 1, 1000);
  PostInput(mouse(InputEvent::MouseMove, from.x, from.y, modifiers));
  PostInput(mouse(InputEvent::MouseDown, from.x, from.y, modifiers));
  for (int i = 1; i <= steps; ++i) {
    int x = from.x + int((int64_t(to.x) - from.x) * i / steps);
    int y = from.y + int((int64_t(to.y) - from.y) * i / steps);
    PostInput(mouse(InputEvent::MouseMove, x, y, modifiers));
  }
  PostInput(mouse(InputEvent::MouseUp, to.x, to.y, modifiers));
}

void InputWheel(int x, int y, int notches, unsigned modifiers) {
  InputEvent e = mouse(InputEvent::Wheel, x, y, modifiers);
  e.wheel = std::clamp(notches, -273, 273) * 120;
  PostInput(e);
}

void InputKey(UINT virtualKey, unsigned modifiers) {
  InputEvent e;
  e.kind = InputEvent::KeyDown;
  e.key = virtualKey;
  e.modifiers = modifiers;
  PostInput(e);
  e.kind = InputEvent::KeyUp;
  PostInput(e);
}

void InputText(const char* text) {
  for (const char* c = text; c && *c; ++c) {
    InputEvent e;
    e.kind = InputEvent::Char;
    e.character = *c;
    PostInput(e);
  }
}
