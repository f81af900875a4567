/*
 * Links a PaletteEditor state and its control window in both directions on the attach message, and
 * undoes both links when the window is destroyed.
 */
#include "color/PaletteEditor.h"

void PaletteEditor::setColorField(cColorField* field) {
  colorField = field;
  if (!window) return;
  imageStale = true;
  InvalidateRect(window, nullptr, false);
}

LRESULT PaletteEditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<PaletteEditor*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  switch (msg) {
    case PALETTE_EDITOR_ATTACH:
      // A control handed to another state first clears the old one's window, so the old state's
      // setColorField no longer repaints it.
      if (state && state != reinterpret_cast<PaletteEditor*>(lParam)) state->window = nullptr;
      state = reinterpret_cast<PaletteEditor*>(lParam);
      SetWindowLongPtr(hwnd, GWLP_USERDATA, lParam);
      if (state) {
        state->window = hwnd;
        state->imageStale = true;
      }
      return 0;
    case WM_DESTROY:
      if (state) state->window = nullptr;
      SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
