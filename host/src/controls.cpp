// The host's built-in control classes and the status control's interface.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "host/custctrl.h"
#include "host/dialog.h"
#include "window_record.h"

namespace hostui {
namespace {

bool isAutoCheck(DWORD style) { return (style & 0xF) == BS_AUTOCHECKBOX; }
bool isAutoRadio(DWORD style) { return (style & 0xF) == BS_AUTORADIOBUTTON; }

// A click: an automatic check box toggles, an automatic radio button is
// checked and its radio siblings cleared, then the parent hears of it.
void click(HWND button) {
  HWND parent = nullptr;
  int id = 0;
  {
    std::lock_guard lock(recordMutex());
    WindowRecord* r = findRecord(button);
    if (!r) return;
    parent = r->parent;
    id = r->id;
    if (isAutoCheck(r->style)) r->check = r->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    if (isAutoRadio(r->style)) {
      if (WindowRecord* p = findRecord(parent))
        for (HWND sibling : p->children)
          if (WindowRecord* s = findRecord(sibling);
              s && s->className == BUTTON_CLASS && isAutoRadio(s->style))
            s->check = BST_UNCHECKED;
      r->check = BST_CHECKED;
    }
  }
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(unsigned(id), BN_CLICKED), LPARAM(button));
}

LRESULT buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_CLICK:
    case WM_LBUTTONUP:
      click(hwnd);
      return 0;
    case BM_GETCHECK:
      return LRESULT(withRecord(hwnd, WPARAM(0), [](WindowRecord& r) { return r.check; }));
    case BM_SETCHECK:
      withRecord(hwnd, 0, [wParam](WindowRecord& r) {
        r.check = wParam;
        return 0;
      });
      InvalidateRect(hwnd, nullptr, true);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT progressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg < PBM_SETRANGE || msg > PBM_GETPOS) return DefWindowProc(hwnd, msg, wParam, lParam);
  int position = 0, low = 0, high = 0;
  bool moved = false;
  LRESULT answer = withRecord(hwnd, LRESULT(0), [&](WindowRecord& r) -> LRESULT {
    LRESULT old = r.position;
    switch (msg) {
      case PBM_SETRANGE:
        old = MAKELPARAM(unsigned(r.rangeLow), unsigned(r.rangeHigh));
        r.rangeLow = int(int16_t(LOWORD(uintptr_t(lParam))));
        r.rangeHigh = int(int16_t(HIWORD(uintptr_t(lParam))));
        break;
      case PBM_SETRANGE32:
        old = MAKELPARAM(unsigned(r.rangeLow), unsigned(r.rangeHigh));
        r.rangeLow = int(wParam);
        r.rangeHigh = int(lParam);
        break;
      case PBM_SETPOS:
        r.position = int(wParam);
        break;
      case PBM_DELTAPOS:
        r.position += int(wParam);
        break;
      case PBM_GETRANGE:
        return wParam ? r.rangeLow : r.rangeHigh;
      case PBM_GETPOS:
        return r.position;
      default:
        return 0;
    }
    int lo = std::min(r.rangeLow, r.rangeHigh), hi = std::max(r.rangeLow, r.rangeHigh);
    int before = int(old);
    r.position = std::clamp(r.position, lo, hi);
    moved = msg == PBM_SETRANGE || msg == PBM_SETRANGE32 || r.position != before;
    position = r.position;
    low = r.rangeLow;
    high = r.rangeHigh;
    return old;
  });
  if (moved) {
    notifyProgress(hwnd, position, low, high);
    InvalidateRect(hwnd, nullptr, true);
  }
  return answer;
}

class StatusInterface final : public ICustStatus {
 public:
  explicit StatusInterface(HWND hwnd) : hwnd_(hwnd) {}
  void SetText(const char* text) override { SetWindowText(hwnd_, text ? text : ""); }
  void GetText(char* buffer, int size) override { GetWindowText(hwnd_, buffer, size); }
  HWND GetHwnd() override { return hwnd_; }

 private:
  HWND hwnd_;
};

void registerClass(const char* name, WNDPROC proc) {
  WNDCLASS wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

}  // namespace

void registerBuiltinClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    registerClass(BUTTON_CLASS, buttonProc);
    registerClass(STATIC_CLASS, DefWindowProc);
    registerClass(EDIT_CLASS, DefWindowProc);
    registerClass(PROGRESS_CLASS, progressProc);
    registerClass(CUSTSTATUS_CLASS, DefWindowProc);
    registerClass(CUSTBUTTON_CLASS, custButtonProc);
    registerClass(SPINNER_CLASS, DefWindowProc);
    registerClass(LISTBOX_CLASS, listBoxProc);
    registerClass(COMBOBOX_CLASS, comboBoxProc);
    registerClass(DIALOG_CLASS, dialogWindowProc);
    registerClass("HostMainWindow", DefWindowProc);
  });
}

}  // namespace hostui

using namespace hostui;

ICustStatus* GetICustStatus(HWND hwnd) {
  bool isStatus =
      withRecord(hwnd, false, [](WindowRecord& r) { return r.className == CUSTSTATUS_CLASS; });
  return isStatus ? new (std::nothrow) StatusInterface(hwnd) : nullptr;
}

void ReleaseICustStatus(ICustStatus* status) { delete static_cast<StatusInterface*>(status); }
