/*
 * Creates the material editor's 320 by 720 popup window, destroys it with the editor, and takes
 * its time from the core interface.
 */
#include "host/mtl_editor.h"

#include "host/core.h"
#include "host/dialog.h"

MaterialEditor::MaterialEditor()
    : window_(CreateWindowEx(0, STATIC_CLASS, "Material Editor", WS_POPUP, 0, 0, 320, 720, nullptr,
                             0, nullptr, nullptr)) {}

MaterialEditor::~MaterialEditor() {
  if (window_) DestroyWindow(window_);
}

TimeValue MaterialEditor::GetTime() { return GetCOREInterface()->GetTime(); }
