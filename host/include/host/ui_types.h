#pragma once
/// \file Scalar and handle types of the user-interface model and of the
/// thread services, shared by their headers.

#include <cstdint>

using UINT = unsigned;
using DWORD = uint32_t;
using BOOL = int;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using LONG_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using ATOM = uint16_t;
/// A colour as 0x00BBGGRR.
using COLORREF = uint32_t;

/// A window. Handles are numbers that are never reused, so a handle kept
/// after its window was destroyed is merely invalid, never another window.
using HWND = struct HostWindow*;
/// A thread handle (see host/threads.h); numbered like windows.
using HANDLE = struct HostHandle*;
using HCURSOR = struct HostCursor*;
using HICON = struct HostIcon*;
using HBRUSH = struct HostBrush*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
/// A dialog procedure: answers non-zero when it handled the message.
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
  int x = 0;
  int y = 0;
  bool operator==(const POINT&) const = default;
};

struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const RECT&) const = default;
};

/// A queued message.
struct MSG {
  HWND hwnd = nullptr;  ///< null for a thread message
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;  ///< milliseconds since the host started
  POINT pt;
};

constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high) {
  return WPARAM((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
constexpr LPARAM MAKELPARAM(unsigned low, unsigned high) {
  return LPARAM(uint32_t((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr unsigned LOWORD(uintptr_t v) { return unsigned(v & 0xFFFF); }
constexpr unsigned HIWORD(uintptr_t v) { return unsigned((v >> 16) & 0xFFFF); }

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
  return COLORREF((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFF; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }
