#pragma once
// A dialog driven the way a front end drives it: input through the router
// and semantic actions, and what the dialog heard in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/custctrl.h"
#include "host/dialog.h"
#include "host/input.h"
#include "host/input_router.h"
#include "host/module_loader.h"
#include "host/window.h"

namespace uifixture {

enum Id : int {
  OK = 1,
  DISABLED = 3,
  EDIT = 10,
  LIST = 20,
  CHECK = 30,
  SPIN_EDIT = 40,
  SPINNER = 41,
  COMBO = 50,
};

using K = DialogControlKind;
inline const DialogControl controls[] = {
    {OK, K::Button, "OK", 4, 4, 40, 14, nullptr, BS_DEFPUSHBUTTON},
    {DISABLED, K::Button, "Off", 48, 4, 40, 14, nullptr, WS_DISABLED},
    {EDIT, K::Edit, "", 4, 22, 80, 12},
    {LIST, K::ListBox, "", 4, 38, 80, 40, nullptr, LBS_SORT | LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL},
    {CHECK, K::CheckBox, "Check", 92, 4, 60, 10},
    {SPIN_EDIT, K::CustEdit, "", 92, 22, 30, 12},
    {SPINNER, K::Spinner, "", 122, 22, 8, 12},
    {COMBO, K::ComboBox, "", 92, 38, 60, 60, nullptr, CBS_DROPDOWNLIST},
};
inline const DialogTemplate dialogs[] = {{700, "Driven", 160, 100, controls, int(std::size(controls))}};
inline const LibResourceTable resources = {nullptr, 0, nullptr, 0, dialogs, 1};

/// What the dialog heard: "command <id> <code>", "spinner <id> <flag>" and
/// the keys held when it heard it ("+shift", "+ctrl").
inline std::vector<std::string> heard;

inline INT_PTR dialogProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  std::string keys = std::string(GetKeyState(VK_SHIFT) < 0 ? " +shift" : "") +
                     (GetKeyState(VK_CONTROL) < 0 ? " +ctrl" : "");
  std::string what = std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)) + keys;
  switch (msg) {
    case WM_COMMAND: heard.push_back("command " + what); return 1;
    case CC_SPINNER_CHANGE: heard.push_back("spinner " + what); return 1;
    case CC_SPINNER_BUTTONUP: heard.push_back("spinner up " + what); return 1;
  }
  return 0;
}

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static HINSTANCE module = RegisterLinkedModule("ui-fixture", &resources);
    ClearInput();
    dlg = CreateDialogParam(module, 700, nullptr, dialogProc, 0);
    ASSERT_NE(dlg, nullptr);
    SetWindowPos(dlg, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pump();
    heard.clear();
  }
  void TearDown() override {
    DestroyWindow(dlg);
    ClearInput();
    ClipCursor(nullptr);
  }
  /// Hands every queued event and message to its window.
  static void pump() {
    MSG m;
    for (int guard = 0; guard < 10000; ++guard) {
      if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessage(&m);
        continue;
      }
      if (PendingInputCount() == 0) return;
    }
    ADD_FAILURE() << "events that never reached a window";
  }
  HWND item(int id) const { return GetDlgItem(dlg, id); }
  /// A control's point on the screen: its centre, or an offset from its top left.
  POINT at(int id, int dx = -1, int dy = -1) const {
    RECT r{};
    GetWindowRect(item(id), &r);
    return POINT{dx < 0 ? (r.left + r.right) / 2 : r.left + dx, dy < 0 ? (r.top + r.bottom) / 2 : r.top + dy};
  }
  void click(POINT p, unsigned modifiers = 0) {
    InputClick(p.x, p.y, modifiers);
    pump();
  }
  std::string text(int id) const {
    char buffer[128];
    GetWindowText(item(id), buffer, sizeof buffer);
    return buffer;
  }
  HWND dlg = nullptr;
};

}  // namespace uifixture
