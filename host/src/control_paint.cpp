// How the host's own controls look: a plain flat style in the system
// colours and the built-in font.
#include <algorithm>
#include <string>

#include "canvas.h"
#include "control_metrics.h"
#include "gdi_objects.h"
#include "host/custctrl.h"
#include "host/dialog.h"
#include "host/input.h"
#include "window_record.h"

namespace hostui {
namespace {

// What a control's look depends on, copied under the record lock.
struct Look {
  std::string className, text;
  DWORD style = 0;
  ControlState state;
  bool enabled = true, focused = false;
  int width = 0, height = 0;
};

COLORREF face() { return GetSysColor(COLOR_BTNFACE); }
COLORREF shadow() { return GetSysColor(COLOR_BTNSHADOW); }
COLORREF ink(const Look& l) { return l.enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT); }

// Text without its '&' prefixes, and where the underlined character is.
std::string stripPrefix(const std::string& s, int* underline) {
  std::string out;
  *underline = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // "Save && E&xit" becomes "Save & Exit" with the underline at index 8. A lone '&' at the very
    // end is kept as text, and of several prefixes the last one sets the underline.
    if (c == '&' && i + 1 < s.size()) {
      c = s[++i];
      if (c != '&') *underline = int(out.size());
    }
    out += c;
  }
  return out;
}

// A label in `box`: align 0 left, 1 centre, 2 right; vertically centred
// unless `top`.
void label(Painter& p, const std::string& text, RECT box, int align, bool top, COLORREF c,
           bool prefix = true) {
  int underline = -1;
  std::string shown = prefix ? stripPrefix(text, &underline) : text;
  int w = textWidth(int(shown.size()));
  // A 24 pixel text centred in a 60 pixel box starts 18 pixels in. Text wider than the box starts
  // left of it when centred or right-aligned.
  int x = align == 1 ? box.left + (box.right - box.left - w) / 2 : align == 2 ? box.right - w : box.left;
  int y = top ? box.top : box.top + (box.bottom - box.top - kCharHeight) / 2;
  p.text(x, y, shown.data(), int(shown.size()), c, nullptr);
  // Five pixels cover the glyph without the gap after it, and y + 8 is the last row of the 9 row
  // cell.
  if (underline >= 0) p.hline(x + underline * kCharWidth, x + underline * kCharWidth + 5, y + 8, c);
}

void sunken(Painter& p, RECT r) {
  p.hline(r.left, r.right, r.top, shadow());
  p.vline(r.left, r.top, r.bottom, shadow());
  // Drawn after the shadow, so the highlight takes the bottom left and top right corners that the
  // edges share.
  p.hline(r.left, r.right, r.bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  p.vline(r.right - 1, r.top, r.bottom, GetSysColor(COLOR_BTNHIGHLIGHT));
}

void pushButton(Painter& p, const Look& l, RECT r, bool down, COLORREF downFace) {
  p.fill(r, down ? downFace : face());
  // Custom buttons are drawn here too, so the class is checked before the style bits may mark a
  // default button.
  bool isDefault = (l.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && l.className == BUTTON_CLASS;
  p.frame(r, isDefault ? GetSysColor(COLOR_WINDOWFRAME) : shadow());
  if (isDefault) p.frame(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, shadow());
  RECT inside = r;
  // Moving the label box one pixel right and down makes the button look pressed.
  if (down) inside.left += 1, inside.top += 1, inside.right += 1, inside.bottom += 1;
  label(p, l.text, inside, 1, false, ink(l));
}

// Each column is two pixels high: columns 2 to 4 step down from rows 5-6 to 7-8, then columns 5 to
// 8 climb from rows 6-7 to 3-4.
void checkMark(Painter& p, int x, int y, COLORREF c) {
  // A tick in an 11 × 11 box whose top left is (x, y).
  for (int i = 0; i < 3; ++i) p.fill(RECT{x + 2 + i, y + 5 + i, x + 3 + i, y + 7 + i}, c);
  for (int i = 0; i < 4; ++i) p.fill(RECT{x + 5 + i, y + 6 - i * 1, x + 6 + i, y + 8 - i}, c);
}

void button(Painter& p, const Look& l, RECT r) {
  DWORD kind = l.style & BS_TYPEMASK;
  if (kind == BS_GROUPBOX) {
    // A frame below the middle of the title; the inside stays as it is.
    int mid = kCharHeight / 2;
    p.frame(RECT{r.left, r.top + mid, r.right, r.bottom}, shadow());
    int underline = -1;
    std::string shown = stripPrefix(l.text, &underline);
    if (!shown.empty()) {
      int w = textWidth(int(shown.size())) + 4;
      // Wipes the frame line behind the title, with two pixels to spare on each side: the gap
      // starts at 6, the text at 8. It must come after the frame and before the label.
      p.fill(RECT{r.left + 6, r.top, r.left + 6 + w, r.top + kCharHeight}, face());
      label(p, l.text, RECT{r.left + 8, r.top, r.right, r.top + kCharHeight}, 0, true, ink(l));
    }
    return;
  }
  bool check = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX;
  bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
  if (!check && !radio) {
    pushButton(p, l, r, l.state.pushed, shadow());
    return;
  }
  p.fill(r, face());
  int y = r.top + (r.bottom - r.top - 11) / 2;
  RECT box{r.left, y, r.left + 11, y + 11};
  p.fill(box, l.enabled ? GetSysColor(COLOR_WINDOW) : face());
  p.frame(box, l.state.pushed ? GetSysColor(COLOR_WINDOWFRAME) : shadow());
  if (radio) {
    // Corners cut off: a round-ish button.
    for (RECT c : {RECT{box.left, box.top, box.left + 1, box.top + 1}, RECT{box.right - 1, box.top, box.right, box.top + 1},
                   RECT{box.left, box.bottom - 1, box.left + 1, box.bottom},
                   RECT{box.right - 1, box.bottom - 1, box.right, box.bottom}})
      p.fill(c, face());
    // A 5 × 5 block leaves 3 pixels on each side of the 11 pixel box.
    if (l.state.check) p.fill(RECT{box.left + 3, box.top + 3, box.left + 8, box.top + 8}, ink(l));
  } else if (l.state.check) {
    checkMark(p, box.left, box.top, ink(l));
  }
  label(p, l.text, RECT{r.left + 15, r.top, r.right, r.bottom}, 0, false, ink(l));
}

// An item line with tab stops given in dialog units (default every 32).
void itemText(Painter& p, const std::string& s, int x, int y, const std::vector<int>& stops, COLORREF c) {
  int cx = x;
  size_t stop = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\t') {
      int col = cx - x;
      int next = 0;
      while (stop < stops.size() && stops[stop] * 6 / 4 <= col) ++stop;
      // Four dialog units make one 6 pixel character, so a stop at 40 lies at pixel 60. Past the
      // last given stop the default of 48 pixels applies: column 50 goes on to 96. A tab exactly
      // on a stop moves to the next one. The search never goes back, so stops are expected in
      // ascending order.
      next = stop < stops.size() ? stops[stop] * 6 / 4 : (col / 48 + 1) * 48;
      cx = x + next;
      continue;
    }
    p.text(cx, y, &s[i], 1, c, nullptr);
    cx += kCharWidth;
  }
}

void itemList(Painter& p, const Look& l, RECT area, bool several) {
  const ControlState& s = l.state;
  RECT items = area;
  if (l.style & WS_VSCROLL) items.right -= kScrollBarWidth;
  // Only whole rows are drawn, but at least one: an area 50 pixels high shows 4 items.
  int rows = std::max(1, (area.bottom - area.top) / kItemHeight);
  for (int k = 0; k < rows; ++k) {
    int i = s.topIndex + k;
    if (i < 0 || i >= int(s.items.size())) break;
    int y = area.top + k * kItemHeight;
    // With multiple selection each item has its own flag, so `selected` must be as long as
    // `items`; otherwise the current item is the selected one.
    bool selected = several ? s.selected[size_t(i)] != 0 : i == s.current;
    RECT line{items.left, y, items.right, y + kItemHeight};
    if (selected) p.fill(line, GetSysColor(COLOR_HIGHLIGHT));
    itemText(p, s.items[size_t(i)], items.left + 2, y + (kItemHeight - kCharHeight) / 2 + 1, s.tabStops,
             selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink(l));
    // With multiple selection the current item need not be a selected one, so a frame shows where
    // the focus is.
    if (l.focused && i == s.current && several) p.frame(line, GetSysColor(COLOR_WINDOWFRAME));
  }
  if (l.style & WS_VSCROLL) {
    RECT bar{items.right, area.top, area.right, area.bottom};
    p.fill(bar, face());
    int n = int(s.items.size());
    if (n > rows) {
      int h = bar.bottom - bar.top;
      // The thumb covers the visible share of the items: in a bar 100 high, 20 items with 8 rows
      // from index 5 give 25 to 65. The fill below keeps it at least 4 pixels high for long lists.
      int top = bar.top + h * s.topIndex / n, bottom = bar.top + h * std::min(n, s.topIndex + rows) / n;
      p.fill(RECT{bar.left + 2, top, bar.right - 2, std::max(top + 4, bottom)}, shadow());
    }
  }
}

void arrow(Painter& p, RECT r, bool up, COLORREF c) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // Three rows of 1, 3 and 5 pixels, widening downwards for an up arrow and upwards for a down
  // arrow.
  for (int i = 0; i < 3; ++i) {
    int y = up ? cy - 1 + i : cy + 1 - i;
    p.hline(cx - i, cx + i + 1, y, c);
  }
}

void field(Painter& p, const Look& l, RECT r, const std::string& text, bool showCaret) {
  bool editable = l.enabled && !(l.style & ES_READONLY);
  p.fill(r, editable ? GetSysColor(COLOR_WINDOW) : face());
  p.frame(r, shadow());
  int y = r.top + (r.bottom - r.top - kCharHeight) / 2;
  int x = r.left + kTextInset;
  const ControlState& s = l.state;
  int n = int(text.size());
  // The stored selection may reach past the text, so both ends are clamped before they become
  // pixels or are compared with indices.
  int a = std::clamp(s.selectionStart, 0, n), b = std::clamp(s.selectionEnd, 0, n);
  if (showCaret && l.focused && a < b)
    p.fill(RECT{x + a * kCharWidth, y - 1, x + b * kCharWidth, y + kCharHeight}, GetSysColor(COLOR_HIGHLIGHT));
  // Characters are drawn one by one because those inside the selection take another colour.
  for (int i = 0; i < n; ++i) {
    bool sel = showCaret && l.focused && i >= a && i < b;
    p.text(x + i * kCharWidth, y, &text[size_t(i)], 1, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink(l), nullptr);
  }
  if (showCaret && l.focused && a == b) {
    // The caret stands one pixel before the character's cell, in the gap after the previous glyph.
    // It is drawn only when the selection is empty.
    int cx = x + std::clamp(s.caret, 0, n) * kCharWidth - 1;
    p.vline(cx, y - 1, y + kCharHeight, GetSysColor(COLOR_WINDOWTEXT));
  }
}

void paintLook(Painter& p, const Look& l) {
  RECT r{0, 0, l.width, l.height};
  const std::string& c = l.className;
  if (c == BUTTON_CLASS) return button(p, l, r);
  if (c == CUSTBUTTON_CLASS) {
    // A check button stays down for as long as it is checked, while other types are down only when
    // pushed.
    bool down = l.state.pushed || (l.state.buttonType == CBT_CHECK && l.state.check);
    return pushButton(p, l, r, down, l.state.check ? l.state.color : shadow());
  }
  if (c == STATIC_CLASS) {
    p.fill(r, face());
    int align = (l.style & 0x3) == 1 ? 1 : (l.style & 0x3) == 2 ? 2 : 0;
    // Style bit 0x80 turns prefix handling off, so an '&' is then shown as it is.
    return label(p, l.text, r, align, true, ink(l), !(l.style & 0x80));
  }
  if (c == EDIT_CLASS || c == CUSTEDIT_CLASS) return field(p, l, r, l.text, true);
  if (c == LISTBOX_CLASS) {
    p.fill(r, l.enabled ? GetSysColor(COLOR_WINDOW) : face());
    p.frame(r, shadow());
    itemList(p, l, RECT{1, 1, r.right - 1, r.bottom - 1}, (l.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0);
    return;
  }
  if (c == COMBOBOX_CLASS) {
    RECT top{0, 0, r.right, std::min(r.bottom, kComboFieldHeight)};
    Look fieldLook = l;
    fieldLook.state.selectionStart = fieldLook.state.selectionEnd = 0;
    // With the last argument false the field shows neither selection nor caret, even when the
    // combo box has the focus.
    field(p, fieldLook, top, l.text, false);
    bool drops = (l.style & 0x3) == CBS_DROPDOWN || (l.style & 0x3) == CBS_DROPDOWNLIST;
    if (drops) {
      RECT box{top.right - kComboArrowWidth, top.top, top.right, top.bottom};
      p.fill(RECT{box.left, box.top + 1, box.right - 1, box.bottom - 1}, face());
      p.vline(box.left, box.top, box.bottom, shadow());
      arrow(p, box, false, ink(l));
    }
    // A combo box that does not drop shows its list permanently, the others only while dropped.
    // Either way the window must be taller than the field for the list to have room.
    if (!drops || l.state.dropped) {
      RECT list{0, top.bottom, r.right, r.bottom};
      if (list.bottom > list.top) {
        p.fill(list, GetSysColor(COLOR_WINDOW));
        p.frame(list, shadow());
        itemList(p, l, RECT{1, list.top + 1, list.right - 1, list.bottom - 1}, false);
      }
    }
    return;
  }
  if (c == PROGRESS_CLASS) {
    p.fill(r, face());
    p.frame(r, shadow());
    const ControlState& s = l.state;
    // Sorting the two limits lets a range given in reverse fill the same way.
    int lo = std::min(s.rangeLow, s.rangeHigh), hi = std::max(s.rangeLow, s.rangeHigh);
    int64_t span = int64_t(hi) - lo;
    // Worked out in 64 bits so the product cannot overflow. In a bar 102 wide, position 50 of the
    // range 0 to 200 fills 100 * 50 / 200 = 25 pixels; an empty range fills none.
    int64_t w = span > 0 ? (int64_t(r.right - 2) * (int64_t(s.position) - lo)) / span : 0;
    p.fill(RECT{1, 1, 1 + int(w), r.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
    return;
  }
  if (c == CUSTSTATUS_CLASS) {
    p.fill(r, face());
    sunken(p, r);
    return label(p, l.text, RECT{3, 0, r.right - 2, r.bottom}, 0, false, ink(l), false);
  }
  if (c == SPINNER_CLASS) {
    // An odd height gives the extra row to the lower button.
    int mid = r.bottom / 2;
    RECT up{0, 0, r.right, mid}, down{0, mid, r.right, r.bottom};
    for (RECT h : {up, down}) {
      p.fill(h, face());
      p.frame(h, shadow());
    }
    arrow(p, up, true, ink(l));
    arrow(p, down, false, ink(l));
    return;
  }
  if (c == COLORSWATCH_CLASS) {
    p.fill(r, l.state.color);
    p.frame(r, GetSysColor(COLOR_WINDOWFRAME));
    // A disabled swatch keeps its colour and is marked by a second frame inside the first.
    if (!l.enabled) p.frame(RECT{1, 1, r.right - 1, r.bottom - 1}, face());
  }
}

}  // namespace

// These are the classes paintLook has a branch for. A class added here without one would be
// painted as nothing, so the two must change together.
bool paintsItself(const std::string& className) {
  for (const char* c : {BUTTON_CLASS, CUSTBUTTON_CLASS, STATIC_CLASS, EDIT_CLASS, CUSTEDIT_CLASS, LISTBOX_CLASS,
                        COMBOBOX_CLASS, PROGRESS_CLASS, CUSTSTATUS_CLASS, SPINNER_CLASS, COLORSWATCH_CLASS})
    if (className == c) return true;
  return false;
}

void paintControl(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  HWND focus = GetFocus();
  Look l;
  bool ok = withRecord(hwnd, false, [&](WindowRecord& r) {
    l.className = r.className;
    l.text = r.text;
    l.style = r.style;
    l.state = r.state;
    l.enabled = !(r.style & WS_DISABLED);
    l.focused = focus == hwnd;
    Frame f = frameOf(r.style);
    // The look is sized to the client area, the window less its frame, and never goes negative for
    // a window smaller than its frame.
    l.width = std::max(0, r.width - f.left - f.right);
    l.height = std::max(0, r.height - f.top - f.bottom);
    return true;
  });
  // If the record could not be read nothing is drawn, but EndPaint still has to close what
  // BeginPaint opened.
  if (ok) {
    PixelImage& img = dc->target();
    Painter p(img, RECT{0, 0, img.width, img.height});
    paintLook(p, l);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace hostui
