// List and combo boxes under the mouse and the keys: clicks select items
// (with Ctrl and Shift in lists of several selections), the wheel and the
// arrows scroll and move, a drop-down combo box opens and closes its list.
#include <algorithm>

#include "control_metrics.h"
#include "host/dialog.h"
#include "host/input.h"
#include "window_record.h"

namespace hostui {
namespace {

// The coordinates are signed 16-bit values: 0xFFFF must become -1, not 65535, for a point left of
// or above the client area.
int pointX(LPARAM lParam) { return int16_t(LOWORD(uintptr_t(lParam))); }
int pointY(LPARAM lParam) { return int16_t(HIWORD(uintptr_t(lParam))); }

bool severalSelections(DWORD style) { return style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }

// Counts whole rows only, leaving a margin of kListTop below them. The answer is at least 1 even
// in a tiny control, so paging by it always asks for some movement.
int visibleRows(const WindowRecord& r, int listTop) {
  Frame f = frameOf(r.style);
  int h = r.height - f.top - f.bottom - listTop - kListTop;
  return std::max(1, h / kItemHeight);
}

// Keeps item `i` in view.
void reveal(WindowRecord& r, int i, int listTop) {
  ControlState& s = r.state;
  // Scrolls no further than needed: with four rows and topIndex 0, item 5 gives topIndex 2, which
  // shows items 2 to 5, while an item above the view becomes the top row.
  int rows = visibleRows(r, listTop);
  if (i < s.topIndex) s.topIndex = i;
  if (i >= s.topIndex + rows) s.topIndex = i - rows + 1;
  s.topIndex = std::clamp(s.topIndex, 0, std::max(0, int(s.items.size()) - 1));
}

// Selects item `i` as a click with these key flags does; true when the
// selection changed.
bool selectByClick(WindowRecord& r, int i, WPARAM keys) {
  // `i` must be a valid index, since it is used on `selected` unchecked. The old flags and current
  // item are kept to tell afterwards whether anything changed.
  ControlState& s = r.state;
  std::vector<char> before = s.selected;
  int current = s.current;
  if (r.style & LBS_EXTENDEDSEL) {
    bool ctrl = keys & MK_CONTROL, shift = keys & MK_SHIFT;
    // The anchor stays put during Shift clicks, so each one spans from the same item: with anchor
    // 2, a click on 5 selects 2 to 5, and a following one on 0 selects 0 to 2. Holding Ctrl as
    // well keeps the items selected outside the range.
    if (shift && s.anchor >= 0) {
      if (!ctrl) std::fill(s.selected.begin(), s.selected.end(), 0);
      for (int k = std::min(s.anchor, i); k <= std::max(s.anchor, i); ++k) s.selected[size_t(k)] = 1;
    } else if (ctrl) {
      s.selected[size_t(i)] = !s.selected[size_t(i)];
      s.anchor = i;
    } else {
      std::fill(s.selected.begin(), s.selected.end(), 0);
      s.selected[size_t(i)] = 1;
      s.anchor = i;
    }
  } else if (r.style & LBS_MULTIPLESEL) {
    s.selected[size_t(i)] = !s.selected[size_t(i)];
    s.anchor = i;
  }
  // In a list of one selection this is the only change, and the flags are left as they were.
  s.current = i;
  return s.selected != before || s.current != current;
}

// Without LBS_NOTIFY the parent hears nothing. The style is read in the callback and the parent is
// told after it has returned.
void notifyList(HWND hwnd, unsigned code) {
  bool notify = withRecord(hwnd, false, [](WindowRecord& r) { return (r.style & LBS_NOTIFY) != 0; });
  if (notify) notifyParent(hwnd, code);
}

// The item under a point of the list part, -1 for none.
int itemAt(const WindowRecord& r, int y, int listTop) {
  // This test has to come before the division, which rounds toward zero: a point one pixel above
  // the list would otherwise count as the top row.
  if (y < listTop) return -1;
  int i = r.state.topIndex + (y - listTop) / kItemHeight;
  return i < int(r.state.items.size()) ? i : -1;
}

// Positive `rows` moves toward the end. The limit is the last item, not the last full page, so
// that item can become the top row.
void scroll(HWND hwnd, int rows) {
  withState(hwnd, 0, [rows](ControlState& s) {
    int last = std::max(0, int(s.items.size()) - 1);
    s.topIndex = std::clamp(s.topIndex + rows, 0, last);
    return 0;
  });
  InvalidateRect(hwnd, nullptr, false);
}

// The low two bits hold one value, not two flags: CBS_DROPDOWNLIST is 3 and contains the bits of
// CBS_DROPDOWN, so they are compared as a whole.
bool comboHasField(DWORD style) { return (style & 0x3) != CBS_DROPDOWNLIST; }
bool comboDrops(DWORD style) { return (style & 0x3) == CBS_DROPDOWN || (style & 0x3) == CBS_DROPDOWNLIST; }

// Does nothing for a combo box that does not drop or is already in the wanted state, so callers
// can close it without checking first. Opening and closing are a change of the window's height;
// position and width stay.
void showDropped(HWND hwnd, bool drop) {
  int height = 0;
  bool change = withRecord(hwnd, false, [&](WindowRecord& r) {
    if (!comboDrops(r.style) || r.state.dropped == drop) return false;
    r.state.dropped = drop;
    Frame f = frameOf(r.style);
    height = drop ? r.state.droppedHeight : kComboFieldHeight + f.top + f.bottom;
    return true;
  });
  if (!change) return;
  RECT w{};
  GetWindowRect(hwnd, &w);
  SetWindowPos(hwnd, nullptr, 0, 0, w.right - w.left, height, SWP_NOMOVE | SWP_NOZORDER);
}

// Makes item `i` the combo box's current one, as the user does.
void chooseComboItem(HWND hwnd, int i) {
  std::string text;
  bool valid = false;
  // `valid` and `changed` are separate because choosing the current item again still rewrites the
  // field, where the user may have typed something else, but sends no CBN_SELCHANGE.
  bool changed = withRecord(hwnd, false, [&](WindowRecord& r) {
    if (i < 0 || i >= int(r.state.items.size())) return false;
    valid = true;
    bool c = r.state.current != i;
    r.state.current = i;
    text = r.state.items[size_t(i)];
    reveal(r, i, kComboFieldHeight + kListTop);
    return c;
  });
  if (!valid) return;
  // The field is set before the parent is notified, so a handler that reads the window text gets
  // the new item.
  SetWindowText(hwnd, text.c_str());
  if (changed) notifyParent(hwnd, CBN_SELCHANGE);
}

}  // namespace

LRESULT listBoxInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      paintControl(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!IsWindowEnabled(hwnd)) return 0;
      SetFocus(hwnd);
      int x = pointX(lParam), y = pointY(lParam);
      int page = 0, item = -1;
      bool changed = withRecord(hwnd, false, [&](WindowRecord& r) {
        Frame f = frameOf(r.style);
        // A click on the scroll bar strip pages up in its upper half and down in its lower half,
        // and returns before itemAt so that it selects nothing.
        if ((r.style & WS_VSCROLL) && x >= r.width - f.left - f.right - kScrollBarWidth) {
          int rows = visibleRows(r, kListTop);
          page = y < (r.height - f.top - f.bottom) / 2 ? -rows : rows;
          return false;
        }
        item = itemAt(r, y, kListTop);
        return item >= 0 && selectByClick(r, item, wParam);
      });
      if (page) {
        scroll(hwnd, page);
        return 0;
      }
      if (item < 0) return 0;
      InvalidateRect(hwnd, nullptr, false);
      if (changed) notifyList(hwnd, LBN_SELCHANGE);
      // The second press of a double click runs through the selection above as well, so LBN_DBLCLK
      // follows any LBN_SELCHANGE it causes.
      if (msg == WM_LBUTTONDBLCLK) notifyList(hwnd, LBN_DBLCLK);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One wheel notch is 120, positive when turned away from the user, so it gives -3 rows,
      // toward the start.
      scroll(hwnd, -int(int16_t(HIWORD(wParam))) / 120 * 3);
      return 0;
    case WM_KEYDOWN: {
      bool changed = withRecord(hwnd, false, [&](WindowRecord& r) {
        int n = int(r.state.items.size());
        if (n == 0) return false;
        // With nothing current `at` starts at -1, and both Up and Down then land on item 0.
        int at = r.state.current;
        switch (wParam) {
          case VK_UP: at = std::max(0, at - 1); break;
          case VK_DOWN: at = std::min(n - 1, at + 1); break;
          case VK_HOME: at = 0; break;
          case VK_END: at = n - 1; break;
          default: return false;
        }
        WPARAM keys = GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0;
        // A multiple-selection list only moves its current item here, since selectByClick would
        // toggle every item the arrows pass. In an extended one, Shift with an arrow extends the
        // range from the anchor.
        bool c = severalSelections(r.style) && !(r.style & LBS_EXTENDEDSEL)
                     ? (r.state.current != at && (r.state.current = at, true))
                     : selectByClick(r, at, keys);
        reveal(r, at, kListTop);
        return c;
      });
      if (changed) {
        InvalidateRect(hwnd, nullptr, false);
        notifyList(hwnd, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, false);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT comboBoxInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      paintControl(hwnd);
      return 0;
    case WM_CREATE: {
      // A drop-down combo box shows its field; the template's height is its
      // height while the list is down.
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      withRecord(hwnd, 0, [cs](WindowRecord& r) {
        // The full height must be saved before the next lines cut r.height down to the field, as
        // it is what showDropped restores on opening.
        r.state.droppedHeight = cs ? cs->cy : r.height;
        Frame f = frameOf(r.style);
        if (comboDrops(r.style)) r.height = std::min(r.height, kComboFieldHeight + f.top + f.bottom);
        return 0;
      });
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!IsWindowEnabled(hwnd)) return 0;
      SetFocus(hwnd);
      int y = pointY(lParam);
      DWORD style = DWORD(GetWindowLongPtr(hwnd, GWL_STYLE));
      if (y < kComboFieldHeight) {
        // A drop-down list drops from anywhere in its field, a drop-down
        // combo box from its arrow (its field takes typing).
        RECT client{};
        GetClientRect(hwnd, &client);
        bool onArrow = pointX(lParam) >= client.right - kComboArrowWidth;
        // Without a field to type in, the whole top part toggles the list; with one, only the
        // arrow does.
        if (comboDrops(style) && (onArrow || !comboHasField(style)))
          showDropped(hwnd, !withState(hwnd, false, [](ControlState& s) { return s.dropped; }));
        return 0;
      }
      // The offset must match the one chooseComboItem passes to reveal, or clicks and scrolling
      // would disagree about where the rows start.
      int item = withRecord(hwnd, -1, [y](WindowRecord& r) { return itemAt(r, y, kComboFieldHeight + kListTop); });
      if (item < 0) return 0;
      chooseComboItem(hwnd, item);
      showDropped(hwnd, false);
      return 0;
    }
    case CB_SETTOPINDEX:
      return withState(hwnd, LRESULT(CB_ERR), [wParam](ControlState& s) -> LRESULT {
        if (wParam >= s.items.size()) return CB_ERR;
        s.topIndex = int(wParam);
        return 0;
      });
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN: {
      if (msg == WM_KEYDOWN && wParam == 'A' && GetKeyState(VK_CONTROL) < 0) {
        int n = GetWindowTextLength(hwnd);
        withState(hwnd, 0, [n](ControlState& s) {
          s.selectionStart = 0, s.selectionEnd = n;
          return 0;
        });
        return 0;
      }
      // The wheel moves by one item per message, whatever its delta. Return and Escape leave the
      // step at 0, so they close the list and keep the current item.
      int step = msg == WM_MOUSEWHEEL ? (int16_t(HIWORD(wParam)) > 0 ? -1 : 1)
                 : wParam == VK_UP    ? -1
                 : wParam == VK_DOWN  ? 1
                                      : 0;
      if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) showDropped(hwnd, false);
      if (!step) return 0;
      int at = withState(hwnd, -1, [step](ControlState& s) {
        int n = int(s.items.size());
        // With nothing current, a step either way gives item 0. At either end the item stays the
        // same, and chooseComboItem then sends no notification.
        return n ? std::clamp(s.current + step, 0, n - 1) : -1;
      });
      if (at >= 0) chooseComboItem(hwnd, at);
      return 0;
    }
    case WM_CHAR: {
      DWORD style = DWORD(GetWindowLongPtr(hwnd, GWL_STYLE));
      if (!comboHasField(style)) return 0;
      // The extra character is room for the terminator; the resize below drops it again, so "abc"
      // is read into four characters and kept as three.
      std::string text(size_t(GetWindowTextLength(hwnd)) + 1, '\0');
      text.resize(size_t(GetWindowText(hwnd, text.data(), int(text.size()))));
      // A selected field (Ctrl+A) is replaced by what is typed.
      bool replace = withState(hwnd, false, [](ControlState& s) {
        bool all = s.selectionEnd > s.selectionStart;
        s.selectionStart = s.selectionEnd = 0;
        return all;
      });
      if (replace) text.clear();
      if (wParam == VK_BACK) {
        if (text.empty()) return 0;
        text.pop_back();
      } else if (wParam >= 0x20 && wParam <= 0x7E) {
        // Printable ASCII goes at the end of the text, as no caret position is used. The current
        // item does not change, so the arrows still step from it.
        text += char(wParam);
      } else {
        return 0;
      }
      SetWindowText(hwnd, text.c_str());
      notifyParent(hwnd, CBN_EDITCHANGE);
      return 0;
    }
    case WM_KILLFOCUS:
      showDropped(hwnd, false);
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    case WM_SETFOCUS:
      InvalidateRect(hwnd, nullptr, false);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace hostui
