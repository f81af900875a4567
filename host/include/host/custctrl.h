#pragma once
/// \file The host's custom controls, reached through interfaces bound to
/// their windows. The status control is a line of text (its window text);
/// a dialog template makes one with DialogControlKind::CustStatus. The
/// custom button (DialogControlKind::CustButton) is a push button or a
/// check button with a caption, a tooltip and the colour it shows pressed.

#include "host/ui_types.h"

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

/// The interface of a status control; null when `hwnd` is not one.
ICustStatus* GetICustStatus(HWND hwnd);
/// Gives back an interface from GetICustStatus.
void ReleaseICustStatus(ICustStatus* status);

/// The kinds of custom button.
enum CustButtonType : int {
  CBT_PUSH = 0,   ///< a click presses it only while the mouse is down
  CBT_CHECK = 1,  ///< a click toggles it between pressed and released
};

/// A custom button's interface. A click (BM_CLICK, or the mouse) on an
/// enabled button toggles a check button, then the parent hears WM_COMMAND
/// BN_CLICKED; a disabled button ignores clicks.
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

/// The interface of a custom button; null when `hwnd` is not one.
ICustButton* GetICustButton(HWND hwnd);
/// Gives back an interface from GetICustButton.
void ReleaseICustButton(ICustButton* button);
