#pragma once
// What the host keeps of a window, and the helpers the window, dialog and
// control sources share. Records live in one table under one mutex; window
// procedures and the presenter are always called with that mutex released.

#include <mutex>
#include <string>
#include <vector>

#include "host/window.h"

namespace hostui {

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
  int x = 0, y = 0;  // screen position of a top-level window, else in the parent
  int width = 0, height = 0;
  int paintCount = 0;
  bool destroying = false;
  bool announced = false;  // the presenter knows it

  // Dialogs.
  DLGPROC dialogProc = nullptr;
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;

  // Built-in controls.
  int rangeLow = 0, rangeHigh = 100, position = 0;
  WPARAM check = 0;
  // List and combo boxes: the items, which are selected (list boxes with
  // several selections) and the current item (-1 for none).
  std::vector<std::string> items;
  std::vector<char> selected;
  std::vector<LONG_PTR> itemData;  // LB_SETITEMDATA, one per item
  std::vector<int> tabStops;       // LB_SETTABSTOPS, in dialog units
  int horizontalExtent = 0;        // LB_SETHORIZONTALEXTENT, pixels
  int current = -1;
  // Custom buttons.
  int buttonType = 0;
  COLORREF highlight = 0;
  std::string tooltip;
  bool tooltipOn = false;
};

std::mutex& recordMutex();
/// The record of a window, with recordMutex() held; null when it is gone.
WindowRecord* findRecord(HWND hwnd);

/// Creates a window; `announce` tells the presenter (top-level windows only).
HWND createWindow(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x,
                  int y, int width, int height, HWND parent, int id, HINSTANCE module, void* param,
                  bool announce);
/// Tells the presenter about a top-level window.
void announce(HWND hwnd);
/// Calls the window's procedure on this thread (counts WM_PAINT).
LRESULT callProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
/// Tells the presenter that a progress bar moved.
void notifyProgress(HWND bar, int position, int low, int high);
/// Registers the host's own window classes (once).
void registerBuiltinClasses();
/// The window procedure of the built-in dialog class.
LRESULT dialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
/// The window procedures of list boxes and combo boxes.
LRESULT listBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT comboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
/// The window procedure of custom buttons.
LRESULT custButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

/// Runs `f(record)` under the table's mutex; `fallback` when the window is gone.
template <class F, class R>
R withRecord(HWND hwnd, R fallback, F f) {
  std::lock_guard lock(recordMutex());
  WindowRecord* r = findRecord(hwnd);
  return r ? f(*r) : fallback;
}

}  // namespace hostui
