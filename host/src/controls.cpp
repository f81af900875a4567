// The host's built-in buttons, labels and progress bars, and the
// registration of every built-in window class.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "host/dialog.h"
#include "host/gdi.h"
#include "host/input.h"
#include "window_record.h"

namespace hostui {
namespace {

// The button types are values in the low bits, not flags: BS_AUTOCHECKBOX is 3 and
// BS_AUTORADIOBUTTON is 9, so the masked style must be compared whole, not bit by bit.
DWORD kindOf(DWORD style) { return style & BS_TYPEMASK; }
bool isAutoCheck(DWORD style) { return kindOf(style) == BS_AUTOCHECKBOX; }
bool isAutoRadio(DWORD style) { return kindOf(style) == BS_AUTORADIOBUTTON; }

bool inside(HWND hwnd, LPARAM lParam) {
  RECT r{};
  GetClientRect(hwnd, &r);
  // Captured moves can lie left of or above the window, so each half is sign-extended: 0xFFFB
  // reads as -5.
  int x = int16_t(LOWORD(uintptr_t(lParam))), y = int16_t(HIWORD(uintptr_t(lParam)));
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void setPushed(HWND hwnd, bool pushed) {
  bool changed = withState(hwnd, false, [pushed](ControlState& s) {
    bool c = s.pushed != pushed;
    s.pushed = pushed;
    return c;
  });
  // Repaints only on a real change, because captured mouse moves and repeated key presses call
  // this again and again.
  if (changed) InvalidateRect(hwnd, nullptr, false);
}

// A click of an enabled button: an automatic check box toggles, an
// automatic radio button is checked and its radio siblings cleared, then
// the parent hears of it.
void click(HWND button) {
  if (!IsWindowEnabled(button)) return;
  {
    // The lock covers only the state change. Its scope ends before the repaint and the message, so
    // the parent's handler does not run while this function holds the record mutex.
    std::lock_guard lock(recordMutex());
    WindowRecord* r = findRecord(button);
    if (!r || kindOf(r->style) == BS_GROUPBOX) return;
    ControlState& s = r->state;
    if (isAutoCheck(r->style)) s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    if (isAutoRadio(r->style)) {
      // The automatic radio buttons under the parent form one group, this one included, so its own
      // check has to be set after the loop.
      if (WindowRecord* p = findRecord(r->parent))
        for (HWND sibling : p->children)
          if (WindowRecord* o = findRecord(sibling);
              o && o->className == BUTTON_CLASS && isAutoRadio(o->style))
            o->state.check = BST_UNCHECKED;
      s.check = BST_CHECKED;
    }
  }
  InvalidateRect(button, nullptr, false);
  notifyParent(button, BN_CLICKED);
}

// A press takes the capture and sets pushed, captured moves keep pushed in step with the pointer,
// and a release clicks only over the button. Space works through the pushed flag alone, without
// capture.
LRESULT buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      paintControl(hwnd);
      return 0;
    case BM_CLICK:
      click(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A disabled button gets no mouse input from the router; a message
      // sent to it directly is ignored as well.
      if (!IsWindowEnabled(hwnd)) return 0;
      SetFocus(hwnd);
      SetCapture(hwnd);
      setPushed(hwnd, true);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == hwnd) setPushed(hwnd, inside(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != hwnd) return 0;
      // Must be read before ReleaseCapture, since the WM_CAPTURECHANGED case clears the flag.
      bool pushed = withState(hwnd, false, [](ControlState& s) { return s.pushed; });
      bool over = inside(hwnd, lParam);
      ReleaseCapture();
      setPushed(hwnd, false);
      if (pushed && over) click(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED:
      setPushed(hwnd, false);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && IsWindowEnabled(hwnd)) setPushed(hwnd, true);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && withState(hwnd, false, [](ControlState& s) { return s.pushed; })) {
        setPushed(hwnd, false);
        click(hwnd);
      }
      return 0;
    case BM_GETCHECK:
      return LRESULT(withState(hwnd, WPARAM(0), [](ControlState& s) { return s.check; }));
    case BM_GETSTATE:
      return LRESULT(withState(hwnd, WPARAM(0), [](ControlState& s) {
        return s.check | (s.pushed ? BST_PUSHED : 0);
      }));
    // Stores the value as given; unlike a click it neither clears radio siblings nor tells the
    // parent.
    case BM_SETCHECK:
      withState(hwnd, 0, [wParam](ControlState& s) {
        s.check = wParam;
        return 0;
      });
      InvalidateRect(hwnd, nullptr, true);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, false);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT progressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) return paintProc(hwnd, msg, wParam, lParam);
  if (msg < PBM_SETRANGE || msg > PBM_GETPOS) return DefWindowProc(hwnd, msg, wParam, lParam);
  int position = 0, low = 0, high = 0;
  bool moved = false;
  // Setters answer with the old position or old range; getters return early and leave moved false,
  // so they cause no notice or repaint.
  LRESULT answer = withState(hwnd, LRESULT(0), [&](ControlState& s) -> LRESULT {
    LRESULT old = s.position;
    // 64 bits keep the PBM_DELTAPOS sum from overflowing before the clamp.
    int64_t next = s.position;
    switch (msg) {
      case PBM_SETRANGE:
        old = MAKELPARAM(unsigned(s.rangeLow), unsigned(s.rangeHigh));
        s.rangeLow = int(int16_t(LOWORD(uintptr_t(lParam))));
        s.rangeHigh = int(int16_t(HIWORD(uintptr_t(lParam))));
        break;
      case PBM_SETRANGE32:
        old = MAKELPARAM(unsigned(s.rangeLow), unsigned(s.rangeHigh));
        s.rangeLow = int(wParam);
        s.rangeHigh = int(lParam);
        break;
      case PBM_SETPOS:
        next = int(wParam);
        break;
      case PBM_DELTAPOS:
        next += int(wParam);
        break;
      case PBM_GETRANGE:
        return wParam ? s.rangeLow : s.rangeHigh;
      case PBM_GETPOS:
        return s.position;
      default:
        return 0;
    }
    // The range may be given in reverse, but clamp needs its bounds in order. At 90 in 0 to 100, a
    // delta of 20 gives 110, stored as 100, and the answer is 90.
    int lo = std::min(s.rangeLow, s.rangeHigh), hi = std::max(s.rangeLow, s.rangeHigh);
    int before = s.position;
    s.position = int(std::clamp<int64_t>(next, lo, hi));
    // A new range counts as a move even when the position stays, because the notice carries the
    // limits too.
    moved = msg == PBM_SETRANGE || msg == PBM_SETRANGE32 || s.position != before;
    position = s.position;
    low = s.rangeLow;
    high = s.rangeHigh;
    return old;
  });
  if (moved) {
    notifyProgress(hwnd, position, low, high);
    InvalidateRect(hwnd, nullptr, true);
  }
  return answer;
}

void registerClass(const char* name, WNDPROC proc, HBRUSH background = nullptr) {
  WNDCLASS wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  // With CS_DBLCLKS a quick second press arrives as WM_LBUTTONDBLCLK, which buttonProc treats as
  // another press.
  wc.style = CS_DBLCLKS;
  wc.hbrBackground = background;
  wc.hCursor = LoadCursor(nullptr, std::string(name) == EDIT_CLASS ? IDC_IBEAM : IDC_ARROW);
  RegisterClass(&wc);
}

}  // namespace

LRESULT paintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wParam, lParam);
  paintControl(hwnd);
  return 0;
}

void notifyParent(HWND control, unsigned code) {
  HWND parent = GetParent(control);
  // GetParent can also name the owner of a top-level window; IsChild lets through real children
  // only.
  if (!parent || !IsChild(parent, control)) return;
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(unsigned(GetDlgCtrlID(control)), code), LPARAM(control));
}

void registerBuiltinClasses() {
  // Later calls do nothing, and a thread that calls during the first registration waits until it
  // is finished.
  static std::once_flag once;
  std::call_once(once, [] {
    registerClass(BUTTON_CLASS, buttonProc);
    registerClass(STATIC_CLASS, paintProc);
    registerClass(EDIT_CLASS, editProc);
    registerClass(PROGRESS_CLASS, progressProc);
    registerClass(LISTBOX_CLASS, listBoxProc);
    registerClass(COMBOBOX_CLASS, comboBoxProc);
    registerClass(DIALOG_CLASS, dialogWindowProc, GetSysColorBrush(COLOR_BTNFACE));
    registerClass("HostMainWindow", DefWindowProc, GetSysColorBrush(COLOR_BTNFACE));
    registerCustomControlClasses();
  });
}

}  // namespace hostui
