/*
 * Shows an IParamBlock2 in a dialog window. An inner IParamMap, values_, does the reading and
 * writing of parameters, while this class moves its cached values into the real controls. UpdateUI
 * goes from block to cache to window; a click on a bound check box goes the other way through
 * MapProc and SetCheck, and then the controls are refreshed. The window handle is set and cleared
 * by MapProc as the window comes and goes, so methods that touch controls do nothing without it.
 */
#include "host/parammap2.h"

#include <cstdio>

#include "host/core.h"
#include "host/custctrl.h"
#include "host/dialog.h"

namespace {

// Without a block or descriptor the map has no bindings. It is built directly rather than by a
// Create function, so it doesn't appear in OpenParamMaps.
IParamMap MakeValues(IParamBlock2* block, HINSTANCE module, int templateId, const char* title) {
  const std::vector<ParamUIDesc> bindings =
      block && block->GetDesc() ? block->GetDesc()->RolloutBindings() : std::vector<ParamUIDesc>();
  return IParamMap(bindings.data(), int(bindings.size()), block, module, templateId, title, 0,
                   RolloutPanel::RenderSettings);
}

// The comparison is case-sensitive, and a name over 31 characters is cut by the buffer and can't
// match.
bool IsClass(HWND hwnd, const char* name) {
  char cls[32] = "";
  GetClassName(hwnd, cls, sizeof cls);
  return std::string(cls) == name;
}

TimeValue Now() { return GetCOREInterface()->GetTime(); }

}  // namespace

IParamMap2::IParamMap2(IParamBlock2* block, HINSTANCE module, int templateId, const char* title,
                       HWND parent)
    : block_(block), values_(MakeValues(block, module, templateId, title)) {
  // Must precede the window: CreateDialogParam runs MapProc with WM_INITDIALOG before it returns,
  // and that already displays these values. The inner map had only read them for time 0.
  values_.UpdateUI(Now());
  CreateDialogParam(module, templateId, parent ? parent : GetMainWindow(), MapProc, LPARAM(this));
}

IParamMap2::~IParamMap2() {
  // The user procedure is still attached here, so it sees WM_DESTROY before it is released on the
  // next line.
  if (hwnd_) DestroyWindow(hwnd_);
  if (user_) user_->DeleteThis();
}

void IParamMap2::SetUserDlgProc(ParamMap2UserDlgProc* proc) {
  if (user_) user_->DeleteThis();
  user_ = proc;
  // Makes up for the WM_INITDIALOG that passed during construction, before any user procedure was
  // set.
  if (user_ && hwnd_) user_->DlgProc(Now(), this, hwnd_, WM_INITDIALOG, 0, 0);
}

const ParamDef* IParamMap2::BoundDef(int ctrlId) const {
  ParamBlockDesc2* desc = block_ ? block_->GetDesc() : nullptr;
  for (int i = 0; desc && i < desc->Count(); ++i)
    for (int id : desc->Def(i).ctrlIds)
      if (id == ctrlId) return &desc->Def(i);
  return nullptr;
}

// Acts on the controls as they are now. Without a window the request isn't remembered.
void IParamMap2::Enable(ParamID id, bool enable) {
  ParamBlockDesc2* desc = block_ ? block_->GetDesc() : nullptr;
  const int index = desc ? desc->IndexOf(id) : -1;
  if (index < 0 || !hwnd_) return;
  for (int ctrl : desc->Def(index).ctrlIds)
    if (HWND control = GetDlgItem(hwnd_, ctrl)) EnableWindow(control, enable);
}

void IParamMap2::UpdateUI(TimeValue t) {
  values_.UpdateUI(t);
  ShowValues();
}

// Fills edit fields, check boxes and radio buttons; controls of other kinds are left as they are.
void IParamMap2::ShowValues() {
  if (!hwnd_) return;
  for (int b = 0; b < values_.NumBindings(); ++b) {
    const ParamUIDesc& d = values_.Binding(b);
    for (int id : d.ctrlIds) {
      HWND control = GetDlgItem(hwnd_, id);
      if (!control) continue;
      const float v = values_.ControlValue(id);
      if (IsClass(control, EDIT_CLASS)) {
        char text[64];
        // Integers are printed without a fraction. The %g form keeps six significant digits, so
        // 1234567 reads 1.23457e+06.
        if (d.spinType == EDITTYPE_INT)
          std::snprintf(text, sizeof text, "%d", int(v));
        else
          std::snprintf(text, sizeof text, "%g", double(v));
        SetWindowText(control, text);
      } else if (d.ctrlType == TYPE_SINGLECHEKBOX || d.ctrlType == TYPE_RADIO) {
        if (IsClass(control, CUSTBUTTON_CLASS)) {
          if (ICustButton* button = GetICustButton(control)) {
            button->SetCheck(v != 0);
            ReleaseICustButton(button);
          }
        } else {
          SendMessage(control, BM_SETCHECK, v != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
        }
      }
    }
  }
}

INT_PTR IParamMap2::MapProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* map = reinterpret_cast<IParamMap2*>(lParam);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, lParam);
    // Has to be set before ShowValues, which returns at once without a window.
    map->hwnd_ = hwnd;
    map->ShowValues();
    return 1;
  }
  auto* map = reinterpret_cast<IParamMap2*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (!map) return 0;
  const TimeValue t = Now();
  // A bound check control was clicked: its state is the parameter's now.
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = int(LOWORD(wParam));
    const ParamDef* def = map->BoundDef(id);
    if (def && def->control == ParamControl::CheckBox) {
      const bool pressed =
          SendMessage(GetDlgItem(hwnd, id), BM_GETCHECK, 0, 0) == LRESULT(BST_CHECKED);
      // Writes the block and rereads the cache, so the user procedure called below already finds
      // the new value.
      map->values_.SetCheck(id, pressed, t);
      map->ShowValues();
    }
  }
  const INT_PTR handled = map->user_ ? map->user_->DlgProc(t, map, hwnd, msg, wParam, lParam) : 0;
  // The user procedure has had WM_DESTROY by now. Clearing both pointers stops later messages from
  // reaching the map, and keeps the destructor from destroying a window that its parent has
  // already closed.
  if (msg == WM_DESTROY) {
    SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
    map->hwnd_ = nullptr;
  }
  return handled;
}

IParamMap2* CreateParamMap2(IParamBlock2* block, HINSTANCE module, int templateId,
                            const char* title, HWND parent) {
  // Modules call this: nothing is thrown back at them.
  try {
    return new IParamMap2(block, module, templateId, title, parent);
  } catch (...) {
    return nullptr;
  }
}

void DestroyParamMap2(IParamMap2* map) { delete map; }
