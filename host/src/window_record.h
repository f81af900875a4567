#pragma once
// What the host keeps of a window, and the helpers the window, dialog and
// control sources share. Records live in one table under one mutex; window
// procedures and the presenter are always called with that mutex released.

#include <mutex>
#include <string>
#include <vector>

#include "canvas.h"
#include "host/window.h"

namespace hostui {

/// The typed state of the host's controls, kept in the record so that the
/// control's procedure and a snapshot read the same values.
struct ControlState {
  // Buttons, check boxes, radio buttons and the custom button.
  WPARAM check = 0;
  bool pushed = false;  // held down by the mouse while the pointer is over it
  // Progress bars.
  int rangeLow = 0, rangeHigh = 100, position = 0;
  // List and combo boxes: the items, which are selected (list boxes with
  // several selections), the current item (-1 for none) and the anchor of
  // a range selection.
  std::vector<std::string> items;
  std::vector<char> selected;
  std::vector<LONG_PTR> itemData;  // LB_SETITEMDATA, one per item
  std::vector<int> tabStops;       // LB_SETTABSTOPS, in dialog units
  int horizontalExtent = 0;        // LB_SETHORIZONTALEXTENT, pixels
  int current = -1;
  int anchor = -1;
  int topIndex = 0;  // the first item shown
  bool dropped = false;    // a drop-down combo box shows its list
  int droppedHeight = 0;   // its height then (the template's)
  // Edit fields (the text is the window text): the caret and the selection.
  int caret = 0;
  int selectionStart = 0, selectionEnd = 0;
  // Spinners: value, limits, kind and the edit field they show in.
  float value = 0, low = 0, high = 100, scale = 0.1f;
  int spinnerType = 1;  // EDITTYPE_FLOAT
  HWND buddy = nullptr;   // a spinner's edit, an edit's spinner
  bool dragging = false;  // a spinner's arrow is held
  int dragY = 0;          // where the drag began
  float dragValue = 0;    // the value after the first step
  float valueBefore = 0;  // the value before the button went down
  bool modified = false;  // a custom edit was typed in since its last Enter
  // Colour swatches and the custom button's highlight: 0x00BBGGRR.
  uint32_t color = 0;
  int buttonType = 0;  // CBT_PUSH or CBT_CHECK
  std::string tooltip;  // the custom button's
  bool tooltipOn = false;
};

struct WindowRecord {
  HWND handle = nullptr;
  std::string className;
  HINSTANCE module = nullptr;
  WNDPROC proc = nullptr;
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // pop-ups
  std::vector<HWND> children;
  int id = 0;
  std::string text;
  LONG_PTR userData = 0;
  std::vector<unsigned char> extra;  // the class's extra bytes
  DWORD style = 0;
  DWORD thread = 0;
  int x = 0, y = 0;  // screen position of a top-level window, else in the parent's client area
  int width = 0, height = 0;  // the whole window, frame and caption included
  int paintCount = 0;
  HBRUSH background = nullptr;  // the class's, for WM_ERASEBKGND
  HCURSOR cursor = nullptr;     // the class's, for WM_SETCURSOR
  std::shared_ptr<const PixelImage> pixels;  // what the last paint published
  uint64_t paintRevision = 0;
  bool destroying = false;
  bool announced = false;  // the presenter knows it

  // Dialogs.
  DLGPROC dialogProc = nullptr;
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;

  ControlState state;
};

std::mutex& recordMutex();
/// The record of a window, with recordMutex() held; null when it is gone.
WindowRecord* findRecord(HWND hwnd);

/// The frame and caption around the client area of a window of `style`:
/// a border of one pixel (WS_BORDER) and a caption strip (WS_CAPTION).
struct Frame {
  int left = 0, top = 0, right = 0, bottom = 0;
};
Frame frameOf(DWORD style);
/// The caption strip's height in pixels.
constexpr int kCaptionHeight = 16;
/// Positions and sizes are kept within these bounds, so sums of them stay in an int.
constexpr int kMaxCoordinate = 1 << 24;
/// The screen position of a record's client area; recordMutex() held.
POINT clientOrigin(const WindowRecord& r);

/// Adds a top-level window at the top of the z-order, and removes one;
/// recordMutex() held.
void addTopLevel(HWND hwnd);
void removeTopLevel(HWND hwnd);

/// Creates a window; `announce` tells the presenter (top-level windows only).
HWND createWindow(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x,
                  int y, int width, int height, HWND parent, int id, HINSTANCE module, void* param,
                  bool announce);
/// Tells the presenter about a top-level window.
void announce(HWND hwnd);
/// Calls the window's procedure on this thread (counts WM_PAINT).
LRESULT callProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
/// Marks a window as painted (no WM_PAINT is due any more).
void validateWindow(HWND hwnd);
/// Makes `image` what the window shows and raises its paint revision.
void publishPixels(HWND hwnd, PixelImage image);
/// What the window shows now; null before its first paint.
std::shared_ptr<const PixelImage> publishedPixels(HWND hwnd);
/// The number the next change of any window gets: revisions only grow.
uint64_t nextRevision();
/// Whether a built-in control class paints itself, and its WM_PAINT.
bool paintsItself(const std::string& className);
void paintControl(HWND hwnd);
/// A procedure that paints a built-in control and leaves the rest to the default.
LRESULT paintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

/// Keeps a window's text, tells the presenter and repaints the window
/// (WM_SETTEXT of the default procedure).
void storeText(HWND hwnd, const std::string& text);
/// Tells the presenter that a progress bar moved.
void notifyProgress(HWND bar, int position, int low, int high);
/// Registers the host's own window classes (once).
void registerBuiltinClasses();
/// The window procedure of the built-in dialog class.
LRESULT dialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
/// The window procedures of the built-in controls.
LRESULT listBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT comboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
/// What list and combo boxes do with the mouse and the keys (the rest goes
/// to the default procedure).
LRESULT listBoxInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT comboBoxInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
/// Registers the host's custom controls (spinner, custom button, swatch,
/// custom edit, status).
void registerCustomControlClasses();
/// Sends WM_COMMAND (id, code) from a control to its parent.
void notifyParent(HWND control, unsigned code);

/// Runs `f(record)` under the table's mutex; `fallback` when the window is gone.
template <class F, class R>
R withRecord(HWND hwnd, R fallback, F f) {
  std::lock_guard lock(recordMutex());
  WindowRecord* r = findRecord(hwnd);
  return r ? f(*r) : fallback;
}

/// Runs `f(state)` on a window's control state; `fallback` when the window is gone.
template <class F, class R>
R withState(HWND hwnd, R fallback, F f) {
  return withRecord(hwnd, fallback, [&](WindowRecord& r) { return f(r.state); });
}

}  // namespace hostui
