/*
 * Runs a pick list that behaves as modal on top of a modeless window: run() creates the dialog,
 * disables the host's main window and dispatches messages until done is set. During creation
 * WM_INITDIALOG stores the object's address in the window's user data and fills the list; later
 * commands find the object there and lead to confirm() or close(). confirm() delivers the selected
 * effects before it closes, so they have arrived when run() returns.
 */
#include "shared/AtmosDlg.h"

#include <string>

#include "host/atmospheric.h"
#include "host/core.h"
#include "host/diag.h"
#include "host/dialog.h"

namespace {
constexpr const char* UNIT = "AtmosDlg";
}

AtmosphereListDialog::AtmosphereListDialog(HINSTANCE module, int templateId, Class_ID filter,
                                           std::vector<Atmospheric*>* out)
    : module(module), templateId(templateId), filter(filter), out_(out) {}

AtmosphereListDialog::AtmosphereListDialog(HINSTANCE module, Class_ID filter, Callback callback, void* context)
    : module(module), templateId(kLightTemplate), filter(filter), callback_(callback), context_(context) {}

int AtmosphereListDialog::run() {
  result = 2;
  done = 0;
  HWND main = GetMainWindow();
  window = CreateDialogParam(module, templateId, main, DialogProc, LPARAM(this));
  if (!window) {
    assert1(__LINE__, UNIT, "the dialog could not be created");
    return -1;
  }
  placeAtCursor();
  const int tabStop = 100;
  SendDlgItemMessage(window, kList, LB_SETTABSTOPS, 1, LPARAM(&tabStop));
  if (lightVariant()) SendDlgItemMessage(window, kList, LB_SETHORIZONTALEXTENT, 300, 0);
  EnableWindow(main, false);
  MSG msg;
  while (!done) {
    const int got = GetMessage(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // A quit request ends the loop as a cancel; it stays for the host's own loop.
      if (got == 0) PostQuitMessage(int(msg.wParam));
      close(IDCANCEL);
      break;
    }
    DispatchMessage(&msg);
  }
  DestroyWindow(window);
  window = nullptr;
  return result;
}

void AtmosphereListDialog::placeAtCursor() {
  RECT r{};
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  POINT cursor{};
  GetCursorPos(&cursor);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // Opens left of the cursor and 60 pixels above it, then is pushed back from the right and bottom
  // edges. With a width of 300 and the cursor at x = 200, x comes out as -100, which becomes 200
  // for the light variant and 0 for the other.
  int x = cursor.x - width, y = cursor.y - 60;
  if (x + width > screenWidth) x = screenWidth - width;
  if (y + height > screenHeight) y = screenHeight - height;
  // Off the top or left edge the two modules differ.
  if (x < 0) x = lightVariant() ? cursor.x : 0;
  if (y < 0) y = lightVariant() ? cursor.y : 0;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void AtmosphereListDialog::fillList() {
  SendDlgItemMessage(window, kList, LB_RESETCONTENT, 0, 0);
  Interface* ip = GetCOREInterface();
  for (int i = 0; i < ip->NumAtmospheric(); ++i) {
    Atmospheric* a = ip->GetAtmospheric(i);
    if (!a || (!(filter == ALL_EFFECTS) && !(a->ClassID() == filter))) continue;
    std::string className;
    a->GetClassName(className);
    if (className.empty()) className = a->GetName();
    const std::string line = "[" + className + "]\t" + a->GetInstanceName();
    const LRESULT at = SendDlgItemMessage(window, kList, LB_ADDSTRING, 0, LPARAM(line.c_str()));
    // Ties the row to its effect by pointer, so confirm() depends on neither the text nor the row
    // order. The index comes from LB_ADDSTRING because a sorted list may insert the row anywhere;
    // a negative one means it was not added.
    if (at >= 0) SendDlgItemMessage(window, kList, LB_SETITEMDATA, WPARAM(at), LPARAM(a));
  }
}

void AtmosphereListDialog::confirm() {
  const LRESULT count = SendDlgItemMessage(window, kList, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (SendDlgItemMessage(window, kList, LB_GETSEL, WPARAM(i), 0) <= 0) continue;
    auto* a = reinterpret_cast<Atmospheric*>(SendDlgItemMessage(window, kList, LB_GETITEMDATA, WPARAM(i), 0));
    if (!a || LRESULT(intptr_t(a)) == LB_ERR) {
      assert1(__LINE__, UNIT, "a list item without its effect");
      continue;
    }
    if (callback_) callback_(a, context_);
    else if (out_) out_->push_back(a);
  }
  close(IDOK);
  // close() leaves result alone, so the 2 set by run() survives a cancel, and a confirmation gives
  // 1 even when no row was selected.
  result = 1;
}

void AtmosphereListDialog::close(int id) {
  // Comes before run() destroys the dialog: with the main window still disabled, Windows could
  // activate another application's window instead.
  EnableWindow(GetMainWindow(), true);
  EndDialog(window, id);
  done = 1;
}

INT_PTR AtmosphereListDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<AtmosphereListDialog*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_INITDIALOG:
      self = reinterpret_cast<AtmosphereListDialog*>(lParam);
      SetWindowLongPtr(hwnd, GWLP_USERDATA, LONG_PTR(self));
      // CreateDialogParam has not returned yet, so run() has not stored the handle, but fillList()
      // already needs it.
      self->window = hwnd;
      self->fillList();
      return 1;
    case WM_COMMAND: {
      if (!self) return 0;
      const unsigned id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK || (id == unsigned(kList) && code == LBN_DBLCLK)) {
        self->confirm();
        return 1;
      }
      if (id == IDCANCEL || id == 6 || id == 7) {
        self->close(int(id));
        return 1;
      }
      return 0;
    }
  }
  return 0;
}
