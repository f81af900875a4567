// Dialogs built from module templates: creation, the dialog window
// procedure, the modal loop and the dialog-item helpers.
#include "host/dialog.h"

#include "host/module_loader.h"
#include "window_record.h"

namespace hostui {
namespace {

// Dialog units to pixels (the host's dialog font: 6 x 13 pixel base units).
int unitsToX(int units) { return units * 6 / 4; }
// Multiplying before dividing keeps the precision: 14 units give 14 * 13 / 8 = 22 pixels, the
// fraction dropped, where dividing first would give 13.
int unitsToY(int units) { return units * 13 / 8; }

// A group box shares the button class and is told apart by the BS_GROUPBOX that kindStyle adds. A
// custom control names its own class in the template.
const char* classOf(const DialogControl& c) {
  switch (c.kind) {
    case DialogControlKind::Button:
    case DialogControlKind::CheckBox:
    case DialogControlKind::Radio:
      return BUTTON_CLASS;
    case DialogControlKind::Static:
      return STATIC_CLASS;
    case DialogControlKind::Edit:
      return EDIT_CLASS;
    case DialogControlKind::ProgressBar:
      return PROGRESS_CLASS;
    case DialogControlKind::CustStatus:
      return CUSTSTATUS_CLASS;
    case DialogControlKind::CustButton:
      return CUSTBUTTON_CLASS;
    case DialogControlKind::Spinner:
      return SPINNER_CLASS;
    case DialogControlKind::ListBox:
      return LISTBOX_CLASS;
    case DialogControlKind::ComboBox:
      return COMBOBOX_CLASS;
    case DialogControlKind::Custom:
      return c.className;
    case DialogControlKind::GroupBox:
      return BUTTON_CLASS;
    case DialogControlKind::ColorSwatch:
      return COLORSWATCH_CLASS;
    case DialogControlKind::CustEdit:
      return CUSTEDIT_CLASS;
  }
  return nullptr;
}

// These bits are combined with the template's own style, so a template need not repeat what its
// kind implies.
DWORD kindStyle(DialogControlKind kind) {
  switch (kind) {
    case DialogControlKind::CheckBox:
      return BS_AUTOCHECKBOX;
    case DialogControlKind::Radio:
      return BS_AUTORADIOBUTTON;
    case DialogControlKind::GroupBox:
      return BS_GROUPBOX;
    case DialogControlKind::Button:
    case DialogControlKind::Edit:
    case DialogControlKind::CustEdit:
      return WS_TABSTOP;
    default:
      return 0;
  }
}

// Builds the window, then its controls in template order, and sends WM_INITDIALOG only when all of
// them exist, with the first control in wParam and `param` in lParam. One control that cannot be
// created fails the whole dialog.
HWND createDialog(HINSTANCE module, int templateId, HWND parent, DLGPROC dialogProc, LPARAM param) {
  const DialogTemplate* t = FindDialogTemplate(module, templateId);
  if (!t) return nullptr;
  // The template gives the client area; the frame and caption come around it.
  Frame f = frameOf(t->style);
  HWND dialog = createWindow(0, DIALOG_CLASS, t->caption, t->style, 0, 0,
                             unitsToX(t->width) + f.left + f.right,
                             unitsToY(t->height) + f.top + f.bottom, parent, templateId, module,
                             nullptr, false);
  if (!dialog) return nullptr;
  // Set after creation, so the dialog procedure's first message is WM_INITDIALOG.
  withRecord(dialog, 0, [dialogProc](WindowRecord& r) {
    r.dialogProc = dialogProc;
    return 0;
  });
  HWND first = nullptr;
  for (int i = 0; i < t->controlCount; ++i) {
    const DialogControl& c = t->controls[i];
    HWND control = createWindow(
        0, classOf(c), c.text, WS_CHILD | WS_VISIBLE | kindStyle(c.kind) | c.style, unitsToX(c.x),
        unitsToY(c.y), unitsToX(c.width), unitsToY(c.height), dialog, c.id, module, nullptr, false);
    if (!control) {
      // Its procedure never saw WM_INITDIALOG, so it hears nothing of the teardown.
      withRecord(dialog, 0, [](WindowRecord& r) {
        r.dialogProc = nullptr;
        return 0;
      });
      DestroyWindow(dialog);
      return nullptr;
    }
    if (!first) first = control;
  }
  SendMessage(dialog, WM_INITDIALOG, WPARAM(first), param);
  // The dialog procedure may have destroyed the window while handling WM_INITDIALOG, so its
  // existence is checked again before it is announced or returned.
  if (IsWindow(dialog)) announce(dialog);
  return IsWindow(dialog) ? dialog : nullptr;
}

}  // namespace

// The module's procedure sees each message first, and a nonzero answer ends the handling and
// becomes the result. An unhandled WM_CLOSE turns into a click on Cancel, so a procedure that
// handles IDCANCEL covers the close button too.
LRESULT dialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc = withRecord(hwnd, DLGPROC(nullptr), [](WindowRecord& r) { return r.dialogProc; });
  if (proc)
    if (INT_PTR handled = proc(hwnd, msg, wParam, lParam)) return handled;
  if (msg == WM_CLOSE) {
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                LPARAM(GetDlgItem(hwnd, IDCANCEL)));
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace hostui

using namespace hostui;

// The result points into the module's own resource table and is valid only as long as that table
// is.
const DialogTemplate* FindDialogTemplate(HINSTANCE module, int templateId) {
  HostModule* m = FindModule(module);
  if (!m || !m->resources) return nullptr;
  for (int i = 0; i < m->resources->dialogCount; ++i)
    if (m->resources->dialogs[i].id == templateId) return &m->resources->dialogs[i];
  return nullptr;
}

// An exception ends here and becomes the same null that a missing template gives.
HWND CreateDialogParam(HINSTANCE module, int templateId, HWND parent, DLGPROC dialogProc,
                       LPARAM param) {
  try {
    return createDialog(module, templateId, parent, dialogProc, param);
  } catch (...) {
    return nullptr;
  }
}

// Returns the value given to EndDialog, or -1 when the dialog could not be created or was
// destroyed before it ended. The parent gets back its earlier state and is not simply enabled, so
// one that was already disabled by an outer dialog stays disabled.
INT_PTR DialogBoxParam(HINSTANCE module, int templateId, HWND parent, DLGPROC dialogProc,
                       LPARAM param) {
  bool parentWasEnabled = IsWindowEnabled(parent);
  if (parent) EnableWindow(parent, false);
  HWND dialog = CreateDialogParam(module, templateId, parent, dialogProc, param);
  if (!dialog) {
    if (parent) EnableWindow(parent, parentWasEnabled);
    return -1;
  }
  auto ended = [dialog] {
    // A vanished record counts as ended, so the loop stops if the dialog was destroyed by other
    // means. EndDialog called during WM_INITDIALOG sets the flag before the loop starts, and no
    // message is fetched at all.
    return withRecord(dialog, true, [](WindowRecord& r) { return r.dialogEnded; });
  };
  MSG msg;
  while (!ended()) {
    int got = GetMessage(&msg, nullptr, 0, 0);
    // WM_QUIT is posted again with its exit code, because this loop has consumed it and the outer
    // loop must see it too.
    if (got == 0) PostQuitMessage(int(msg.wParam));
    if (got <= 0) break;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  INT_PTR result = withRecord(dialog, INT_PTR(-1), [](WindowRecord& r) { return r.dialogResult; });
  if (parent) EnableWindow(parent, parentWasEnabled);
  DestroyWindow(dialog);
  return result;
}

// Only marks and hides the dialog; DialogBoxParam destroys it after reading the result. That lets
// a dialog procedure call this and still return normally with its window alive. Windows of another
// class are refused.
bool EndDialog(HWND dialog, INT_PTR result) {
  bool ok = withRecord(dialog, false, [result](WindowRecord& r) {
    if (r.className != DIALOG_CLASS) return false;
    r.dialogEnded = true;
    r.dialogResult = result;
    return true;
  });
  if (!ok) return false;
  ShowWindow(dialog, SW_HIDE);
  PostMessage(dialog, WM_NULL, 0, 0);  // wakes a modal loop waiting in GetMessage
  return true;
}

// Searches direct children only and returns the first match in child order, so ids should be
// unique within a dialog. The lock is held for the whole walk, which keeps the child list from
// changing underneath it.
HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard lock(recordMutex());
  WindowRecord* d = findRecord(dialog);
  if (!d) return nullptr;
  for (HWND c : d->children)
    if (WindowRecord* r = findRecord(c); r && r->id == id) return c;
  return nullptr;
}

bool SetDlgItemText(HWND dialog, int id, const char* text) {
  return SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
  return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessage(GetDlgItem(dialog, id), msg, wParam, lParam);
}
