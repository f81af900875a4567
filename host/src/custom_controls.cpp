// The host's custom controls: spinner, custom button, colour swatch,
// custom edit and status, with the interfaces bound to their windows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

#include "host/custctrl.h"
#include "host/dialog.h"
#include "host/input.h"
#include "window_record.h"

namespace hostui {
namespace {

bool isClass(HWND hwnd, const char* name) {
  return withRecord(hwnd, false, [name](WindowRecord& r) { return r.className == name; });
}

// Packs the control's id in the low word and flag in the high word. Spinner changes carry flag 1
// from the arrows and the drag, and 0 from a cancel, a typed number or SetValue.
void sendToParent(HWND control, UINT msg, unsigned flag) {
  HWND parent = GetParent(control);
  if (!parent || !IsChild(parent, control)) return;
  SendMessage(parent, msg, MAKEWPARAM(unsigned(GetDlgCtrlID(control)), flag), LPARAM(control));
}

bool wholeValues(int type) { return type == EDITTYPE_INT || type == EDITTYPE_TIME; }

// --- Spinner ---------------------------------------------------------------

std::string formatValue(float v, int type) {
  char text[64];
  if (wholeValues(type)) {
    // limited has already brought whole values into the int range, which this conversion needs.
    std::snprintf(text, sizeof text, "%d", int(v));
    return text;
  }
  // Only the text is rounded to three decimals; the spinner keeps its full float. 0.0004 prints as
  // 0.000 and is trimmed to 0.0.
  std::snprintf(text, sizeof text, "%.3f", double(v));
  std::string s = text;
  // 1.500 shows as 1.5 and 2.000 as 2.0.
  while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
  return s;
}

float limited(const ControlState& s, float v) {
  // Comparisons with NaN fail, so clamp would let it through; the current value stands in for it.
  if (std::isnan(v)) v = s.value;
  // clamp needs ordered bounds, and this accepts limits given as 10 and 0 as the range 0 to 10.
  v = std::clamp(v, std::min(s.low, s.high), std::max(s.low, s.high));
  // Whole values within the int range (the limits may be wider).
  if (wholeValues(s.spinnerType)) v = float(std::clamp(std::nearbyint(double(v)), -2147483520.0, 2147483520.0));
  // In a whole-number spinner limited to 0 and 10, 12.7 ends as 10, and 2.5 as 2 in the default
  // rounding mode, which sends halves to the even neighbour.
  return v;
}

// Sets the value and shows it; true when it changed.
bool setSpinnerValue(HWND spinner, float v) {
  HWND edit = nullptr;
  std::string shown;
  bool changed = withState(spinner, false, [&](ControlState& s) {
    float nv = limited(s, v);
    // Compared after limiting: asking for 150 when the value already stands at an upper limit of
    // 100 is no change, and a drag then sends no message.
    bool c = nv != s.value;
    s.value = nv;
    edit = s.buddy;
    shown = formatValue(nv, s.spinnerType);
    return c;
  });
  if (edit) {
    // Written even without a change, so text that was refused or out of range gives way to the
    // real value.
    SetWindowText(edit, shown.c_str());
    withState(edit, 0, [](ControlState& s) {
      // Without this, leaving the edit could run enter on text the spinner wrote itself and
      // replace the value by its rounded form.
      s.modified = false;
      return 0;
    });
  }
  InvalidateRect(spinner, nullptr, false);
  return changed;
}

float spinnerValue(HWND spinner) {
  return withState(spinner, 0.0f, [](ControlState& s) { return s.value; });
}

// The press sends CC_SPINNER_BUTTONDOWN and makes one step, captured moves drag the value, and a
// release or a right click ends it with CC_SPINNER_BUTTONUP. The drag state sits in ControlState
// between messages.
LRESULT spinnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Signed, because a captured drag may go above the window: 0xFFF6 is -10.
  int y = int16_t(HIWORD(uintptr_t(lParam)));
  switch (msg) {
    case WM_PAINT:
      paintControl(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!IsWindowEnabled(hwnd)) return 0;
      SetCapture(hwnd);
      RECT client{};
      GetClientRect(hwnd, &client);
      // Taken before the step, so that a cancelled drag undoes the first arrow step as well.
      float before = spinnerValue(hwnd);
      float scale = withState(hwnd, 0.0f, [](ControlState& s) { return s.scale; });
      sendToParent(hwnd, CC_SPINNER_BUTTONDOWN, 0);
      // The upper arrow counts up, the lower one down.
      setSpinnerValue(hwnd, before + (y < client.bottom / 2 ? scale : -scale));
      withState(hwnd, 0, [&](ControlState& s) {
        s.dragging = true;
        s.dragY = y;
        s.dragValue = s.value;
        s.valueBefore = before;
        return 0;
      });
      sendToParent(hwnd, CC_SPINNER_CHANGE, 1);
      return 0;
    }
    case WM_MOUSEMOVE: {
      float to = 0;
      bool drag = withState(hwnd, false, [&](ControlState& s) {
        if (!s.dragging) return false;
        // Measured from the start of the drag, so rounding and limits on the way do not add up.
        // With a start of 5 at y 20 and a scale of 0.5, y 14 gives 5 + 6 * 0.5 = 8.
        to = s.dragValue + float(s.dragY - y) * s.scale;
        return true;
      });
      if (drag && setSpinnerValue(hwnd, to)) sendToParent(hwnd, CC_SPINNER_CHANGE, 1);
      return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP: {
      bool cancel = msg == WM_RBUTTONDOWN;
      float before = 0;
      bool wasDragging = withState(hwnd, false, [&](ControlState& s) {
        bool d = s.dragging;
        // Cleared before ReleaseCapture, so only the first end of a drag is handled; a later
        // button message finds it false and leaves.
        s.dragging = false;
        before = s.valueBefore;
        return d;
      });
      if (!wasDragging) return 0;
      ReleaseCapture();
      // A right click during the drag gives the value back.
      if (cancel && setSpinnerValue(hwnd, before)) sendToParent(hwnd, CC_SPINNER_CHANGE, 0);
      sendToParent(hwnd, CC_SPINNER_BUTTONUP, cancel ? 0 : 1);
      return 0;
    }
    case WM_CAPTURECHANGED:
      withState(hwnd, 0, [](ControlState& s) {
        s.dragging = false;
        return 0;
      });
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, false);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Spinner final : public ISpinnerControl {
 public:
  explicit Spinner(HWND hwnd) : hwnd_(hwnd) {}
  float GetFVal() override { return spinnerValue(hwnd_); }
  // 2147483520 is the largest float below 2^31, so the rounded value fits an int.
  int GetIVal() override { return int(std::nearbyint(std::clamp(double(GetFVal()), -2147483520.0, 2147483520.0))); }
  void SetValue(float value, bool notify) override {
    setSpinnerValue(hwnd_, value);
    // Sent on request even when the value did not change, unlike the messages from mouse moves.
    if (notify) sendToParent(hwnd_, CC_SPINNER_CHANGE, 0);
  }
  // Whole numbers pass through a float, which holds each one exactly up to 16777216.
  void SetValue(int value, bool notify) override { SetValue(float(value), notify); }
  void SetLimits(float low, float high, bool limitCurrent) override {
    withState(hwnd_, 0, [&](ControlState& s) {
      s.low = low, s.high = high;
      return 0;
    });
    // Setting the value again applies the new limits. Without limitCurrent an outside value stays
    // until the next set.
    if (limitCurrent) setSpinnerValue(hwnd_, GetFVal());
  }
  void SetScale(float scale) override {
    withState(hwnd_, 0, [scale](ControlState& s) {
      s.scale = scale;
      return 0;
    });
  }
  // Links both ways: the spinner writes its value into the edit, and Enter in the edit looks up
  // the spinner.
  void LinkToEdit(HWND edit, EditSpinnerType type) override {
    withState(hwnd_, 0, [&](ControlState& s) {
      s.buddy = edit;
      s.spinnerType = type;
      return 0;
    });
    withState(edit, 0, [this](ControlState& s) {
      s.buddy = hwnd_;
      return 0;
    });
    // Comes last because it uses the new type and edit: 2.6 linked as EDITTYPE_INT becomes 3,
    // limits permitting, and the edit shows 3.
    setSpinnerValue(hwnd_, GetFVal());
  }
  HWND GetHwnd() override { return hwnd_; }

 private:
  HWND hwnd_;
};

// --- Custom edit -------------------------------------------------------------

std::string textOf(HWND hwnd) {
  return withRecord(hwnd, std::string(), [](WindowRecord& r) { return r.text; });
}

// Enter in a custom edit: its spinner takes the number, or the parent hears of it.
void enter(HWND edit) {
  HWND spinner = withState(edit, HWND(nullptr), [](ControlState& s) {
    // Cleared first, so leaving the field after Enter does not enter the same text twice.
    s.modified = false;
    return s.buddy;
  });
  // The linked spinner may have been destroyed since LinkToEdit; the parent is then told as if
  // there were none.
  if (!spinner || !IsWindow(spinner)) {
    sendToParent(edit, WM_CUSTEDIT_ENTER, 0);
    return;
  }
  std::string text = textOf(edit);
  char* end = nullptr;
  float v = std::strtof(text.c_str(), &end);
  // strtof takes a leading number, so "12abc" counts as 12. When it reads nothing, end stays at
  // the start and the current value is shown again.
  bool number = end && end != text.c_str();
  if (setSpinnerValue(spinner, number ? v : spinnerValue(spinner)))
    sendToParent(spinner, CC_SPINNER_CHANGE, 0);
}

// Catches Enter and loss of focus and hands the rest, the focus message included, to editProc.
LRESULT custEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        enter(hwnd);
        return 0;
      }
      break;
    case WM_CHAR:
      // The key press has already been handled, so its character must not reach editProc.
      if (wParam == '\r') return 0;
      break;
    case WM_KILLFOCUS:
      if (withState(hwnd, false, [](ControlState& s) { return s.modified; })) enter(hwnd);
      break;
  }
  return editProc(hwnd, msg, wParam, lParam);
}

class CustEdit final : public ICustEdit {
 public:
  explicit CustEdit(HWND hwnd) : hwnd_(hwnd) {}
  void GetText(char* buffer, int size) override { GetWindowText(hwnd_, buffer, size); }
  void SetText(const char* text) override { SetWindowText(hwnd_, text ? text : ""); }
  void SetText(int value) override { SetText(std::to_string(value).c_str()); }
  void SetText(float value, int precision) override {
    char text[64];
    // At most a sign, 39 digits, a point and 9 decimals, which fits the 64 bytes.
    std::snprintf(text, sizeof text, "%.*f", std::clamp(precision, 0, 9), double(value));
    SetText(text);
  }
  int GetInt(bool* valid) override {
    std::string t = textOf(hwnd_);
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    // Valid means the whole text was a number: "42" is, "42px" is not though 42 is returned, and
    // an empty text gives 0 and false.
    if (valid) *valid = !t.empty() && end && *end == 0;
    // Where long has 64 bits, strtol can return more than an int holds.
    return int(std::clamp<long>(v, -2147483647L - 1, 2147483647L));
  }
  float GetFloat(bool* valid) override {
    std::string t = textOf(hwnd_);
    char* end = nullptr;
    float v = std::strtof(t.c_str(), &end);
    if (valid) *valid = !t.empty() && end && *end == 0;
    return v;
  }
  void Enable(bool enable) override { EnableWindow(hwnd_, enable); }
  HWND GetHwnd() override { return hwnd_; }

 private:
  HWND hwnd_;
};

// --- Custom button -----------------------------------------------------------

bool isInside(HWND hwnd, LPARAM lParam) {
  RECT r{};
  GetClientRect(hwnd, &r);
  int x = int16_t(LOWORD(uintptr_t(lParam))), y = int16_t(HIWORD(uintptr_t(lParam)));
  return x >= 0 && y >= 0 && x < r.right && y < r.bottom;
}

void setPushed(HWND hwnd, bool pushed) {
  withState(hwnd, 0, [pushed](ControlState& s) {
    s.pushed = pushed;
    return 0;
  });
  InvalidateRect(hwnd, nullptr, false);
}

void clickCustom(HWND hwnd) {
  if (!IsWindowEnabled(hwnd)) return;
  withState(hwnd, 0, [](ControlState& s) {
    // Toggled before the parent is told, so its handler reads the new state.
    if (s.buttonType == CBT_CHECK) s.check = s.check ? 0 : 1;
    return 0;
  });
  InvalidateRect(hwnd, nullptr, false);
  notifyParent(hwnd, BN_CLICKED);
}

LRESULT custButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      paintControl(hwnd);
      return 0;
    case BM_CLICK:
      clickCustom(hwnd);
      return 0;
    case BM_GETCHECK:
      return LRESULT(withState(hwnd, WPARAM(0), [](ControlState& s) { return s.check; }));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!IsWindowEnabled(hwnd)) return 0;
      SetCapture(hwnd);
      setPushed(hwnd, true);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == hwnd) setPushed(hwnd, isInside(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != hwnd) return 0;
      // Read first, because WM_CAPTURECHANGED clears the flag. A press dragged off the button and
      // released there clicks nothing.
      bool pushed = withState(hwnd, false, [](ControlState& s) { return s.pushed; });
      ReleaseCapture();
      setPushed(hwnd, false);
      if (pushed && isInside(hwnd, lParam)) clickCustom(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED:
      setPushed(hwnd, false);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, false);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class CustButton final : public ICustButton {
 public:
  explicit CustButton(HWND hwnd) : hwnd_(hwnd) {}
  void SetType(CustButtonType type) override { set([type](ControlState& s) { s.buttonType = type; }); }
  CustButtonType GetType() override {
    return CustButtonType(withState(hwnd_, 0, [](ControlState& s) { return s.buttonType; }));
  }
  void SetCheck(bool checked) override { set([checked](ControlState& s) { s.check = checked ? 1 : 0; }); }
  bool IsChecked() override { return withState(hwnd_, false, [](ControlState& s) { return s.check != 0; }); }
  void SetText(const char* text) override { SetWindowText(hwnd_, text ? text : ""); }
  void GetText(char* buffer, int size) override { GetWindowText(hwnd_, buffer, size); }
  void SetHighlightColor(COLORREF color) override { set([color](ControlState& s) { s.color = color; }); }
  COLORREF GetHighlightColor() override {
    return withState(hwnd_, COLORREF(0), [](ControlState& s) { return s.color; });
  }
  void SetTooltip(bool on, const char* text) override {
    set([on, text](ControlState& s) {
      s.tooltipOn = on;
      if (text) s.tooltip = text;
    });
  }
  void GetTooltip(char* buffer, int size) override {
    if (!buffer || size <= 0) return;
    std::string shown = withState(hwnd_, std::string(), [](ControlState& s) {
      return s.tooltipOn ? s.tooltip : std::string();
    });
    // One byte is kept for the terminator: size 5 and "Browse" give "Brow".
    size_t n = std::min(shown.size(), size_t(size - 1));
    shown.copy(buffer, n);
    buffer[n] = 0;
  }
  void Enable(bool enable) override { EnableWindow(hwnd_, enable); }
  bool IsEnabled() override { return IsWindowEnabled(hwnd_); }
  HWND GetHwnd() override { return hwnd_; }

 private:
  template <class F>
  void set(F f) {
    withState(hwnd_, 0, [&](ControlState& s) {
      f(s);
      return 0;
    });
    InvalidateRect(hwnd_, nullptr, false);
  }
  HWND hwnd_;
};

// --- Colour swatch -------------------------------------------------------------

class ColorSwatch final : public IColorSwatch {
 public:
  explicit ColorSwatch(HWND hwnd) : hwnd_(hwnd) {}
  COLORREF GetColor() override { return withState(hwnd_, COLORREF(0), [](ControlState& s) { return s.color; }); }
  void SetColor(COLORREF color, bool notify) override {
    withState(hwnd_, 0, [color](ControlState& s) {
      // Keeps the three colour bytes of a COLORREF and drops the top one: 0x01FF8040 becomes
      // 0xFF8040.
      s.color = color & 0xFFFFFF;
      return 0;
    });
    InvalidateRect(hwnd_, nullptr, false);
    if (notify) sendToParent(hwnd_, CC_COLOR_CHANGE, 1);
  }
  HWND GetHwnd() override { return hwnd_; }

 private:
  HWND hwnd_;
};

// --- Status -----------------------------------------------------------------------

class StatusInterface final : public ICustStatus {
 public:
  explicit StatusInterface(HWND hwnd) : hwnd_(hwnd) {}
  void SetText(const char* text) override { SetWindowText(hwnd_, text ? text : ""); }
  void GetText(char* buffer, int size) override { GetWindowText(hwnd_, buffer, size); }
  HWND GetHwnd() override { return hwnd_; }

 private:
  HWND hwnd_;
};

template <class I, class T>
I* bind(HWND hwnd, const char* className) {
  // The class check keeps an interface from being bound to a window of another kind. Null also
  // stands for a failed allocation.
  return isClass(hwnd, className) ? new (std::nothrow) T(hwnd) : nullptr;
}

void registerClass(const char* name, WNDPROC proc) {
  WNDCLASS wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  wc.style = CS_DBLCLKS;
  wc.hCursor = LoadCursor(nullptr, std::string(name) == CUSTEDIT_CLASS ? IDC_IBEAM : IDC_ARROW);
  RegisterClass(&wc);
}

}  // namespace

// registerBuiltinClasses calls this inside its call_once, so there is no guard here.
void registerCustomControlClasses() {
  registerClass(CUSTSTATUS_CLASS, paintProc);
  registerClass(SPINNER_CLASS, spinnerProc);
  registerClass(CUSTBUTTON_CLASS, custButtonProc);
  registerClass(COLORSWATCH_CLASS, paintProc);
  registerClass(CUSTEDIT_CLASS, custEditProc);
}

}  // namespace hostui

using namespace hostui;

// Each successful call makes a new wrapper, which the caller ends with the matching Release
// function; the window itself is unaffected.
ICustStatus* GetICustStatus(HWND hwnd) { return bind<ICustStatus, StatusInterface>(hwnd, CUSTSTATUS_CLASS); }
ISpinnerControl* GetISpinner(HWND hwnd) { return bind<ISpinnerControl, Spinner>(hwnd, SPINNER_CLASS); }
ICustButton* GetICustButton(HWND hwnd) { return bind<ICustButton, CustButton>(hwnd, CUSTBUTTON_CLASS); }
IColorSwatch* GetIColorSwatch(HWND hwnd) { return bind<IColorSwatch, ColorSwatch>(hwnd, COLORSWATCH_CLASS); }
ICustEdit* GetICustEdit(HWND hwnd) { return bind<ICustEdit, CustEdit>(hwnd, CUSTEDIT_CLASS); }

// The casts are unchecked: each pointer must come from the Get function of the same kind. Null is
// fine, since delete ignores it.
void ReleaseICustStatus(ICustStatus* p) { delete static_cast<StatusInterface*>(p); }
void ReleaseISpinner(ISpinnerControl* p) { delete static_cast<Spinner*>(p); }
void ReleaseICustButton(ICustButton* p) { delete static_cast<CustButton*>(p); }
void ReleaseIColorSwatch(IColorSwatch* p) { delete static_cast<ColorSwatch*>(p); }
void ReleaseICustEdit(ICustEdit* p) { delete static_cast<CustEdit*>(p); }
