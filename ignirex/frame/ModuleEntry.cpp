#include "frame/ModuleEntry.h"

#include "color/PaletteEditor.h"
#include "frame/ResourceString.h"
#include "frame/Resources.h"
#include "ui/webstatic.h"

HCURSOR ModuleCursors[5] = {};

namespace {
int attached = 0;

constexpr int cursorIds[5] = {IDC_LINK_CURSOR, IDC_CURSOR_113, IDC_CURSOR_112, IDC_CURSOR_114,
                              IDC_CURSOR_115};

// The palette editor and the fractal preview keep their state in one
// pointer-sized window slot.
void RegisterControlClass(const char* name, WNDPROC proc) {
  WNDCLASS wc;
  wc.style = 0;
  wc.lpfnWndProc = proc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = sizeof(void*);
  wc.hInstance = ModuleInstance;
  wc.lpszClassName = name;
  RegisterClass(&wc);
}
}  // namespace

int IgnirexEntry(HINSTANCE module, unsigned long reason, void*) {
  ModuleInstance = module;
  if (reason == DLL_PROCESS_ATTACH && !attached) {
    attached = 1;
    InitCustomControls(ModuleInstance);
    InitCommonControls();
    // The fractal preview is not built yet; its class answers with the
    // default procedure until it is.
    RegisterControlClass("ColorFieldClass", PaletteEditorProc);
    RegisterControlClass("FracPreviewClass", DefWindowProc);
    for (int i = 0; i < 5; ++i) ModuleCursors[i] = LoadCursor(ModuleInstance, cursorIds[i]);
    registerWebStaticClass(ModuleInstance);
  } else if (reason == DLL_PROCESS_DETACH) {
    for (HCURSOR& c : ModuleCursors) {
      if (c) DestroyCursor(c);
      c = nullptr;
    }
    unregisterWebStaticClass();
  }
  return 1;
}
