#pragma once
// What the input router changes of the keyboard and mouse state.

#include "host/input.h"

namespace hostui {

/// Marks a virtual key down or up (GetKeyState reads it).
void setKeyDown(UINT virtualKey, bool down);
/// The MK_* flags of the keys and buttons down now.
WPARAM mouseKeyFlags();
/// Forgets the focus and capture of a window that is being destroyed.
void forgetInputWindow(HWND hwnd);

}  // namespace hostui
