// The keyboard and mouse state: keys down, the focus, the capture, the
// cursor shown and the beeps.
#include <atomic>
#include <mutex>

#include "host/window.h"
#include "input_state.h"

namespace hostui {
namespace {

// Guards the key table, the focus and the capture. It is not recursive, so it must be released
// before SendMessage: a window procedure may call GetFocus or GetKeyState and would deadlock.
std::mutex stateMutex;
bool keysDown[256] = {};
HWND focus = nullptr;
HWND capture = nullptr;
std::atomic<HCURSOR> cursorShown{nullptr};
std::atomic<int> beeps{0};

}  // namespace

void setKeyDown(UINT virtualKey, bool down) {
  std::lock_guard lock(stateMutex);
  keysDown[virtualKey & 0xFF] = down;
}

WPARAM mouseKeyFlags() {
  std::lock_guard lock(stateMutex);
  WPARAM flags = 0;
  if (keysDown[VK_LBUTTON]) flags |= MK_LBUTTON;
  if (keysDown[VK_RBUTTON]) flags |= MK_RBUTTON;
  if (keysDown[VK_MBUTTON]) flags |= MK_MBUTTON;
  if (keysDown[VK_SHIFT]) flags |= MK_SHIFT;
  if (keysDown[VK_CONTROL]) flags |= MK_CONTROL;
  return flags;
}

// Clears the handles silently; the dying window gets no WM_KILLFOCUS or WM_CAPTURECHANGED.
void forgetInputWindow(HWND hwnd) {
  std::lock_guard lock(stateMutex);
  if (focus == hwnd) focus = nullptr;
  if (capture == hwnd) capture = nullptr;
}

}  // namespace hostui

using namespace hostui;

short GetKeyState(int virtualKey) {
  std::lock_guard lock(stateMutex);
  // Only the down bit is reported; the low toggle bit stays 0, even for keys such as Caps Lock.
  return keysDown[virtualKey & 0xFF] ? short(0x8000) : 0;
}

short GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

HWND SetFocus(HWND hwnd) {
  // A dead or disabled window leaves the focus where it is. Null passes this test and takes the
  // focus from everyone.
  if (hwnd && (!IsWindow(hwnd) || !IsWindowEnabled(hwnd))) return GetFocus();
  HWND old;
  {
    std::lock_guard lock(stateMutex);
    old = focus;
    if (old == hwnd) return old;
    focus = hwnd;
  }
  // The focus has already moved here, so GetFocus called from either handler gives the new state.
  // The old window hears of it before the new one.
  if (old) SendMessage(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
  if (hwnd) SendMessage(hwnd, WM_SETFOCUS, WPARAM(old), 0);
  return old;
}

HWND GetFocus() {
  std::lock_guard lock(stateMutex);
  return focus;
}

HWND SetCapture(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) return GetCapture();
  HWND old;
  {
    std::lock_guard lock(stateMutex);
    old = capture;
    capture = hwnd;
  }
  // Capturing again with the same window sends nothing. After ReleaseCapture the message carries a
  // null handle.
  if (old && old != hwnd) SendMessage(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
  return old;
}

bool ReleaseCapture() {
  SetCapture(nullptr);
  return true;
}

HWND GetCapture() {
  std::lock_guard lock(stateMutex);
  return capture;
}

HCURSOR SetCursor(HCURSOR cursor) { return cursorShown.exchange(cursor); }
HCURSOR GetCursor() { return cursorShown.load(); }

bool MessageBeep(UINT) {
  ++beeps;
  return true;
}

int MessageBeepCount() { return beeps.load(); }
