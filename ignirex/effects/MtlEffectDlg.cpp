/*
 * Lays out the rollout's controls and handles its window messages. Initialisation finds the effect
 * through the parameter map's block, sets up the buttons, then shows the stored values and the
 * fire list. Commands go to the effect, after which the list box is filled again from the effect's
 * entries, so the effect stays the one source of the list. The effect and the procedure hold
 * pointers to each other, and each tells the other when it goes.
 */
#include "effects/MtlEffectDlg.h"

#include <vector>

#include "effects/MtlEffect.h"
#include "effects/MtlEffectControls.h"
#include "frame/ClassIds.h"
#include "host/atmospheric.h"
#include "host/color_manager.h"
#include "host/custctrl.h"
#include "host/diag.h"

namespace {

// The rollout: 211 x 191 units. The picture, "Add", "Delete" and the list of
// fires at the top; the column captions; a row per channel with its "use"
// check box, its id (material and object rows), thresholds and switches;
// "Copy RGB" in the colour row; "Reset" beyond the visible width.
std::vector<DialogControl> RolloutControls() {
  using K = DialogControlKind;
  std::vector<DialogControl> c = {
      {0, K::Static, "Ignirex", 4, 4, 150, 104},
      {IDC_MTL_ADD, K::Button, "Add", 158, 4, 49, 14},
      {IDC_MTL_DELETE, K::Button, "Delete", 158, 20, 49, 14},
      {IDC_MTL_FIRES, K::ListBox, "", 158, 36, 49, 72, nullptr,
       LBS_SORT | LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL},
      {0, K::Static, "ID", 62, 111, 18, 8},
      {0, K::Static, "Brightness", 84, 111, 38, 8},
      {0, K::Static, "Density", 124, 111, 38, 8},
      {IDC_MTL_RESET, K::Button, "Reset", 220, 4, 40, 14},
  };
  // One line per channel, 10 units apart: the colour row, number 4, lies at y = 160, and the last,
  // number 6, ends at 189, inside the 191 units of height.
  for (int r = 0; r < MTL_ROW_COUNT; ++r) {
    const MtlRowControls& row = MTL_ROW_CONTROLS[r];
    const int y = 120 + 10 * r;
    c.push_back({row.use, K::CheckBox, row.caption, 4, y, 54, 9});
    c.push_back({row.brightEdit, K::Edit, "", 84, y, 28, 9});
    c.push_back({row.brightSpinner, K::Spinner, "", 112, y, 8, 9});
    c.push_back({row.densityEdit, K::Edit, "", 124, y, 28, 9});
    c.push_back({row.densitySpinner, K::Spinner, "", 152, y, 8, 9});
    c.push_back({row.combine, K::CustButton, "AND", 163, y, 16, 9});
    c.push_back({row.rays, K::CustButton, "RT", 180, y, 14, 9});
    c.push_back({row.clear, K::CustButton, "CLR", 195, y, 16, 9});
  }
  // The id fields use the gap from x = 58 to 82, between the check box, which ends at 58, and the
  // brightness edit at 84. "Copy RGB" takes the same gap in the colour row.
  const int materialY = 120, objectY = 130, colorY = 120 + 10 * MTL_ROW_COLOR;
  c.push_back({IDC_MTL_MAT_ID_EDIT, K::Edit, "", 58, materialY, 18, 9});
  c.push_back({IDC_MTL_MAT_ID_SPINNER, K::Spinner, "", 76, materialY, 6, 9});
  c.push_back({IDC_MTL_G_ID_EDIT, K::Edit, "", 58, objectY, 18, 9});
  c.push_back({IDC_MTL_G_ID_SPINNER, K::Spinner, "", 76, objectY, 6, 9});
  c.push_back({IDC_MTL_COPY_RGB, K::CustButton, "Copy RGB", 58, colorY, 24, 9});
  return c;
}

// Runs `f` on the custom button `id` of `dialog`, when it is one.
template <class F>
void WithButton(HWND dialog, int id, F f) {
  // Each button interface obtained must be released again, which is why callers pass a function
  // instead of keeping the pointer.
  if (ICustButton* b = GetICustButton(GetDlgItem(dialog, id))) {
    f(*b);
    ReleaseICustButton(b);
  }
}

// A null caption keeps the text from the template. The button is left unchecked, so the stored
// state has to be shown afterwards.
void SetUpCheckButton(HWND dialog, int id, COLORREF highlight, const char* caption,
                      const char* tooltip) {
  WithButton(dialog, id, [&](ICustButton& b) {
    b.SetType(CBT_CHECK);
    b.SetCheck(false);
    b.SetHighlightColor(highlight);
    if (caption) b.SetText(caption);
    b.SetTooltip(true, tooltip);
  });
}

}  // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid.
const std::vector<DialogControl>& MtlEffectRolloutControls() {
  static const std::vector<DialogControl> controls = RolloutControls();
  return controls;
}

// Returns 1 for messages handled here and 0 for the rest. Commands are ignored while effect_ is
// null, that is before a successful init and after the effect or window has gone.
INT_PTR MaterialIDEffectDlgProc::DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg,
                                         WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      init(t, map, hWnd);
      return 1;
    case WM_COMMAND: {
      if (!effect_ || HIWORD(wParam) != BN_CLICKED) return 0;
      const int id = int(LOWORD(wParam));
      if (id == IDC_MTL_ADD) {
        // The result is not needed: after a cancel the refill simply shows the same entries.
        effect_->addFromDialog();
        fillFireList();
        return 1;
      }
      if (id == IDC_MTL_DELETE) {
        deleteSelected();
        return 1;
      }
      for (int r = 0; r < MTL_ROW_COUNT; ++r)
        if (id == MTL_ROW_CONTROLS[r].combine) {
          // Only the caption and tooltip are renewed here, from the state the click left on the
          // button.
          showCombine(r);
          return 1;
        }
      return 0;
    }
    case WM_DESTROY:
      // The effect must hear of this before the pointer is cleared. If effectGone ran first,
      // effect_ is already null and the deleted effect is not touched.
      if (effect_) effect_->rolloutClosed(this);
      effect_ = nullptr;
      map_ = nullptr;
      hwnd_ = nullptr;
      return 0;
  }
  return 0;
}

void MaterialIDEffectDlgProc::init(TimeValue t, IParamMap2* map, HWND hWnd) {
  IParamBlock2* block = map ? map->GetParamBlock() : nullptr;
  ReferenceMaker* owner = block ? block->GetOwner() : nullptr;
  // The class id is what makes the static_cast below valid. On a mismatch effect_ stays null and
  // later commands do nothing.
  if (!owner || owner->ClassID() != MTL_EFFECT_CLASS_ID) {
    assert1(__LINE__, "MtlEffect", "the rollout's block belongs to another class");
    return;
  }
  effect_ = static_cast<IgnirexMaterialIDEffect*>(owner);
  map_ = map;
  hwnd_ = hWnd;
  effect_->rolloutOpened(this);
  // Unchecks every button, so it has to come before updateUI. Both work through hwnd_ and map_,
  // which are set above.
  setUpButtons();
  // The buttons show the switches as stored; the combine captions follow them.
  updateUI(t);
  fillFireList();
  refreshEnabled();
}

void MaterialIDEffectDlgProc::setUpButtons() {
  const COLORREF active = GetColorManagerColor(COLORMAN_ACTIVE_COMMAND);
  for (const MtlRowControls& row : MTL_ROW_CONTROLS) {
    SetUpCheckButton(hwnd_, row.combine, active, "AND", "Both brightness and density");
    SetUpCheckButton(hwnd_, row.rays, GetColorManagerColor(COLORMAN_SECOND_COMMAND), "RT",
                     "Apply to Raytrace material");
    SetUpCheckButton(hwnd_, row.clear, RGB(255, 192, 192), "CLR", "Clear channel before applying");
  }
  SetUpCheckButton(hwnd_, IDC_MTL_COPY_RGB, active, nullptr, "Copy RGBA channel to Color channel");
}

void MaterialIDEffectDlgProc::updateUI(TimeValue t) {
  if (!map_) return;
  // The map sets the check states first, because showCombine reads the caption from the button and
  // not from the block.
  map_->UpdateUI(t);
  for (int r = 0; r < MTL_ROW_COUNT; ++r) showCombine(r);
}

void MaterialIDEffectDlgProc::showCombine(int row) {
  WithButton(hwnd_, MTL_ROW_CONTROLS[row].combine, [](ICustButton& b) {
    const bool either = b.IsChecked();
    b.SetText(either ? "OR" : "AND");
    b.SetTooltip(true, either ? "Any of brightness or density" : "Both brightness and density");
  });
}

// The "use" switches are read at time 0. Parameter ids follow from the row: the depth row, number
// 3, has its switch at 16 + 3 = 19. Only the material and object rows have an id field to enable.
void MaterialIDEffectDlgProc::refreshEnabled() {
  if (!effect_ || !map_ || !effect_->paramBlock()) return;
  IParamBlock2* block = effect_->paramBlock();
  for (int r = 0; r < MTL_ROW_COUNT; ++r) {
    Interval valid = FOREVER;
    const bool on = block->GetInt(ParamID(MP_USE_FIRST + r), 0, valid) != 0;
    map_->Enable(mtlRowBrightParam(r), on);
    map_->Enable(mtlRowDensityParam(r), on);
    if (r == MTL_ROW_MATERIAL) map_->Enable(MP_MAT_ID, on);
    if (r == MTL_ROW_OBJECT) map_->Enable(MP_G_ID, on);
  }
}

// Empties the box before filling it, so it can be called after any change. Empty entries are
// skipped, and a fire listed twice appears twice.
void MaterialIDEffectDlgProc::fillFireList() {
  if (!effect_ || !hwnd_) return;
  SendDlgItemMessage(hwnd_, IDC_MTL_FIRES, LB_RESETCONTENT, 0, 0);
  for (int k = 0; k < effect_->fireCount(); ++k) {
    Atmospheric* fire = effect_->fire(k);
    if (!fire) continue;
    const std::string name =
        fire->GetInstanceName().empty() ? fire->GetName() : fire->GetInstanceName();
    // The box sorts its items, so the returned position need not be k. The fire's pointer is
    // therefore stored with the item, and deletion does not depend on the order.
    const LRESULT item =
        SendDlgItemMessage(hwnd_, IDC_MTL_FIRES, LB_ADDSTRING, 0, LPARAM(name.c_str()));
    if (item != LB_ERR)
      SendDlgItemMessage(hwnd_, IDC_MTL_FIRES, LB_SETITEMDATA, WPARAM(item), LPARAM(fire));
  }
}

void MaterialIDEffectDlgProc::deleteSelected() {
  // An error comes back negative and counts as no selection.
  const LRESULT count = SendDlgItemMessage(hwnd_, IDC_MTL_FIRES, LB_GETSELCOUNT, 0, 0);
  std::vector<int> items(size_t(count > 0 ? count : 0));
  if (!items.empty())
    SendDlgItemMessage(hwnd_, IDC_MTL_FIRES, LB_GETSELITEMS, WPARAM(items.size()),
                       LPARAM(items.data()));
  // The fires are collected before anything is deleted, since refilling the box discards the items
  // and their data. A fire selected in two items is passed twice, once for each entry to be
  // emptied.
  std::vector<Atmospheric*> selected;
  for (int item : items)
    if (auto* fire = reinterpret_cast<Atmospheric*>(
            SendDlgItemMessage(hwnd_, IDC_MTL_FIRES, LB_GETITEMDATA, WPARAM(item), 0)))
      selected.push_back(fire);
  effect_->deleteFires(selected);
  fillFireList();
}
