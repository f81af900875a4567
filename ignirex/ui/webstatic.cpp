/*
 * Registers and unregisters the window class behind the web link control, keeping the module
 * handle from registration because unregistering needs the same one; the window procedure leaves
 * every message to the default handling.
 */
#include "ui/webstatic.h"

#include "host/diag.h"

namespace {
HINSTANCE webModule = nullptr;
constexpr const char* className = "TarvoWebStatic";

LRESULT WebStaticWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

void registerWebStaticClass(HINSTANCE module) {
  if (!module) assert1(__LINE__, "webstatic");
  webModule = module;
  WNDCLASS wc;
  wc.lpfnWndProc = WebStaticWindowProc;
  wc.hInstance = module;
  wc.lpszClassName = className;
  if (!RegisterClass(&wc)) assert1(__LINE__, "webstatic");
}

void unregisterWebStaticClass() {
  if (!webModule) assert1(__LINE__, "webstatic");
  UnregisterClass(className, webModule);
}
