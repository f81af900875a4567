// The edit field: one line of text with a caret and a selection, edited by
// typed characters and the editing keys.
#include <algorithm>
#include <cctype>

#include "control_metrics.h"
#include "host/dialog.h"
#include "host/input.h"
#include "window_record.h"

namespace hostui {
namespace {

// A copy of the control's state, so the handlers can work out an edit without holding the record.
// Changes to it have no effect until they are stored.
struct Edit {
  std::string text;
  int caret = 0, start = 0, end = 0;  // selection [start, end)
  DWORD style = 0;
};

// The stored positions are clamped to the current text, which may have become shorter: a caret of
// 9 over "abc" reads as 3.
Edit readEdit(HWND hwnd) {
  return withRecord(hwnd, Edit{}, [](WindowRecord& r) {
    const ControlState& s = r.state;
    int n = int(r.text.size());
    return Edit{r.text, std::clamp(s.caret, 0, n), std::clamp(s.selectionStart, 0, n),
                std::clamp(s.selectionEnd, 0, n), r.style};
  });
}

// Stores the positions as given, without clamping, and repaints only if one of them changed.
void writeSelection(HWND hwnd, int caret, int start, int end) {
  bool changed = withState(hwnd, false, [&](ControlState& s) {
    bool c = s.caret != caret || s.selectionStart != start || s.selectionEnd != end;
    s.caret = caret, s.selectionStart = start, s.selectionEnd = end;
    return c;
  });
  if (changed) InvalidateRect(hwnd, nullptr, false);
}

// Replaces the selection with `insert`; the parent hears of the change.
void replaceSelection(HWND hwnd, Edit e, const std::string& insert) {
  // With "abcd", the selection [1, 3) and "X" inserted, the text becomes "aXd" and the caret lands
  // at 2. An empty selection makes this a plain insertion, an empty `insert` a deletion.
  std::string text = e.text.substr(0, size_t(e.start)) + insert + e.text.substr(size_t(e.end));
  int caret = e.start + int(insert.size());
  storeText(hwnd, text);
  writeSelection(hwnd, caret, caret, caret);
  // A custom edit reports its text on Enter instead.
  bool custom = withRecord(hwnd, false, [](WindowRecord& r) {
    r.state.modified = true;
    return r.className == CUSTEDIT_CLASS;
  });
  if (!custom) notifyParent(hwnd, EN_CHANGE);
}

void typeChar(HWND hwnd, unsigned ch) {
  Edit e = readEdit(hwnd);
  if (e.style & ES_READONLY) return;
  if (ch == VK_BACK) {
    // Without a selection, Backspace selects the character before the caret and then deletes it
    // like any other selection.
    if (e.start == e.end) {
      if (e.caret == 0) return;
      e.start = e.caret - 1, e.end = e.caret;
    }
    replaceSelection(hwnd, e, "");
    return;
  }
  // Only printable ASCII is inserted; control characters such as Tab and Enter are dropped here.
  if (ch < 0x20 || ch > 0x7E) return;
  if ((e.style & ES_NUMBER) && !std::isdigit(int(ch))) {
    MessageBeep(0);
    return;
  }
  replaceSelection(hwnd, e, std::string(1, char(ch)));
}

void keyDown(HWND hwnd, UINT vk) {
  Edit e = readEdit(hwnd);
  int n = int(e.text.size());
  bool shift = GetKeyState(VK_SHIFT) < 0;
  int to = e.caret;
  switch (vk) {
    // Without Shift, an arrow key collapses a selection to its edge instead of moving on: from [2,
    // 5), Left goes to 2 and Right to 5.
    case VK_LEFT: to = e.start != e.end && !shift ? e.start : std::max(0, e.caret - 1); break;
    case VK_RIGHT: to = e.start != e.end && !shift ? e.end : std::min(n, e.caret + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n; break;
    case 'A':
      if (GetKeyState(VK_CONTROL) >= 0) return;
      writeSelection(hwnd, n, 0, n);  // Ctrl+A selects everything
      return;
    case VK_DELETE:
      if (e.style & ES_READONLY) return;
      if (e.start == e.end) {
        if (e.caret >= n) return;
        e.start = e.caret, e.end = e.caret + 1;
      }
      replaceSelection(hwnd, e, "");
      return;
    default:
      return;
  }
  // Shift extends the selection from its far end (the anchor).
  int anchor = e.caret == e.start ? e.end : e.start;
  // With [2, 5) and the caret at 5 the anchor is 2, so Shift+Left selects [2, 4). With the caret
  // at 2 the anchor is 5, and Shift+Right gives [3, 5).
  if (shift)
    writeSelection(hwnd, to, std::min(anchor, to), std::max(anchor, to));
  else
    writeSelection(hwnd, to, to, to);
}

bool isCustom(HWND hwnd) {
  return withRecord(hwnd, false, [](WindowRecord& r) { return r.className == CUSTEDIT_CLASS; });
}

// Adding half a character width rounds to the nearest gap between characters, so a click on the
// right half of a character puts the caret after it. The 16-bit cast keeps a negative x negative,
// and the clamp then gives 0.
int charAt(HWND hwnd, LPARAM lParam) {
  int x = int16_t(LOWORD(uintptr_t(lParam)));
  int n = GetWindowTextLength(hwnd);
  return std::clamp((x - kTextInset + kCharWidth / 2) / kCharWidth, 0, n);
}

}  // namespace

LRESULT editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      paintControl(hwnd);
      return 0;
    case WM_SETTEXT: {
      LRESULT done = DefWindowProc(hwnd, msg, wParam, lParam);
      // Measured after DefWindowProc has handled the new text, so the caret goes to its end.
      int n = GetWindowTextLength(hwnd);
      writeSelection(hwnd, n, n, n);
      return done;
    }
    case WM_CHAR:
      typeChar(hwnd, unsigned(wParam));
      return 0;
    case WM_KEYDOWN:
      keyDown(hwnd, UINT(wParam));
      return 0;
    case EM_SETSEL: {
      int n = GetWindowTextLength(hwnd);
      // A negative position means the end of the text, so (0, -1) selects everything. The second
      // position becomes the caret: (4, 1) in a text of five selects [1, 4) with the caret at 1.
      int a = intptr_t(wParam) < 0 ? n : std::clamp(int(intptr_t(wParam)), 0, n);
      int b = lParam < 0 ? n : std::clamp(int(lParam), 0, n);
      writeSelection(hwnd, b, std::min(a, b), std::max(a, b));
      return 0;
    }
    case EM_GETSEL: {
      Edit e = readEdit(hwnd);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(e.start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(e.end);
      // The packed result has 16 bits for each position; the pointers receive the full values.
      return MAKELPARAM(unsigned(e.start), unsigned(e.end));
    }
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(hwnd)) return 0;
      SetFocus(hwnd);
      int at = charAt(hwnd, lParam);
      writeSelection(hwnd, at, at, at);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      int n = GetWindowTextLength(hwnd);
      writeSelection(hwnd, n, 0, n);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, false);
      // A custom edit tells its dialog only of Enter.
      if (!isCustom(hwnd)) notifyParent(hwnd, msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace hostui
