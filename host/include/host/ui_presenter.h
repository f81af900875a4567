#pragma once
/// \file The front end that shows the headless user-interface model: a
/// terminal line, later a browser. The host tells the installed presenter
/// about top-level windows (dialogs and windows without a parent, except
/// the hidden main window) and about what they show.
///
/// Every call runs on the owner thread of the window concerned, from inside
/// the host's window code, and so may come from several threads at once; a
/// presenter guards its own state. It may read windows (texts, children,
/// control positions) but must not create or destroy any.

#include "host/ui_types.h"

class UIPresenter {
 public:
  virtual ~UIPresenter() = default;
  /// A top-level window was created; a dialog after its WM_INITDIALOG, so
  /// its controls show their first state. Nothing is reported about a
  /// window before this call.
  virtual void WindowCreated(HWND window) {}
  /// A reported window is about to be destroyed; it and its controls can
  /// still be read.
  virtual void WindowDestroyed(HWND window) {}
  /// The caption of a reported window changed.
  virtual void CaptionChanged(HWND window, const char* caption) {}
  /// The text of a control (any descendant) of a reported window changed.
  virtual void ControlTextChanged(HWND window, HWND control, const char* text) {}
  /// A progress bar of a reported window moved (position within low..high).
  virtual void ProgressChanged(HWND window, HWND bar, int position, int low, int high) {}
  /// True while the presenter shows a progress dialog on a line another
  /// writer would also use (a terminal's last line): that writer waits.
  /// Any thread.
  virtual bool ShowsProgressLine() { return false; }
};

/// Installs the presenter (null removes it). It must stay alive while
/// installed; windows created before it was installed are not reported.
void SetUIPresenter(UIPresenter* presenter);
UIPresenter* GetUIPresenter();
