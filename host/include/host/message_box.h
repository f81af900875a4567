#pragma once
/// \file Message boxes: a text, a caption and a set of buttons, answered by
/// the button pressed. The headless host has no screen: an installed
/// handler answers them (the terminal front end, a test); without one the
/// message goes to stderr and the safe button answers (OK for an OK box,
/// Cancel or No for a question).

#include <functional>
#include <string>

#include "host/dialog.h"  // IDOK, IDCANCEL
#include "host/ui_types.h"

// Button sets and icons of the type argument.
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_YESNOCANCEL = 0x03;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
/// The bits of the type argument that choose the buttons.
constexpr UINT MB_TYPEMASK = 0x0F;

// Answers besides IDOK and IDCANCEL (host/dialog.h).
constexpr int IDYES = 6;
constexpr int IDNO = 7;

/// Answers a message box in place of the user: the button id pressed.
using MessageBoxHandler =
    std::function<int(HWND parent, const std::string& text, const std::string& caption, UINT type)>;

/// Shows a message box owned by `parent` and answers the button pressed.
int MessageBox(HWND parent, const char* text, const char* caption, UINT type);
/// Installs the handler that answers message boxes (empty removes it) and
/// returns the one it replaces.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
