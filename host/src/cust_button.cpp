// The host's custom button: a push or check button with a caption, a
// tooltip and the colour it shows pressed.
#include <algorithm>
#include <cstring>
#include <new>

#include "host/custctrl.h"
#include "host/dialog.h"
#include "window_record.h"

namespace hostui {
namespace {

// An enabled check button toggles; then the parent hears of the click.
void clickCustButton(HWND button) {
  HWND parent = nullptr;
  int id = 0;
  // The enabled test, the toggle and the copies of parent and id happen in one record access, so
  // the later message needs nothing more from the record.
  const bool clicked = withRecord(button, false, [&](WindowRecord& r) {
    if (r.style & WS_DISABLED) return false;
    if (r.buttonType == CBT_CHECK) r.check = r.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    parent = r.parent;
    id = r.id;
    return true;
  });
  if (!clicked) return;
  InvalidateRect(button, nullptr, true);
  // Sent after the toggle, so a handler that asks with BM_GETCHECK gets the new state.
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(unsigned(id), BN_CLICKED), LPARAM(button));
}

// Holds nothing but the handle. The state lives in the window's record, so several wrappers of one
// window agree and deleting one leaves the window in place.
class CustButton final : public ICustButton {
 public:
  explicit CustButton(HWND hwnd) : hwnd_(hwnd) {}
  void SetType(CustButtonType type) override {
    set([type](WindowRecord& r) { r.buttonType = type; });
  }
  CustButtonType GetType() override {
    return CustButtonType(withRecord(hwnd_, 0, [](WindowRecord& r) { return r.buttonType; }));
  }
  void SetCheck(bool pressed) override {
    set([pressed](WindowRecord& r) { r.check = pressed ? BST_CHECKED : BST_UNCHECKED; });
  }
  bool IsChecked() override {
    return withRecord(hwnd_, false, [](WindowRecord& r) { return r.check == BST_CHECKED; });
  }
  void SetText(const char* text) override { SetWindowText(hwnd_, text ? text : ""); }
  void GetText(char* buffer, int size) override { GetWindowText(hwnd_, buffer, size); }
  void SetHighlightColor(COLORREF color) override {
    set([color](WindowRecord& r) { r.highlight = color; });
  }
  COLORREF GetHighlightColor() override {
    return withRecord(hwnd_, COLORREF(0), [](WindowRecord& r) { return r.highlight; });
  }
  void SetTooltip(bool on, const char* text) override {
    set([on, text](WindowRecord& r) {
      r.tooltipOn = on;
      // Null keeps the stored text, so a caller can switch the tooltip on or off without repeating
      // it.
      if (text) r.tooltip = text;
    });
  }
  void GetTooltip(char* buffer, int size) override {
    if (!buffer || size <= 0) return;
    withRecord(hwnd_, 0, [&](WindowRecord& r) {
      const std::string shown = r.tooltipOn ? r.tooltip : std::string();
      // Leaves room for the terminator: size 5 and "Render" give "Rend", and size 1 gives an empty
      // string.
      const size_t n = std::min(shown.size(), size_t(size - 1));
      std::memcpy(buffer, shown.data(), n);
      buffer[n] = 0;
      return 0;
    });
  }
  void Enable(bool enable) override { EnableWindow(hwnd_, enable); }
  bool IsEnabled() override { return IsWindowEnabled(hwnd_); }
  HWND GetHwnd() override { return hwnd_; }

 private:
  // Setters of record fields go through here so that each change is followed by a repaint.
  template <class F>
  void set(F f) {
    withRecord(hwnd_, 0, [&](WindowRecord& r) {
      f(r);
      return 0;
    });
    InvalidateRect(hwnd_, nullptr, true);
  }
  HWND hwnd_;
};

}  // namespace

LRESULT custButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_CLICK:
    // Both messages lead to the same click, whose enabled test covers them.
    case WM_LBUTTONUP:
      clickCustButton(hwnd);
      return 0;
    case BM_GETCHECK:
      return LRESULT(withRecord(hwnd, WPARAM(0), [](WindowRecord& r) { return r.check; }));
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace hostui

using namespace hostui;

ICustButton* GetICustButton(HWND hwnd) {
  const bool isButton =
      withRecord(hwnd, false, [](WindowRecord& r) { return r.className == CUSTBUTTON_CLASS; });
  // The caller owns the wrapper and gives it back through ReleaseICustButton; another window class
  // or a failed allocation gives null.
  return isButton ? new (std::nothrow) CustButton(hwnd) : nullptr;
}

// The cast is unchecked, so the pointer has to come from GetICustButton. Null is allowed, as
// delete ignores it.
void ReleaseICustButton(ICustButton* button) { delete static_cast<CustButton*>(button); }
