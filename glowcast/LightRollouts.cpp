/*
 * Runs the dialogs in which the user edits the light's two effect lists, with one class for both
 * and a flag that picks the template, the list and the swap box. The light owns the state: a
 * command changes the light, then Refresh rebuilds the list box from it. Windows messages find
 * their object through a pointer stored in the window when the dialog is initialised. Each row
 * carries its effect's pointer as item data, which deleting and editing read back.
 */
#include "LightRollouts.h"

#include <vector>

#include "GlowcastModule.h"
#include "IgnirexLight.h"
#include "Resources.h"
#include "host/atmospheric.h"
#include "host/core.h"
#include "host/diag.h"
#include "host/dialog.h"
#include "host/exclusion_dialog.h"
#include "host/iparamb2.h"

namespace {
constexpr const char* UNIT = "LightRollouts";
constexpr int SWAP_LIGHT_NAMES_BOX = 1042, SWAP_SHADOW_NAMES_BOX = 1026;
}  // namespace

LightListRollout::LightListRollout(IgnirexLight* light, bool shadowList) : light_(light), shadow_(shadowList) {}

// Destroys the window before the object goes, since the window still holds a pointer to it.
LightListRollout::~LightListRollout() { Close(); }

bool LightListRollout::Open(HWND panel) {
  // A second Open replaces the first window instead of leaving it without an owner.
  Close();
  window_ = CreateDialogParam(GlowcastInstance, shadow_ ? IDD_GC_SHADOW : IDD_GC_GLOBAL, panel, DialogProc,
                              LPARAM(this));
  if (!window_) return false;
  static const int tabStops[] = {60, 65, 70, 75, 80, 85, 90};
  SendDlgItemMessage(window_, IDC_GC_LIST, LB_SETTABSTOPS, 7, LPARAM(tabStops));
  SendDlgItemMessage(window_, IDC_GC_LIST, LB_SETHORIZONTALEXTENT, 300, 0);
  Refresh();
  return true;
}

void LightListRollout::Close() {
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
}

void LightListRollout::Refresh() {
  if (!window_) return;
  HWND list = GetDlgItem(window_, IDC_GC_LIST);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  const bool swap = light_->swapNames(shadow_);
  for (Atmospheric* a : shadow_ ? light_->shadowAtmospheres() : light_->lightAtmospheres()) {
    // An empty slot gets no row.
    if (!a) continue;
    const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, LPARAM(IgnirexLight::listLine(a, swap).c_str()));
    if (at >= 0) SendMessage(list, LB_SETITEMDATA, WPARAM(at), LPARAM(a));
  }
  // Setting the check by message sends no click back, so Refresh does not trigger command again.
  SendDlgItemMessage(window_, shadow_ ? SWAP_SHADOW_NAMES_BOX : SWAP_LIGHT_NAMES_BOX, BM_SETCHECK,
                     swap ? BST_CHECKED : BST_UNCHECKED, 0);
  if (!shadow_)
    SetDlgItemText(window_, IDC_GC_EXCLUDE, light_->GetExclusionList().IsInclude() ? "Include..." : "Exclude...");
}

void LightListRollout::deleteSelected() {
  HWND list = GetDlgItem(window_, IDC_GC_LIST);
  const LRESULT count = SendMessage(list, LB_GETSELCOUNT, 0, 0);
  if (count <= 0) return;
  std::vector<int> rows(static_cast<size_t>(count));
  rows.resize(size_t(SendMessage(list, LB_GETSELITEMS, WPARAM(count), LPARAM(rows.data()))));
  // Checks every selected row before deleting, so one row without an effect cancels the whole
  // deletion.
  for (int row : rows)
    if (!SendMessage(list, LB_GETITEMDATA, WPARAM(row), 0)) {
      assert1(__LINE__, UNIT, "a list entry without its effect");
      return;
    }
  light_->deleteListRows(shadow_, rows);
}

void LightListRollout::editCurrent() {
  HWND list = GetDlgItem(window_, IDC_GC_LIST);
  // In a list with multiple selection this is the row that has the focus, which is the one just
  // double-clicked.
  const LRESULT row = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (row < 0) return;
  auto* effect = reinterpret_cast<Atmospheric*>(SendMessage(list, LB_GETITEMDATA, WPARAM(row), 0));
  // A failed query returns LB_ERR, which is -1 and would otherwise pass as a pointer.
  if (!effect || LRESULT(intptr_t(effect)) == LB_ERR) {
    assert1(__LINE__, UNIT, "a list entry without its effect");
    return;
  }
  GetCOREInterface()->EditAtmosphere(effect);
}

// Cases that break end in Refresh; those that return leave the list alone. List notifications must
// return, because refilling the box on a selection change would clear the selection.
void LightListRollout::command(int id, unsigned code) {
  switch (id) {
    case IDC_GC_ADD:
      light_->addFromDialog(shadow_);
      break;
    case IDC_GC_DEL:
      deleteSelected();
      break;
    case IDC_GC_LIST:
      if (code == LBN_DBLCLK) editCurrent();
      return;
    case IDC_GC_EXCLUDE:
      if (!shadow_) ExclusionListDialog(window_, light_->GetExclusionList());
      break;
    case SWAP_LIGHT_NAMES_BOX:
    case SWAP_SHADOW_NAMES_BOX:
      if (id == (shadow_ ? SWAP_SHADOW_NAMES_BOX : SWAP_LIGHT_NAMES_BOX))
        light_->setSwapNames(shadow_, SendDlgItemMessage(window_, id, BM_GETCHECK, 0, 0) == BST_CHECKED);
      break;
    default:
      return;
  }
  Refresh();
}

INT_PTR LightListRollout::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, so commands that arrive earlier are ignored.
  auto* self = reinterpret_cast<LightListRollout*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_INITDIALOG:
      self = reinterpret_cast<LightListRollout*>(lParam);
      SetWindowLongPtr(hwnd, GWLP_USERDATA, LONG_PTR(self));
      // CreateDialogParam has not returned yet at this point, so the handle is stored here for
      // anything that needs it during creation.
      self->window_ = hwnd;
      return 1;
    case WM_COMMAND:
      if (!self) return 0;
      self->command(LOWORD(wParam), HIWORD(wParam));
      return 1;
    default:
      return 0;
  }
}
