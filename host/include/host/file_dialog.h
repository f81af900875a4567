#pragma once
/// \file The file-open dialog. The headless host has no screen: an installed
/// handler answers it (a test, later the browser front end); without one no
/// file is chosen.

#include <functional>
#include <string>

#include "host/ui_types.h"

// Flags of OPENFILENAME::flags.
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;  ///< no "Open as read-only" box
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;  ///< ask before a missing file is created
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

/// What the dialog shows, and the file chosen.
struct OPENFILENAME {
  HWND owner = nullptr;
  std::string filterName = "All files";  ///< the filter's caption
  std::string filterPattern = "*.*";     ///< its pattern
  std::string defaultExtension;          ///< added to a typed name without one ("cfg")
  std::string title;
  std::string initialDir;  ///< where the dialog opens; "" for the folder of `file`
  std::string file;        ///< in: the initial file name; out: the full path chosen
  DWORD flags = 0;
};

/// Answers the dialog in place of the user: true with `file` set to the
/// path chosen, false for Cancel.
using FileDialogHandler = std::function<bool(OPENFILENAME& request)>;

/// Shows the dialog; true when a file was chosen (its path is in `request.file`).
bool GetOpenFileName(OPENFILENAME& request);
/// Installs the handler that answers the dialog (empty removes it) and
/// returns the one it replaces.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);
