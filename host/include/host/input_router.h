#pragma once
/// \file The input router: how mouse, keyboard and wheel events from a
/// front end (a test, a browser) reach the windows.
///
/// Events are queued from any thread and delivered in order on the owner
/// thread of the window they go to, when that thread takes messages
/// (GetMessage, PeekMessage, MsgWaitForMultipleObjects). Each is routed
/// when it is delivered, after the events before it were handled: a mouse
/// event goes to the window with the mouse capture, else to the window
/// under its point (host/window.h WindowFromPoint); a key or a character
/// goes to the focus. An event for a window that is disabled (or whose
/// top-level window is) is dropped with a beep; so is one over no window.
///
/// Delivery sets the cursor position (within ClipCursor), the modifier
/// and button state read by GetKeyState, sends WM_SETCURSOR before a mouse
/// move, and queues the message in client coordinates. A click on a
/// caption's close box posts WM_CLOSE.
///
/// A message taken from the queue and not dispatched (a flame build takes
/// and drops every message except its progress window's, by design) is
/// not lost: its event goes back to the router and waits, with every
/// later event for the same top-level window, until its thread takes
/// messages with GetMessage again (a loop that dispatches).

#include "host/ui_types.h"

/// Modifier keys held during an event.
constexpr unsigned MOD_SHIFT = 1;
constexpr unsigned MOD_CONTROL = 2;
constexpr unsigned MOD_ALT = 4;

enum class MouseButton { Left, Right, Middle };

struct InputEvent {
  enum Kind { MouseMove, MouseDown, MouseUp, DoubleClick, Wheel, KeyDown, KeyUp, Char };
  Kind kind = MouseMove;
  POINT point;  ///< mouse events: screen coordinates (client ones with `target`)
  MouseButton button = MouseButton::Left;
  unsigned modifiers = 0;  ///< MOD_* held
  int wheel = 0;           ///< Wheel: 120 per notch away from the user
  UINT key = 0;            ///< KeyDown, KeyUp: the virtual key
  char character = 0;      ///< Char
  /// Not null: the event goes to this window (its point in its client
  /// area) whatever is under the cursor; semantic actions are made so.
  HWND target = nullptr;
  /// With a list or combo box as target, not -1: the point is the middle
  /// of this item's line, found when the event is delivered (the list
  /// scrolls to the item first, as the wheel would).
  int item = -1;
};

/// Queues an event; any thread.
void PostInput(const InputEvent& event);
/// Events queued and not yet handed to a window (held ones included).
int PendingInputCount();
/// Drops every queued event (a front end that starts over).
void ClearInput();

// The usual sequences, at screen points.
void InputMouseMove(int x, int y, unsigned modifiers = 0);
/// Press and release at one point.
void InputClick(int x, int y, unsigned modifiers = 0, MouseButton button = MouseButton::Left);
void InputDoubleClick(int x, int y, unsigned modifiers = 0);
/// Press at `from`, move in `steps` straight steps to `to`, release there.
void InputDrag(POINT from, POINT to, int steps = 4, unsigned modifiers = 0);
void InputWheel(int x, int y, int notches, unsigned modifiers = 0);
/// A key pressed and released (WM_KEYDOWN, WM_KEYUP to the focus).
void InputKey(UINT virtualKey, unsigned modifiers = 0);
/// Characters typed (WM_CHAR each, to the focus).
void InputText(const char* text);

// Semantic actions: what a user does with a control, as the input that
// does it, so the control tells its dialog exactly what real input would.
// They go to the control whatever covers it, but not to a disabled or
// hidden one. False when `control` cannot take the action.
/// A click at the control's centre.
bool ActionClick(HWND control);
/// Focus, select all, type `text`; a custom edit then gets Enter.
bool ActionSetText(HWND edit, const char* text);
/// A click on item `index` of a list box (with MOD_SHIFT or MOD_CONTROL in
/// lists of several selections) or a combo box (which drops its list
/// first); the list scrolls to the item first, as the wheel would.
bool ActionSelectItem(HWND list, int index, unsigned modifiers = 0);
/// A double click on item `index` of a list box.
bool ActionDoubleClickItem(HWND list, int index);
