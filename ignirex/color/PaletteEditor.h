#pragma once
/// \file The state a rollout keeps for its palette editor control (window
/// class "ColorFieldClass"), and the control's attachment to it: a rollout
/// sends the control WM_USER with the state's address, and the control
/// keeps it in its user-data slot until it is destroyed. The editor's
/// painting and knot editing are not built yet; the control answers every
/// other message with the default procedure.

#include "host/math.h"
#include "host/window.h"

class cColorField;
class cPal;

/// The message that attaches a state to the control (lParam: the state).
constexpr UINT PALETTE_EDITOR_ATTACH = WM_USER;

class PaletteEditor {
 public:
  /// The field shown; with a window attached, the image goes stale and the
  /// window is repainted.
  void setColorField(cColorField* field);
  cColorField* colorField = nullptr;
  /// The cached colour image must be made again.
  bool imageStale = false;
  /// The attached control window, null when detached.
  HWND window = nullptr;
  /// The knot the colour picker is aimed at, and the colour it shows; no
  /// palette while no picker is open.
  cPal* pickerPalette = nullptr;
  int pickerKnot = -1;
  Color pickerColor;
};

/// The window procedure of "ColorFieldClass".
LRESULT PaletteEditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
