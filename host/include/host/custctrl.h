#pragma once
/// \file The host's custom controls, reached through interfaces bound to
/// their windows. The status control is a line of text (its window text);
/// a dialog template makes one with DialogControlKind::CustStatus.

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
