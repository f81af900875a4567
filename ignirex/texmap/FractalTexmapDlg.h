#pragma once
/// \file The fractal texture map's dialog in the material editor: the
/// coordinate generator's own rollout, then the "Fractal params" rollout
/// with its palette editor. The dialog follows the map the editor shows
/// (SetThing) and is the map's `dialog` while it lives.

#include "color/PaletteEditor.h"
#include "host/mtl_editor.h"
#include "host/parammap.h"

class FractalTexmap;

/// The "Fractal params" rollout's own procedure: it attaches the palette
/// editor's state to the control and repaints the rollout once, half a
/// second after it opens.
class FractalTexmapDlgProc : public ParamMapUserDlgProc {
 public:
  explicit FractalTexmapDlgProc(FractalTexmap* map) : map(map) {}
  INT_PTR DlgProc(TimeValue t, IParamMap* pmap, HWND hWnd, UINT msg, WPARAM wParam,
                  LPARAM lParam) override;
  void DeleteThis() override { delete this; }
  /// The timer of the delayed repaint.
  static constexpr UINT_PTR REPAINT_TIMER = 1001;
  static constexpr UINT REPAINT_DELAY_MS = 500;
  FractalTexmap* map;
  PaletteEditor editor;
  HWND rollout = nullptr;
};

class FractalTexmapDlg : public ParamDlg {
 public:
  FractalTexmapDlg(HWND hwMtlEdit, IMtlParams* imp, FractalTexmap* map);
  Class_ID ClassID() override;
  /// Moves the dialog to another fractal map; anything else is a
  /// programming error, reported and ignored.
  void SetThing(ReferenceTarget* thing) override;
  ReferenceTarget* GetThing() override;
  /// A colour picker aimed at a knot shows the knot's colour at t; the
  /// palette editor repaints at once.
  void SetTime(TimeValue t) override;
  void ReloadDialog() override;
  /// Forgets the map, ends the generator's dialog and the rollout.
  void DeleteThis() override;

  /// The map goes away while the dialog is open.
  void mapGone();
  /// The pair of palettes the editor shows changed.
  void paletteChanged();

  ParamDlg* coordinatesDialog() const { return xyzDlg_; }
  IParamMap* paramMap() const { return pmap_; }
  FractalTexmapDlgProc* userProc() const { return proc_; }

 private:
  ~FractalTexmapDlg() override = default;
  HWND hwMtlEdit_;
  IMtlParams* imp_;
  FractalTexmap* map_;
  ParamDlg* xyzDlg_ = nullptr;
  IParamMap* pmap_ = nullptr;
  FractalTexmapDlgProc* proc_ = nullptr;
};
