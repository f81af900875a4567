#pragma once
/// \file Keyboard and mouse state: virtual keys, the focus, the mouse
/// capture, the state of the keys and the cursor shown. The input router
/// (host/input_router.h) changes them as events arrive; windows read them.

#include "host/ui_types.h"

// Virtual keys.
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;  ///< Alt
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;  ///< Page Up
constexpr UINT VK_NEXT = 0x22;   ///< Page Down
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_DELETE = 0x2E;

// Mouse-message key flags (wParam of WM_MOUSEMOVE and the button messages).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

/// A key's state: the high bit (the value is negative) while it is down.
/// Shift, Ctrl, Alt and the mouse buttons are kept by the router.
short GetKeyState(int virtualKey);
short GetAsyncKeyState(int virtualKey);

/// Gives the keyboard focus to `hwnd` (null: nobody), sending WM_KILLFOCUS
/// to the window that had it and WM_SETFOCUS to the new one; answers the
/// previous focus. A window that is gone or disabled does not take it.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

/// Sends every mouse event to `hwnd` until ReleaseCapture (the window that
/// had the capture gets WM_CAPTURECHANGED); answers the previous capture.
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();

/// The cursor shown (null: none); answers the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
/// The host's own cursors (LoadCursor with a null module).
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_CROSS = 32515;
constexpr int IDC_HAND = 32649;

/// A beep (counted: headless, it makes no sound).
bool MessageBeep(UINT type);
int MessageBeepCount();
