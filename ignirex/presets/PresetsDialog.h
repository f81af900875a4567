#pragma once
/// \file The presets dialog of a Fire (save, load, remove and import
/// presets, choose the preset file) and the import dialog it opens.

#include <string>

#include "host/ui_types.h"

class Fire;

// Controls of the presets dialog.
enum PresetsDialogControl : int {
  IDC_PRESET_NAME = 1026,  ///< combo box: the preset name, typed or picked
  IDC_PRESET_APPEARANCE = 1044,
  IDC_PRESET_PARTICLES = 1045,
  IDC_PRESET_TOPOLOGY = 1046,
  IDC_PRESET_FRACTALS = 1047,
  IDC_PRESET_MAPPING = 1048,
  IDC_PRESET_MISC = 1049,
  IDC_PRESET_AT_CURRENT_TIME = 1602,
  IDC_PRESET_LOAD = 1606,
  IDC_PRESET_SAVE = 1028,
  IDC_PRESET_REMOVE = 1029,
  IDC_PRESET_IMPORT = 1031,
  IDC_PRESET_SET_FILE = 1032,
  IDC_PRESET_CLOSE = 1030,
};

// Controls of the import dialog (besides IDOK "Import" and IDCANCEL).
enum ImportDialogControl : int {
  IDC_IMPORT_LIST = 1098,       ///< the source's presets, several selections
  IDC_IMPORT_OVERWRITE = 1099,  ///< replace existing presets without asking
};

/// The check box of block b (bit b of a block mask).
extern const int PresetBlockCheckBoxes[6];

/// Runs the presets dialog for `fire`, modal, owned by `owner` (the main
/// window when null). Only one is open at a time: a second call while one
/// is open does nothing.
void runPresetsDialog(Fire* fire, HWND owner);

/// What the import dialog copies: presets of `source` into `target`.
struct ImportRequest {
  std::string source;
  std::string target;
};

/// The dialog procedures (lParam of WM_INITDIALOG: the Fire, the ImportRequest).
INT_PTR PresetsDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ImportDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
