#pragma once
/// \file The headless user-interface model: window classes, cursors, string
/// loading and the custom-control start-up call. Windows and their messages
/// are in host/window.h, dialogs in host/dialog.h, the host's custom
/// controls in host/custctrl.h, and the front end that shows them in
/// host/ui_presenter.h.

#include <cstdint>
#include <string>

#include "host/plugin.h"
#include "host/ui_types.h"

/// Class style: the class's windows get double clicks (WM_LBUTTONDBLCLK);
/// without it a double click is a second WM_LBUTTONDOWN.
constexpr UINT CS_DBLCLKS = 0x0008;

/// A window class registration.
struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  const char* lpszMenuName = nullptr;
  const char* lpszClassName = nullptr;
};

/// Registers a window class; 0 when a class of that name and module exists.
ATOM RegisterClass(const WNDCLASS* wc);
/// Removes a class registration; false when there is none.
bool UnregisterClass(const char* className, HINSTANCE hInstance);
/// Copies a registration; false when no class of that name exists.
bool GetClassInfo(HINSTANCE hInstance, const char* className, WNDCLASS* out);
/// Number of window classes registered so far (any module).
int RegisteredClassCount();

/// Loads a cursor resource of a module; null when the module has no such
/// cursor. A null module gives the host's own cursors (IDC_ARROW and the
/// others of host/input.h), which need no DestroyCursor.
HCURSOR LoadCursor(HINSTANCE hInstance, int resourceId);
bool DestroyCursor(HCURSOR cursor);
/// Resource id of a live cursor; -1 for a null or destroyed one.
int CursorResourceId(HCURSOR cursor);
/// Number of cursors loaded and not destroyed.
int LiveCursorCount();

/// Loads string-table entry `id` of a module into `buffer` (at most size - 1
/// characters and a terminating zero); returns the characters copied, 0 when
/// the entry is missing.
int LoadString(HINSTANCE hInstance, UINT id, char* buffer, int size);

/// Start-up of the host's custom controls for a module; counted for tests.
void InitCustomControls(HINSTANCE hInstance);
void InitCommonControls();
int CustomControlInitCount();

/// The default window procedure: keeps the window text (WM_SETTEXT,
/// WM_GETTEXT, WM_GETTEXTLENGTH), destroys the window on WM_CLOSE, erases
/// with the class's background brush (WM_ERASEBKGND), validates on
/// WM_PAINT, and answers 0 to everything else.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
