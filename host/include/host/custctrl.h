#pragma once
/// \file The host's custom controls, reached through interfaces bound to
/// their windows: the status control (a line of text), the spinner (a
/// number edited with two arrows and shown in a linked custom edit), the
/// custom button (a push or check button with a highlight colour), the
/// colour swatch and the custom edit. A dialog template makes them with the
/// DialogControlKind of the same name. Every interface is released with
/// its Release function; the control itself lives on with its window.
///
/// What they tell their parent window:
/// - spinner: CC_SPINNER_BUTTONDOWN when an arrow is pressed, then
///   CC_SPINNER_CHANGE for every change of the value (an arrow, a drag, or
///   Enter in the linked edit), then CC_SPINNER_BUTTONUP; wParam
///   MAKEWPARAM(id, flag), lParam the spinner's window. The flag of a
///   change is 1 while an arrow is held, the flag of the button-up 1 when
///   the change is kept (0: a right click during the drag gave it back).
/// - custom edit: WM_CUSTEDIT_ENTER (wParam id, lParam window) on Enter or
///   when it loses the focus after a change; a linked spinner takes it.
/// - custom button: WM_COMMAND BN_CLICKED (a check-type button toggles first).
/// - colour swatch: CC_COLOR_CHANGE (wParam MAKEWPARAM(id, 1), lParam
///   window) when a prompt gives it a new colour (see host/prompt.h).

#include "host/paramui.h"
#include "host/ui_types.h"

// Window classes of the custom controls.
constexpr const char* CUSTSTATUS_CLASS = "CustStatus";
constexpr const char* SPINNER_CLASS = "SpinnerControl";
constexpr const char* CUSTBUTTON_CLASS = "CustButton";
constexpr const char* COLORSWATCH_CLASS = "ColorSwatch";
constexpr const char* CUSTEDIT_CLASS = "CustEdit";

constexpr UINT CC_SPINNER_CHANGE = 0x0400 + 0x600;
constexpr UINT CC_SPINNER_BUTTONDOWN = 0x0400 + 0x601;
constexpr UINT CC_SPINNER_BUTTONUP = 0x0400 + 0x602;
constexpr UINT CC_COLOR_CHANGE = 0x0400 + 0x603;
constexpr UINT WM_CUSTEDIT_ENTER = 0x0400 + 0x604;

/// A status control's interface.
class ICustStatus {
 public:
  /// Shows `text` (null shows nothing); the control is repainted.
  virtual void SetText(const char* text) = 0;
  /// Copies the text shown (at most size - 1 characters).
  virtual void GetText(char* buffer, int size) = 0;
  /// The control's window.
  virtual HWND GetHwnd() = 0;

 protected:
  ~ICustStatus() = default;  ///< released through ReleaseICustStatus
};

/// A spinner's interface. The value is kept within the limits; an integer
/// spinner (EDITTYPE_INT, EDITTYPE_TIME) keeps whole values.
class ISpinnerControl {
 public:
  virtual float GetFVal() = 0;
  virtual int GetIVal() = 0;
  /// Sets the value (clamped to the limits) and shows it in the linked
  /// edit; `notify` sends CC_SPINNER_CHANGE.
  virtual void SetValue(float value, bool notify) = 0;
  virtual void SetValue(int value, bool notify) = 0;
  /// New limits; `limitCurrent` clamps the current value to them.
  virtual void SetLimits(float low, float high, bool limitCurrent = true) = 0;
  /// The change per arrow click and per pixel of a drag.
  virtual void SetScale(float scale) = 0;
  /// Shows the value in the custom edit `edit`, formatted by `type`; Enter
  /// there sets the value.
  virtual void LinkToEdit(HWND edit, EditSpinnerType type) = 0;
  virtual HWND GetHwnd() = 0;

 protected:
  ~ISpinnerControl() = default;
};

/// The kinds of custom button.
enum CustButtonType : int {
  CBT_PUSH = 0,   ///< a click presses it only while the mouse is down
  CBT_CHECK = 1,  ///< a click toggles it between pressed and released
};

/// A custom button's interface. A click (BM_CLICK, or the mouse pressed and
/// released over it) on an enabled button toggles a check button, then the
/// parent hears WM_COMMAND BN_CLICKED; a disabled button ignores clicks.
class ICustButton {
 public:
  virtual void SetType(CustButtonType type) = 0;
  virtual CustButtonType GetType() = 0;
  /// Presses or releases a check button (no notification).
  virtual void SetCheck(bool pressed) = 0;
  virtual bool IsChecked() = 0;
  /// The caption (the window text).
  virtual void SetText(const char* text) = 0;
  virtual void GetText(char* buffer, int size) = 0;
  /// The colour of the button's face while it is pressed.
  virtual void SetHighlightColor(COLORREF color) = 0;
  virtual COLORREF GetHighlightColor() = 0;
  /// Shows `text` as the tooltip while `on`.
  virtual void SetTooltip(bool on, const char* text) = 0;
  /// Copies the tooltip (empty while it is off).
  virtual void GetTooltip(char* buffer, int size) = 0;
  virtual void Enable(bool enable = true) = 0;
  virtual bool IsEnabled() = 0;
  virtual HWND GetHwnd() = 0;

 protected:
  ~ICustButton() = default;  ///< released through ReleaseICustButton
};

/// A colour swatch's interface.
class IColorSwatch {
 public:
  virtual COLORREF GetColor() = 0;
  /// Shows `color`; `notify` sends CC_COLOR_CHANGE.
  virtual void SetColor(COLORREF color, bool notify = false) = 0;
  virtual HWND GetHwnd() = 0;

 protected:
  ~IColorSwatch() = default;
};

/// A custom edit's interface.
class ICustEdit {
 public:
  virtual void GetText(char* buffer, int size) = 0;
  virtual void SetText(const char* text) = 0;
  virtual void SetText(int value) = 0;
  /// The value with `precision` decimals.
  virtual void SetText(float value, int precision = 3) = 0;
  /// The text as a number; `valid` (optional) tells whether all of it was one.
  virtual int GetInt(bool* valid = nullptr) = 0;
  virtual float GetFloat(bool* valid = nullptr) = 0;
  virtual void Enable(bool enable = true) = 0;
  virtual HWND GetHwnd() = 0;

 protected:
  ~ICustEdit() = default;
};

/// The interface of a control of that kind; null when `hwnd` is not one
/// (or no memory is left for the interface).
ICustStatus* GetICustStatus(HWND hwnd);
ISpinnerControl* GetISpinner(HWND hwnd);
ICustButton* GetICustButton(HWND hwnd);
IColorSwatch* GetIColorSwatch(HWND hwnd);
ICustEdit* GetICustEdit(HWND hwnd);
/// Give back an interface (null is ignored).
void ReleaseICustStatus(ICustStatus* status);
void ReleaseISpinner(ISpinnerControl* spinner);
void ReleaseICustButton(ICustButton* button);
void ReleaseIColorSwatch(IColorSwatch* swatch);
void ReleaseICustEdit(ICustEdit* edit);
