#pragma once
/// \file Windows and their messages in the headless user-interface model.
///
/// A window has a class, a window procedure, a parent (child windows) or an
/// owner (pop-ups), a control id, a text, a user-data slot, the extra bytes
/// of its class, visible/enabled/minimised states and an owner thread: the
/// thread that created it. Every thread has its own message queue, created
/// when the thread first creates a window or calls one of the message
/// functions (GetMessage, PeekMessage, MsgWaitForMultipleObjects).
///
/// Window procedures always run on the owner thread: SendMessage from
/// another thread queues the call to the owner and waits until the owner
/// handles it inside GetMessage or PeekMessage (meanwhile the sender handles
/// calls sent to itself). A send to a window whose thread has ended answers 0.
///
/// Windows are not destroyed when their thread ends; they are then orphaned
/// (posts to them fail, sends answer 0). DestroyWindow works only on the
/// owner thread.

#include "host/ui.h"
#include "host/ui_types.h"

// Messages (the usual values).
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;  ///< lParam: MAKELPARAM(client x, y) in the parent (or on the screen)
constexpr UINT WM_SIZE = 0x0005;      ///< wParam: SIZE_*, lParam: MAKELPARAM(client width, height)
constexpr UINT WM_SETFOCUS = 0x0007;  ///< wParam: the window that lost the focus
constexpr UINT WM_KILLFOCUS = 0x0008; ///< wParam: the window that gets it
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;  ///< lParam: const char* text
constexpr UINT WM_GETTEXT = 0x000D;  ///< wParam: buffer size, lParam: char* buffer
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;  ///< the close box
constexpr UINT WM_QUIT = 0x0012;
/// wParam: the HDC to erase with; the default procedure fills the client
/// area with the class's background brush and answers 1 (0 without one).
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;  ///< wParam: shown
/// wParam: the window under the cursor, lParam: MAKELPARAM(hit code, mouse
/// message). The default procedure asks the parent first, then sets the
/// class cursor (or the arrow) and answers 1.
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_INITDIALOG = 0x0110;  ///< wParam: first control, lParam: creation parameter
constexpr UINT WM_COMMAND = 0x0111;     ///< wParam: MAKEWPARAM(id, code), lParam: control
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_CAPTURECHANGED = 0x0215;  ///< lParam: the window that takes the capture
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;   ///< the end of an interactive move or resize
// Mouse messages: wParam the MK_* state, lParam MAKELPARAM(x, y) in client
// coordinates (signed 16-bit values).
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
/// HIWORD(wParam): signed wheel distance (120 a notch), lParam: screen point.
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;  ///< a caption strip and a border
constexpr DWORD WS_BORDER = 0x00800000;   ///< a border of one pixel
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;

// Slots of GetWindowLongPtr / SetWindowLongPtr. Non-negative indexes are
// byte offsets into the extra bytes of the window's class (slot 0 is the
// first pointer-sized slot).
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWLP_USERDATA = -21;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// PeekMessage flags.
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

/// What CreateWindowEx passes with WM_CREATE (lParam).
struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HWND hwndParent = nullptr;
  int id = 0;
  int cx = 0, cy = 0, x = 0, y = 0;
  DWORD style = 0;
  const char* lpszName = nullptr;
  const char* lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

/// Creates a window of a registered class: the class of `module` first,
/// else a host class or any module's class of that name. With WS_CHILD the
/// window is a child of `parent` (required) and `id` is its control id;
/// otherwise `parent` becomes its owner. Sends WM_CREATE (CREATESTRUCT in
/// lParam); an answer of -1 destroys it again (WM_DESTROY, WM_NCDESTROY)
/// and gives null. Null also when the class is unknown.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, int id, HINSTANCE module,
                    void* param);
/// Destroys a window on its owner thread: its owned pop-ups first, then
/// WM_DESTROY to the window, then its children (each the same way), then
/// WM_NCDESTROY to the window. False for an invalid handle or another thread.
bool DestroyWindow(HWND hwnd);
/// True while the handle names a window that exists.
bool IsWindow(HWND hwnd);

/// Calls the window procedure (on the owner thread, see the file comment).
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
/// Queues a message for the window's owner thread; a null window posts a
/// thread message to the calling thread. False for an invalid window or an
/// owner thread that has ended.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
/// Queues a thread message (hwnd null). False when that thread has no
/// message queue (yet, or any more).
bool PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
/// Posts WM_QUIT to the calling thread, behind the messages already posted.
void PostQuitMessage(int exitCode);
/// Waits for a message of the calling thread (`window` null: any window and
/// thread messages; else only that window's; `first`/`last` both 0: any
/// message, else that range). Calls sent from other threads are handled
/// while waiting. Answers 0 for WM_QUIT, -1 when the thread's queue could
/// not be made, else 1.
int GetMessage(MSG* msg, HWND window, UINT first, UINT last);
/// Like GetMessage without waiting: false when nothing matches. With
/// PM_REMOVE the message is taken off the queue; taking a WM_PAINT
/// validates its window.
bool PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT removeFlags);
/// Hands a message to its window's procedure; thread messages and messages
/// of destroyed windows are dropped (0).
LRESULT DispatchMessage(const MSG* msg);
/// Posts WM_CHAR for a WM_KEYDOWN of a printable key (wParam 0x20..0x7E);
/// true when it did.
bool TranslateMessage(const MSG* msg);

/// Sets the text through WM_SETTEXT.
bool SetWindowText(HWND hwnd, const char* text);
/// Copies the text (at most size - 1 characters); answers the length copied.
int GetWindowText(HWND hwnd, char* buffer, int size);
int GetWindowTextLength(HWND hwnd);
/// Copies the class name; answers its length, 0 for an invalid window.
int GetClassName(HWND hwnd, char* buffer, int size);

/// Reads a slot (GWLP_* or a byte offset into the class's extra bytes); 0
/// for an invalid window or slot.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
/// Writes a slot and answers its previous value.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

/// The parent of a child window, the owner of a pop-up.
HWND GetParent(HWND hwnd);
/// True when `hwnd` is a descendant of `parent` through child links.
bool IsChild(HWND parent, HWND hwnd);
/// Calls `callback` for every descendant (depth first, creation order)
/// until it answers 0.
bool EnumChildWindows(HWND parent, BOOL (*callback)(HWND, LPARAM), LPARAM lParam);
/// The control id of a child window.
int GetDlgCtrlID(HWND hwnd);
/// The window's owner thread; 0 for an invalid window.
DWORD GetWindowThreadId(HWND hwnd);

/// SW_HIDE, SW_SHOW, SW_SHOWNORMAL, SW_MINIMIZE, SW_SHOWMINIMIZED or
/// SW_RESTORE; answers whether it was visible before. Sends WM_SHOWWINDOW
/// when visibility changes.
bool ShowWindow(HWND hwnd, int command);
/// The window and all its parents are visible.
bool IsWindowVisible(HWND hwnd);
bool IsIconic(HWND hwnd);
/// Enables or disables input; answers whether it was disabled before.
/// Sends WM_ENABLE when the state changes.
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);
/// The client area: (0, 0) to the size inside the window's frame and caption.
bool GetClientRect(HWND hwnd, RECT* rect);
/// The window's rectangle on the screen, frame and caption included.
bool GetWindowRect(HWND hwnd, RECT* rect);
// SetWindowPos flags and places in the z-order.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
/// Moves and sizes a window: `x`, `y` on the screen for a top-level window,
/// in the parent's client area for a child; `cx`, `cy` the whole window.
/// Sends WM_MOVE and WM_SIZE when they change and repaints a resized window
/// (unless SWP_NOREDRAW). Without SWP_NOZORDER a top-level window goes to
/// the top (HWND_TOP) or the bottom (HWND_BOTTOM) of the others.
/// Coordinates are kept within ±2^24 and sizes within 0 .. 2^24.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
/// SetWindowPos without a change of the z-order; `repaint` false adds SWP_NOREDRAW.
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);
/// Client coordinates of `hwnd` to screen coordinates, and back.
bool ClientToScreen(HWND hwnd, POINT* point);
bool ScreenToClient(HWND hwnd, POINT* point);
/// Maps `count` points from the client area of `from` to that of `to` (a
/// null window is the screen); answers the offset as MAKELPARAM(dx, dy).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
/// The visible window at a screen point: the top-most top-level window
/// there, then its deepest child there (the first created on top; group
/// boxes let the point through). Null over the bare screen.
HWND WindowFromPoint(POINT screenPoint);
/// The direct child of `parent` at a point of its client area (hidden and
/// disabled ones included); `parent` itself when no child is there, null
/// outside it.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);
/// The top-level windows, bottom first.
int GetTopLevelWindows(HWND* out, int room);

// The screen and the mouse cursor. The headless host has a screen of
// 1920 x 1080 pixels unless told otherwise, and a cursor that moves only
// when told to (or when the input router moves it).
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);
bool GetCursorPos(POINT* p);
/// Moves the cursor: anywhere (beyond the screen too) unless ClipCursor keeps it in.
bool SetCursorPos(int x, int y);
/// Keeps the cursor inside `rect` (screen coordinates, right and bottom
/// excluded); null frees it.
bool ClipCursor(const RECT* rect);
/// The rectangle the cursor is kept in: the screen when it is free.
bool GetClipCursor(RECT* rect);
/// Sets the screen size the host reports (a front end knows the real one).
void SetScreenSize(int width, int height);

/// Starts (or restarts) timer `id` of a window: its owner thread gets
/// WM_TIMER (wParam: id) `elapse` ms from now and every `elapse` ms after,
/// each time its queue holds no posted message; a reader that comes late
/// gets one. Timer procedures are not supported (`timerProc` must be null).
/// Answers the id (1 for id 0), or 0 for an invalid window. Destroying the
/// window stops its timers.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void* timerProc);
/// Stops a timer; false when the window has no such timer.
bool KillTimer(HWND hwnd, UINT_PTR id);

/// Marks the window for repainting: its owner thread gets WM_PAINT once its
/// queue holds no posted message. `rect` and `erase` are accepted and ignored
/// (the whole window is repainted).
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
/// Sends WM_PAINT at once when the window is marked for repainting.
bool UpdateWindow(HWND hwnd);
/// True when the window is marked for repainting (rect gets the client area).
bool GetUpdateRect(HWND hwnd, RECT* rect, bool erase);
/// WM_PAINT messages the window has handled so far (test instrumentation).
int PaintCount(HWND hwnd);

/// The host's main window: hidden, never minimised, created on first use and
/// owned by the thread that asked first.
HWND GetMainWindow();
