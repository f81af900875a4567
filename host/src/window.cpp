// Windows: the table of records, creation and destruction, properties,
// repainting and the presenter notifications.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "host/dialog.h"
#include "host/gdi.h"
#include "host/input.h"
#include "host/threads.h"
#include "host/ui_presenter.h"
#include "input_state.h"
#include "thread_queue.h"
#include "window_record.h"

namespace hostui {
namespace {

// Never destroyed: windows may outlive the static objects of a program.
std::unordered_map<uintptr_t, std::unique_ptr<WindowRecord>>& records() {
  // Use the map only with recordMutex() held. The records sit behind unique_ptr, so a WindowRecord
  // keeps its address when the map rehashes, and a pointer from findRecord() holds until the
  // record is erased.
  static auto* r = new std::unordered_map<uintptr_t, std::unique_ptr<WindowRecord>>;
  return *r;
}

// Handles count up and are never reused.
std::atomic<uintptr_t> nextHandle{0x10000};

// Callers load this once into a local, so the null test and the call that follows use the same
// pointer even if SetUIPresenter runs in between.
std::atomic<UIPresenter*> presenter{nullptr};

// The top-level window a window belongs to (itself when it has no parent);
// recordMutex() held.
WindowRecord* rootOf(WindowRecord* r) {
  while (r && r->parent) r = findRecord(r->parent);
  // Null when `r` was null or a parent in the chain has no record any more.
  return r;
}

// Cuts the text to size - 1 bytes and always terminates what it writes; the count leaves out the
// terminator. "window" into 5 bytes gives "wind" and 4. A null buffer or a size of zero or less
// writes nothing and counts 0.
void copyText(const std::string& text, char* buffer, int size, int* copied) {
  *copied = 0;
  if (!buffer || size <= 0) return;
  size_t n = std::min(text.size(), size_t(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  *copied = int(n);
}

}  // namespace

// Changes the text and finds the root under the mutex, then calls the presenter after releasing
// it: the mutex is not recursive, so a presenter that asked for a window's text would otherwise
// deadlock.
void storeText(HWND hwnd, const std::string& value) {
  HWND root = nullptr;
  bool isRoot = false;
  {
    std::lock_guard lock(recordMutex());
    WindowRecord* r = findRecord(hwnd);
    if (!r) return;
    r->text = value;
    WindowRecord* top = rootOf(r);
    // Text set below a root that has not been announced is kept but not reported.
    if (top && top->announced) {
      root = top->handle;
      isRoot = top == r;
    }
  }
  if (UIPresenter* p = presenter.load(); p && root) {
    if (isRoot)
      p->CaptionChanged(root, value.c_str());
    else
      p->ControlTextChanged(root, hwnd, value.c_str());
  }
  InvalidateRect(hwnd, nullptr, true);
}

namespace {

// The thread is a parameter because destroyTree calls this after the record is gone, when the
// window can no longer be asked for it.
void markPainted(HWND hwnd, DWORD thread) {
  std::shared_ptr<ThreadQueue> q = findQueue(thread);
  if (!q) return;
  std::lock_guard lock(q->mutex);
  q->needPaint.erase(std::remove(q->needPaint.begin(), q->needPaint.end(), hwnd),
                     q->needPaint.end());
}

// Destroys a window with its owned pop-ups and its children. The mutex is held only while records
// are read or changed and is free during every callback, so window procedures may use the window
// functions meanwhile.
void destroyTree(HWND hwnd) {
  std::vector<HWND> owned;
  bool announced = false;
  DWORD thread = 0;
  {
    std::lock_guard lock(recordMutex());
    WindowRecord* r = findRecord(hwnd);
    if (!r || r->destroying) return;
    // Set before any callback runs, so a DestroyWindow on the same handle from inside a handler is
    // refused and the teardown messages are sent once.
    r->destroying = true;
    announced = r->announced;
    thread = r->thread;
    // Only pop-ups of the same thread go down with their owner. They are collected first because
    // destroying them takes the mutex again and erases entries from the map being walked.
    for (auto& [key, other] : records())
      if (other->owner == hwnd && other->thread == thread) owned.push_back(other->handle);
  }
  for (HWND o : owned) destroyTree(o);
  if (UIPresenter* p = presenter.load(); p && announced) p->WindowDestroyed(hwnd);
  // Clearing `announced` after the presenter has heard of the end keeps text and progress changes
  // made by the teardown handlers from reaching it for this window.
  withRecord(hwnd, 0, [](WindowRecord& r) {
    r.announced = false;
    r.style &= ~WS_VISIBLE;
    return 0;
  });
  // WM_DESTROY reaches the parent before its children and WM_NCDESTROY after them. The record
  // exists during both, so a handler can still read its text, user data and extra bytes.
  callProc(hwnd, WM_DESTROY, 0, 0);
  // Copied after WM_DESTROY, so it reflects what that handler added or removed. A copy is needed
  // because each child erases itself from the parent's list as it goes.
  std::vector<HWND> children =
      withRecord(hwnd, std::vector<HWND>{}, [](WindowRecord& r) { return r.children; });
  for (HWND c : children) destroyTree(c);
  callProc(hwnd, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard lock(recordMutex());
    WindowRecord* r = findRecord(hwnd);
    if (WindowRecord* parent = r ? findRecord(r->parent) : nullptr)
      std::erase(parent->children, hwnd);
    // Pop-ups still owned by this window at this point, such as those of other threads, live on
    // without an owner instead of keeping a dead handle.
    for (auto& [key, other] : records())
      if (other->owner == hwnd) other->owner = nullptr;
    removeTopLevel(hwnd);
    records().erase(uintptr_t(hwnd));
  }
  // The record is gone, so no new repaint can be queued for this handle; what input, paint list
  // and timers still hold is dropped last. `thread` was saved at the start because the handle no
  // longer yields it.
  forgetInputWindow(hwnd);
  markPainted(hwnd, thread);
  dropTimers(hwnd, thread);
}

}  // namespace

void validateWindow(HWND hwnd) { markPainted(hwnd, GetWindowThreadId(hwnd)); }

// One counter serves all windows, so revisions can be compared between them. The first value is 1,
// which leaves a record's initial 0 to mean that nothing was published.
uint64_t nextRevision() {
  static std::atomic<uint64_t> revision{0};
  return ++revision;
}

// The image is wrapped before the mutex is taken and then replaced as a whole. A reader holding
// the earlier pointer keeps that image intact; if the window is gone, the new one is simply
// dropped.
void publishPixels(HWND hwnd, PixelImage image) {
  auto shown = std::make_shared<const PixelImage>(std::move(image));
  withRecord(hwnd, 0, [&](WindowRecord& r) {
    r.pixels = std::move(shown);
    r.paintRevision = nextRevision();
    return 0;
  });
}

std::shared_ptr<const PixelImage> publishedPixels(HWND hwnd) {
  return withRecord(hwnd, std::shared_ptr<const PixelImage>(), [](WindowRecord& r) { return r.pixels; });
}

std::mutex& recordMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// Does not lock. Calling it through withRecord() or under a lock_guard is the caller's duty, and
// the pointer must not be used once the mutex is released.
WindowRecord* findRecord(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto it = records().find(uintptr_t(hwnd));
  return it == records().end() ? nullptr : it->second.get();
}

// Checks the class, fills a record, links it into the table, and only then sends WM_CREATE,
// WM_SIZE and WM_MOVE, since callProc finds the procedure through the table. Returns null for an
// unknown class, a missing parent or a refused WM_CREATE. It may throw when memory runs out.
HWND createWindow(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x,
                  int y, int width, int height, HWND parent, int id, HINSTANCE module, void* param,
                  bool announceIt) {
  registerBuiltinClasses();
  WNDCLASS wc;
  // The module's own class wins over one of the same name registered without a module.
  if (!className ||
      !(GetClassInfo(module, className, &wc) || GetClassInfo(nullptr, className, &wc)))
    return nullptr;
  bool child = (style & WS_CHILD) != 0;
  if (child && !IsWindow(parent)) return nullptr;
  currentQueue();  // the owner thread needs a queue for posts and repaints
  auto rec = std::make_unique<WindowRecord>();
  // Handles advance by 4: 0x10000, 0x10004 and so on.
  HWND hwnd = reinterpret_cast<HWND>(nextHandle.fetch_add(4));
  rec->handle = hwnd;
  rec->className = className;
  rec->module = module;
  rec->proc = wc.lpfnWndProc;
  // Only a child keeps its id; a top-level window stores 0, although the CREATESTRUCT below passes
  // on the value as given.
  rec->id = child ? id : 0;
  rec->text = windowName ? windowName : "";
  rec->extra.assign(size_t(std::max(0, wc.cbWndExtra)), 0);
  rec->background = wc.hbrBackground;
  rec->cursor = wc.hCursor;
  rec->style = style;
  rec->thread = GetCurrentThreadId();
  // The record holds clamped numbers, while the CREATESTRUCT carries the caller's own. The queries
  // after WM_CREATE therefore report the clamped geometry.
  rec->x = std::clamp(x, -kMaxCoordinate, kMaxCoordinate);
  rec->y = std::clamp(y, -kMaxCoordinate, kMaxCoordinate);
  rec->width = std::clamp(width, 0, kMaxCoordinate);
  rec->height = std::clamp(height, 0, kMaxCoordinate);
  {
    std::lock_guard lock(recordMutex());
    if (child) {
      WindowRecord* p = findRecord(parent);
      // The parent may have been destroyed by another thread since IsWindow() above, so it is
      // looked up again under the lock that links the child.
      if (!p) return nullptr;
      rec->parent = parent;
      p->children.push_back(hwnd);
    } else {
      // For a window without WS_CHILD the parent argument means the owner; a handle that is not a
      // window leaves it without one.
      rec->owner = findRecord(parent) ? parent : nullptr;
      addTopLevel(hwnd);
    }
    records()[uintptr_t(hwnd)] = std::move(rec);
  }
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = module;
  cs.hwndParent = parent;
  cs.id = id;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = style;
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  // A procedure vetoes its creation by answering -1. The window is already linked, so it goes
  // through the full teardown and gets WM_DESTROY and WM_NCDESTROY.
  if (callProc(hwnd, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    destroyTree(hwnd);
    return nullptr;
  }
  // What a created window hears of its place, as after every later change.
  RECT client{}, outer{};
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &outer);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // A child hears its position relative to the parent's client area, a top-level window its
  // position on the screen.
  if (child) ScreenToClient(parent, &origin);
  callProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(unsigned(client.right), unsigned(client.bottom)));
  callProc(hwnd, WM_MOVE, 0, MAKELPARAM(unsigned(origin.x), unsigned(origin.y)));
  if (style & WS_VISIBLE) InvalidateRect(hwnd, nullptr, true);
  // Announced last, so the presenter first hears of the window when its procedure has finished
  // WM_CREATE and any controls built there exist.
  if (announceIt && !child) announce(hwnd);
  return hwnd;
}

// The test and the mark share one lock, so two callers cannot both report the same window. A child
// or a window being destroyed is not reported.
void announce(HWND hwnd) {
  bool ok = withRecord(hwnd, false, [](WindowRecord& r) {
    if (r.parent || r.announced || r.destroying) return false;
    r.announced = true;
    return true;
  });
  if (UIPresenter* p = presenter.load(); p && ok) p->WindowCreated(hwnd);
}

// Copies the procedure pointer and releases the mutex before the call, because the procedure will
// use functions that lock it. The message goes straight to the procedure on the calling thread; a
// window that is gone answers 0.
LRESULT callProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = withRecord(hwnd, WNDPROC(nullptr), [msg](WindowRecord& r) {
    if (msg == WM_PAINT) ++r.paintCount;
    return r.proc;
  });
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

void notifyProgress(HWND bar, int position, int low, int high) {
  HWND root = nullptr;
  {
    std::lock_guard lock(recordMutex());
    WindowRecord* top = rootOf(findRecord(bar));
    // A bar that is itself top-level has no window around it to report to, so it is left out.
    if (top && top->announced && top->handle != bar) root = top->handle;
  }
  if (UIPresenter* p = presenter.load(); p && root)
    p->ProgressChanged(root, bar, position, low, high);
}

}  // namespace hostui

using namespace hostui;

// Only swaps the pointer: windows that exist already are not announced to the new presenter here.
void SetUIPresenter(UIPresenter* p) { presenter.store(p); }
UIPresenter* GetUIPresenter() { return presenter.load(); }

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:
      storeText(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
      // Nonzero tells SetWindowText() that the text was accepted.
      return 1;
    case WM_GETTEXT:
      return GetWindowText(hwnd, reinterpret_cast<char*>(lParam), int(wParam));
    case WM_GETTEXTLENGTH:
      return GetWindowTextLength(hwnd);
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETCURSOR: {
      // The parent decides first; then the window under the cursor shows
      // its class's cursor (a class without one leaves it to the window).
      HWND parent = GetParent(hwnd);
      // GetParent() returns the owner for a pop-up, so IsChild() is needed to keep owners out of
      // the decision. A parent that also ends up here asks its own parent first, so the outermost
      // one decides first.
      if (parent && IsChild(parent, hwnd) && SendMessage(parent, WM_SETCURSOR, wParam, lParam)) return 1;
      // A parent asked by its child gets the child's handle in wParam; it answers 0 here and
      // leaves the cursor to the child.
      if (HWND(wParam) != hwnd || LOWORD(uintptr_t(lParam)) != 1) return 0;
      HCURSOR cursor = withRecord(hwnd, HCURSOR(nullptr), [](WindowRecord& r) { return r.cursor; });
      if (!cursor) return 0;
      SetCursor(cursor);
      return 1;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = withRecord(hwnd, HBRUSH(nullptr), [](WindowRecord& r) { return r.background; });
      RECT client{};
      GetClientRect(hwnd, &client);
      return brush ? FillRect(reinterpret_cast<HDC>(wParam), &client, brush) : 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return 0;
  }
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, int id, HINSTANCE module,
                    void* param) {
  // An exception, such as a failed allocation, becomes a null handle and does not pass to the
  // caller.
  try {
    return createWindow(exStyle, className, windowName, style, x, y, width, height, parent, id,
                        module, param, true);
  } catch (...) {
    return nullptr;
  }
}

// Works only on the thread that created the window, and returns false for a window that is already
// being destroyed.
bool DestroyWindow(HWND hwnd) {
  DWORD me = GetCurrentThreadId();
  bool ok =
      withRecord(hwnd, false, [me](WindowRecord& r) { return !r.destroying && r.thread == me; });
  if (ok) destroyTree(hwnd);
  return ok;
}

bool IsWindow(HWND hwnd) {
  std::lock_guard lock(recordMutex());
  return findRecord(hwnd) != nullptr;
}

// Goes through WM_SETTEXT and does not write the record, so a procedure with its own idea of text
// can handle it; an answer of 0 counts as failure.
bool SetWindowText(HWND hwnd, const char* text) {
  return IsWindow(hwnd) && SendMessage(hwnd, WM_SETTEXT, 0, LPARAM(text)) != 0;
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
  // Emptied up front, so the caller reads an empty string when the window is gone.
  if (buffer && size > 0) buffer[0] = 0;
  return withRecord(hwnd, 0, [&](WindowRecord& r) {
    int n;
    copyText(r.text, buffer, size, &n);
    return n;
  });
}

int GetWindowTextLength(HWND hwnd) {
  return withRecord(hwnd, 0, [](WindowRecord& r) { return int(r.text.size()); });
}

int GetClassName(HWND hwnd, char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  return withRecord(hwnd, 0, [&](WindowRecord& r) {
    int n;
    copyText(r.className, buffer, size, &n);
    return n;
  });
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  return withRecord(hwnd, LONG_PTR(0), [index](WindowRecord& r) -> LONG_PTR {
    switch (index) {
      case GWLP_WNDPROC:
        return LONG_PTR(r.proc);
      case GWLP_HINSTANCE:
        return LONG_PTR(r.module);
      case GWLP_ID:
        return r.id;
      case GWL_STYLE:
        return LONG_PTR(r.style);
      case GWLP_USERDATA:
        return r.userData;
    }
    // Any other index is a byte offset into the class's extra bytes. The sign is tested before the
    // cast, and the whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, offsets 0 to
    // 8 are valid.
    if (index < 0 || size_t(index) + sizeof(LONG_PTR) > r.extra.size()) return 0;
    LONG_PTR v;
    // Copied bytewise because the offset need not be aligned for a LONG_PTR.
    std::memcpy(&v, r.extra.data() + index, sizeof v);
    return v;
  });
}

// Returns the earlier value. 0 is ambiguous: it may be that value, a window that is gone or an
// offset out of range. A style set here takes effect without any message or repaint.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  return withRecord(hwnd, LONG_PTR(0), [index, value](WindowRecord& r) -> LONG_PTR {
    LONG_PTR old = 0;
    switch (index) {
      case GWLP_WNDPROC:
        old = LONG_PTR(r.proc);
        r.proc = reinterpret_cast<WNDPROC>(value);
        return old;
      case GWLP_HINSTANCE:
        old = LONG_PTR(r.module);
        r.module = reinterpret_cast<HINSTANCE>(value);
        return old;
      case GWLP_ID:
        old = r.id;
        r.id = int(value);
        return old;
      case GWL_STYLE:
        old = LONG_PTR(r.style);
        r.style = DWORD(value);
        return old;
      case GWLP_USERDATA:
        old = r.userData;
        r.userData = value;
        return old;
    }
    if (index < 0 || size_t(index) + sizeof(LONG_PTR) > r.extra.size()) return 0;
    std::memcpy(&old, r.extra.data() + index, sizeof old);
    std::memcpy(r.extra.data() + index, &value, sizeof value);
    return old;
  });
}

HWND GetParent(HWND hwnd) {
  return withRecord(hwnd, HWND(nullptr),
                    [](WindowRecord& r) { return r.parent ? r.parent : r.owner; });
}

// Climbs from `hwnd` through parents only: a window is not its own child, and an owned pop-up is
// not a child of its owner.
bool IsChild(HWND parent, HWND hwnd) {
  if (!parent) return false;
  std::lock_guard lock(recordMutex());
  WindowRecord* r = findRecord(hwnd);
  while (r && r->parent) {
    if (r->parent == parent) return true;
    r = findRecord(r->parent);
  }
  return false;
}

bool EnumChildWindows(HWND parent, BOOL (*callback)(HWND, LPARAM), LPARAM lParam) {
  if (!callback) return false;
  // Snapshot first: the callback may call back into the window functions.
  std::vector<HWND> all;
  {
    std::lock_guard lock(recordMutex());
    WindowRecord* p = findRecord(parent);
    if (!p) return false;
    // Children are pushed in reverse so that they are popped in their own order, each followed by
    // its descendants: children A (with A1) and B are visited as A, A1, B.
    std::vector<HWND> stack(p->children.rbegin(), p->children.rend());
    while (!stack.empty()) {
      HWND h = stack.back();
      stack.pop_back();
      all.push_back(h);
      if (WindowRecord* c = findRecord(h))
        stack.insert(stack.end(), c->children.rbegin(), c->children.rend());
    }
  }
  // A window destroyed by an earlier callback is skipped; only a callback that returns false ends
  // the loop. The result is true either way.
  for (HWND h : all)
    if (IsWindow(h) && !callback(h, lParam)) break;
  return true;
}

int GetDlgCtrlID(HWND hwnd) {
  return withRecord(hwnd, 0, [](WindowRecord& r) { return r.id; });
}

DWORD GetWindowThreadId(HWND hwnd) {
  return withRecord(hwnd, DWORD(0), [](WindowRecord& r) { return r.thread; });
}

// Returns whether the window was visible before, not whether the call succeeded.
bool ShowWindow(HWND hwnd, int command) {
  bool wasVisible = false, changed = false;
  bool ok = withRecord(hwnd, false, [&](WindowRecord& r) {
    wasVisible = (r.style & WS_VISIBLE) != 0;
    bool visible = command != SW_HIDE;
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) r.style |= WS_MINIMIZE;
    if (command == SW_RESTORE || command == SW_SHOWNORMAL) r.style &= ~WS_MINIMIZE;
    if (visible)
      r.style |= WS_VISIBLE;
    else
      r.style &= ~WS_VISIBLE;
    changed = visible != wasVisible;
    return true;
  });
  // Messages follow only a change of visibility: minimizing a visible window sets WS_MINIMIZE but
  // sends no WM_SHOWWINDOW.
  if (ok && changed) {
    SendMessage(hwnd, WM_SHOWWINDOW, command != SW_HIDE, 0);
    if (command != SW_HIDE) InvalidateRect(hwnd, nullptr, true);
  }
  return wasVisible;
}

// A window counts as visible only if it and all its parents have WS_VISIBLE; owners are not
// consulted.
bool IsWindowVisible(HWND hwnd) {
  std::lock_guard lock(recordMutex());
  WindowRecord* r = findRecord(hwnd);
  if (!r) return false;
  for (; r; r = findRecord(r->parent))
    if (!(r->style & WS_VISIBLE)) return false;
  return true;
}

bool IsIconic(HWND hwnd) {
  return withRecord(hwnd, false, [](WindowRecord& r) { return (r.style & WS_MINIMIZE) != 0; });
}

bool EnableWindow(HWND hwnd, bool enable) {
  bool wasDisabled = false, changed = false;
  bool ok = withRecord(hwnd, false, [&](WindowRecord& r) {
    wasDisabled = (r.style & WS_DISABLED) != 0;
    if (enable)
      r.style &= ~WS_DISABLED;
    else
      r.style |= WS_DISABLED;
    // `wasDisabled` has the opposite sense of `enable`, so equal values mean a change: a disabled
    // window (true) being enabled (true) changes.
    changed = wasDisabled == enable;
    return true;
  });
  if (ok && changed) SendMessage(hwnd, WM_ENABLE, enable, 0);
  return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd) {
  return withRecord(hwnd, false, [](WindowRecord& r) { return !(r.style & WS_DISABLED); });
}

// Marks the whole window; the rectangle and the erase flag are ignored. A window is listed once
// however often it is invalidated, and the queue is woken only when it is added.
bool InvalidateRect(HWND hwnd, const RECT*, bool) {
  DWORD thread = GetWindowThreadId(hwnd);
  std::shared_ptr<ThreadQueue> q = thread ? findQueue(thread) : nullptr;
  if (!q) return false;
  try {
    std::lock_guard lock(q->mutex);
    if (std::find(q->needPaint.begin(), q->needPaint.end(), hwnd) == q->needPaint.end()) {
      q->needPaint.push_back(hwnd);
      q->changed.notify_all();
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool GetUpdateRect(HWND hwnd, RECT* rect, bool) {
  DWORD thread = GetWindowThreadId(hwnd);
  std::shared_ptr<ThreadQueue> q = thread ? findQueue(thread) : nullptr;
  bool marked = false;
  if (q) {
    std::lock_guard lock(q->mutex);
    marked = std::find(q->needPaint.begin(), q->needPaint.end(), hwnd) != q->needPaint.end();
  }
  if (rect) {
    *rect = RECT{};
    if (marked) GetClientRect(hwnd, rect);
  }
  return marked;
}

// Paints at once if a repaint is due. The mark is cleared before WM_PAINT is sent, so an
// InvalidateRect() made while painting survives and leads to another paint.
bool UpdateWindow(HWND hwnd) {
  DWORD thread = GetWindowThreadId(hwnd);
  if (!thread) return false;
  if (GetUpdateRect(hwnd, nullptr, false)) {
    markPainted(hwnd, thread);
    SendMessage(hwnd, WM_PAINT, 0, 0);
  }
  return true;
}

int PaintCount(HWND hwnd) {
  return withRecord(hwnd, 0, [](WindowRecord& r) { return r.paintCount; });
}

HWND GetMainWindow() {
  static std::once_flag once;
  static HWND main = nullptr;
  // The first caller's thread becomes the owner. Since exceptions are caught inside, a failure
  // also completes the once flag and later calls keep returning null. The window is created
  // unannounced; announce() has to be called for the presenter to learn of it.
  std::call_once(once, [] {
    try {
      main = createWindow(0, "HostMainWindow", "Ignirex", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0,
                          800, 600, nullptr, 0, nullptr, nullptr, false);
    } catch (...) {
      main = nullptr;
    }
  });
  return main;
}
