#pragma once
/// \file The material-ID effect's rollout: its template (IDD_MTL_EFFECT) and
/// its own dialog procedure beside the parameter map's. The procedure sets
/// up the rows' check buttons, keeps each row's spinners enabled while its
/// "use" switch is on, names the combine buttons "AND" or "OR" by their
/// state, fills the list of the effect's fires, and runs "Add" and "Delete".

#include <vector>

#include "host/dialog.h"
#include "host/parammap2.h"

class IgnirexMaterialIDEffect;

/// The controls of the rollout's template.
const std::vector<DialogControl>& MtlEffectRolloutControls();

class MaterialIDEffectDlgProc : public ParamMap2UserDlgProc {
 public:
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                  LPARAM lParam) override;
  /// The list box shows the effect's fires, each item carrying its fire.
  void fillFireList();
  /// Each row's spinners are enabled exactly while its "use" switch is on.
  void refreshEnabled();
  /// The controls show the block's values again.
  void updateUI(TimeValue t);
  /// The effect the rollout edits; null before its initialisation and after
  /// its window or the effect went.
  IgnirexMaterialIDEffect* effect() const { return effect_; }
  /// The effect is being deleted while the rollout is open.
  void effectGone() { effect_ = nullptr; }

 private:
  void init(TimeValue t, IParamMap2* map, HWND hWnd);
  void setUpButtons();
  void showCombine(int row);
  void deleteSelected();
  IgnirexMaterialIDEffect* effect_ = nullptr;
  IParamMap2* map_ = nullptr;
  HWND hwnd_ = nullptr;
};
