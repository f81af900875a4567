/*
 * Runs the material editor's rollouts for a fractal map and keeps them tied to whichever map is
 * shown. Dialog and map point at each other: SetThing and DeleteThis clear the old map's pointer,
 * and the map calls mapGone when it dies first. The rollout's procedure holds the palette editor's
 * state along with its own pointers to the map and the colour field, so a change of map has to
 * update those as well.
 */
#include "texmap/FractalTexmapDlg.h"

#include "color/Palette.h"
#include "frame/ClassIds.h"
#include "frame/ResourceString.h"
#include "frame/Resources.h"
#include "host/diag.h"
#include "host/dialog.h"
#include "texmap/IgnirexTexMap.h"

namespace {
constexpr const char* UNIT = "IgnirexTexMap";

// "Show colors" at time 0 chooses the pair of palettes the editor shows.
void showColorsToField(FractalTexmap* map) {
  if (map && map->colorField()) map->colorField()->setMode(map->fieldMode());
}
}  // namespace

INT_PTR FractalTexmapDlgProc::DlgProc(TimeValue, IParamMap*, HWND hWnd, UINT msg, WPARAM wParam,
                                      LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    rollout = hWnd;
    editor.colorField = map ? map->colorField() : nullptr;
    // The control is handed the address of a member of this procedure, so the procedure must live
    // as long as the control uses it.
    if (HWND control = GetDlgItem(hWnd, IDC_TEXMAP_EDITOR))
      SendMessage(control, PALETTE_EDITOR_ATTACH, 0, LPARAM(&editor));
    SetTimer(hWnd, REPAINT_TIMER, REPAINT_DELAY_MS, nullptr);
  } else if (msg == WM_TIMER && wParam == REPAINT_TIMER) {
    // Once: the whole rollout, erased, half a second after it opened.
    KillTimer(hWnd, REPAINT_TIMER);
    InvalidateRect(hWnd, nullptr, true);
  }
  return DefWindowProc(hWnd, msg, wParam, lParam);
}

FractalTexmapDlg::FractalTexmapDlg(HWND hwMtlEdit, IMtlParams* imp, FractalTexmap* map)
    : hwMtlEdit_(hwMtlEdit), imp_(imp), map_(map) {
  if (XYZGen* gen = map->GetTheXYZGen()) xyzDlg_ = gen->CreateParamDlg(hwMtlEdit, imp);
  pmap_ = map->createMaterialRollout(0, imp, ModuleInstance, IDD_FRACTAL_TEXMAP, 0);
  proc_ = new FractalTexmapDlgProc(map);
  if (pmap_) pmap_->SetUserDlgProc(proc_);
  showColorsToField(map);
}

Class_ID FractalTexmapDlg::ClassID() { return FRACTAL_TEXMAP_CLASS_ID; }

ReferenceTarget* FractalTexmapDlg::GetThing() { return map_; }

void FractalTexmapDlg::SetThing(ReferenceTarget* thing) {
  auto* map = dynamic_cast<FractalTexmap*>(thing);
  // The checks come before the old map is detached, so a rejected thing leaves the dialog as it
  // was.
  if (!thing || thing->ClassID() != FRACTAL_TEXMAP_CLASS_ID ||
      thing->SuperClassID() != TEXMAP_CLASS_ID || !map) {
    assert1(__LINE__, UNIT, "the dialog shows only fractal texture maps");
    return;
  }
  // Cleared before the new map is set: were both the same map, the other order would leave it
  // without a dialog.
  if (map_) map_->setDialog(nullptr);
  map_ = map;
  map->setDialog(this);
  if (xyzDlg_ && map->GetTheXYZGen()) xyzDlg_->SetThing(map->GetTheXYZGen());
  if (pmap_) {
    pmap_->SetParamBlock(map->GetBlock(0));
    pmap_->UpdateUI(imp_ ? imp_->GetTime() : 0);
  }
  proc_->map = map;
  proc_->editor.setColorField(map->colorField());
  showColorsToField(map);
}

void FractalTexmapDlg::SetTime(TimeValue t) {
  PaletteEditor& editor = proc_->editor;
  if (editor.pickerPalette && editor.pickerKnot >= 0)
    editor.pickerColor = editor.pickerPalette->getKnotColor(editor.pickerKnot, t);
  if (editor.window) {
    InvalidateRect(editor.window, nullptr, false);
    UpdateWindow(editor.window);
  }
}

void FractalTexmapDlg::ReloadDialog() {
  if (pmap_) pmap_->UpdateUI(imp_ ? imp_->GetTime() : 0);
  if (xyzDlg_) xyzDlg_->ReloadDialog();
}

void FractalTexmapDlg::DeleteThis() {
  // Without this, a map that outlives the dialog would later call mapGone or paletteChanged on a
  // deleted object.
  if (map_) map_->setDialog(nullptr);
  if (xyzDlg_) xyzDlg_->DeleteThis();
  // The rollout's procedure goes with its map.
  if (pmap_)
    DestroyParamMap(pmap_);
  else
    delete proc_;
  delete this;
}

// Called from the map's destructor. SetThing, DeleteThis and the window procedure test for null,
// so they work afterwards without touching the dead map.
void FractalTexmapDlg::mapGone() {
  map_ = nullptr;
  proc_->map = nullptr;
  proc_->editor.setColorField(nullptr);
}

void FractalTexmapDlg::paletteChanged() {
  PaletteEditor& editor = proc_->editor;
  if (!editor.window) return;
  editor.imageStale = true;
  InvalidateRect(editor.window, nullptr, false);
}
