// Semantic actions: what a user does with a control, turned into the input
// events that do it and queued with the control as their target.
#include <string>

#include "control_metrics.h"
#include "host/custctrl.h"
#include "host/dialog.h"
#include "host/input.h"
#include "host/input_router.h"
#include "window_record.h"

namespace hostui {
namespace {

// Filled by inspect in one go. ok stays false for a window that is hidden or disabled, and callers
// must test it before they trust the sizes.
struct Target {
  bool ok = false;
  std::string className;
  DWORD style = 0;
  int width = 0, height = 0;  // client size
  int count = 0, top = 0;     // items, the first shown
};

// The result is a copy made at the call, so events still waiting in the queue are not reflected in
// it.
Target inspect(HWND hwnd) {
  if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return Target{};
  return withRecord(hwnd, Target{}, [](WindowRecord& r) {
    Frame f = frameOf(r.style);
    Target t;
    t.ok = true;
    t.className = r.className;
    t.style = r.style;
    t.width = r.width - f.left - f.right;
    t.height = r.height - f.top - f.bottom;
    t.count = int(r.state.items.size());
    t.top = r.state.topIndex;
    return t;
  });
}

// x and y are client coordinates of the target; the router turns them into screen coordinates on
// delivery.
void at(HWND target, InputEvent::Kind kind, int x, int y, unsigned modifiers = 0) {
  InputEvent e;
  e.kind = kind;
  e.point = POINT{x, y};
  e.modifiers = modifiers;
  e.target = target;
  PostInput(e);
}

void click(HWND target, int x, int y, unsigned modifiers = 0) {
  at(target, InputEvent::MouseMove, x, y, modifiers);
  at(target, InputEvent::MouseDown, x, y, modifiers);
  at(target, InputEvent::MouseUp, x, y, modifiers);
}

// These events carry no target, so the router sends them to whichever window has the focus on
// delivery. A click that moves the focus must be queued first.
void key(UINT vk, unsigned modifiers = 0) {
  InputEvent e;
  e.kind = InputEvent::KeyDown;
  e.key = vk;
  e.modifiers = modifiers;
  PostInput(e);
  e.kind = InputEvent::KeyUp;
  PostInput(e);
}

bool isCombo(const Target& t) { return t.className == COMBOBOX_CLASS; }
// The low two style bits hold the combo box kind. CBS_SIMPLE (1) shows its list all the time,
// while CBS_DROPDOWN (2) and CBS_DROPDOWNLIST (3) open it.
bool drops(const Target& t) { return isCombo(t) && (t.style & 0x3) >= CBS_DROPDOWN; }

// Press and release on item `index` of a list, placed when delivered.
void clickItem(HWND list, int index, unsigned modifiers, bool twice = false) {
  // With an item set, the router works out the point itself and scrolls the list if the item is
  // out of view.
  InputEvent e;
  e.target = list;
  e.item = index;
  e.modifiers = modifiers;
  for (InputEvent::Kind k : {InputEvent::MouseMove, InputEvent::MouseDown, InputEvent::MouseUp}) {
    e.kind = k;
    PostInput(e);
  }
  if (!twice) return;
  // The second press arrives as DoubleClick in place of MouseDown, giving down, up, double click,
  // up.
  for (InputEvent::Kind k : {InputEvent::DoubleClick, InputEvent::MouseUp}) {
    e.kind = k;
    PostInput(e);
  }
}

}  // namespace
}  // namespace hostui

using namespace hostui;

// True means the events were queued, not that the control has handled them.
bool ActionClick(HWND control) {
  Target t = inspect(control);
  if (!t.ok) return false;
  click(control, t.width / 2, t.height / 2);
  return true;
}

bool ActionSetText(HWND edit, const char* text) {
  Target t = inspect(edit);
  bool typed = t.className == EDIT_CLASS || t.className == CUSTEDIT_CLASS ||
               (isCombo(t) && (t.style & 0x3) != CBS_DROPDOWNLIST);
  // A combo box skips the read-only test because that style bit has another meaning there.
  if (!t.ok || !typed || (t.style & ES_READONLY && !isCombo(t))) return false;
  // Into the field, everything selected, then the text over it.
  int fieldHeight = isCombo(t) ? kComboFieldHeight : t.height;
  click(edit, kTextInset, fieldHeight / 2);
  key('A', MOD_CONTROL);
  std::string s = text ? text : "";
  // Empty or null text types no characters, so a key press has to remove the selection instead.
  if (s.empty()) key(isCombo(t) ? VK_BACK : VK_DELETE);
  else InputText(s.c_str());
  if (t.className == CUSTEDIT_CLASS) key(VK_RETURN);
  return true;
}

bool ActionSelectItem(HWND list, int index, unsigned modifiers) {
  Target t = inspect(list);
  if (!t.ok || (t.className != LISTBOX_CLASS && !isCombo(t))) return false;
  if (drops(t) && !withState(list, false, [](ControlState& s) { return s.dropped; }))
    click(list, t.width - kComboArrowWidth / 2, kComboFieldHeight / 2);  // drop the list first
  // The count is from the time of the call; if the item is gone on delivery, the router drops the
  // event.
  if (index < 0 || index >= t.count) return false;
  clickItem(list, index, modifiers);
  return true;
}

bool ActionDoubleClickItem(HWND list, int index) {
  Target t = inspect(list);
  if (!t.ok || t.className != LISTBOX_CLASS || index < 0 || index >= t.count) return false;
  clickItem(list, index, 0, true);
  return true;
}
