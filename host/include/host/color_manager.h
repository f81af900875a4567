#pragma once
/// \file The colour manager: the colours of the host's own controls, by
/// number, as a user's colour scheme sets them.

#include "host/ui_types.h"

/// Colours the host's controls take from the manager.
enum ColorManagerId : int {
  COLORMAN_BUTTON_FACE = 15,     ///< the face of buttons and panels
  COLORMAN_ACTIVE_COMMAND = 4,   ///< a pressed check button of a command (picking, switches)
  COLORMAN_SECOND_COMMAND = 38,  ///< a pressed check button of a second kind of command
};
/// The numbers the manager knows are 0 to COLORMAN_COUNT - 1.
constexpr int COLORMAN_COUNT = 64;

/// Colour `id` of the manager; black for a number it does not know.
COLORREF GetColorManagerColor(int id);
/// Changes colour `id` (a user's scheme); numbers it does not know are ignored.
void SetColorManagerColor(int id, COLORREF color);
