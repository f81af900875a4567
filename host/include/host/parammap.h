#pragma once
/// \file Parameter maps: a rollout whose controls are bound to the
/// parameters of a version-1 block. The headless host keeps each control's
/// shown value; editing a control writes the bound parameter within the
/// control's limits, and UpdateUI shows the block's values again.

#include <string>
#include <vector>

#include "host/paramblock.h"
#include "host/paramui.h"
#include "host/plugin.h"
#include "host/ui_types.h"

/// The panel a rollout is attached to.
enum class RolloutPanel { CommandPanel, RenderSettings, MaterialEditor };

class IMtlParams;
class IParamMap;

/// The owner's own handling of a rollout's messages, beside the map's.
class ParamMapUserDlgProc {
 public:
  virtual ~ParamMapUserDlgProc() = default;
  /// Every message of the rollout's window, with the editor's time.
  virtual INT_PTR DlgProc(TimeValue t, IParamMap* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  /// Called when the map is destroyed.
  virtual void DeleteThis() = 0;
};

class IParamMap {
 public:
  IParamMap(const ParamUIDesc* desc, int count, IParamBlock* block, HINSTANCE module,
            int templateId, const char* title, int flags, RolloutPanel panel);

  IParamBlock* GetParamBlock() const { return block_; }
  void SetParamBlock(IParamBlock* block);
  const std::string& Title() const { return title_; }
  int TemplateId() const { return templateId_; }
  int Flags() const { return flags_; }
  RolloutPanel Panel() const { return panel_; }
  HINSTANCE Module() const { return module_; }
  int NumBindings() const { return int(desc_.size()); }
  const ParamUIDesc& Binding(int i) const { return desc_[i]; }

  // The user edits a control at time t. False when no binding has that control.
  /// A spinner's edit field: the value is clamped to the spinner's limits.
  bool SetSpinnerValue(int ctrlId, float value, TimeValue t);
  /// A radio button: its parameter takes the button's position in the group.
  bool ClickRadio(int ctrlId, TimeValue t);
  bool SetCheck(int ctrlId, bool checked, TimeValue t);
  bool SetSwatchColor(int ctrlId, const Color& c, TimeValue t);

  /// What a control shows: a spinner's number, 1/0 for a radio button or
  /// check box, the red component of a swatch (SwatchColor has all three).
  float ControlValue(int ctrlId) const;
  Color SwatchColor(int ctrlId) const;
  /// Re-reads every bound parameter at t into its controls.
  void UpdateUI(TimeValue t);
  /// Marks the controls stale; the next UpdateUI refreshes them.
  void Invalidate() { stale_ = true; }
  bool Stale() const { return stale_; }

  /// The rollout's window: a child dialog of the panel made from the
  /// module's template, when the map was made with one; null otherwise.
  HWND GetHWnd() const { return hwnd_; }
  /// Attaches the owner's procedure (the map deletes it with itself) and
  /// sends it WM_INITDIALOG when the rollout has a window.
  void SetUserDlgProc(ParamMapUserDlgProc* proc);
  ParamMapUserDlgProc* GetUserDlgProc() const { return userProc_; }

 private:
  friend IParamMap* CreateMParamMap(const ParamUIDesc*, int, IParamBlock*, IMtlParams*, HINSTANCE, int,
                                    const char*, int);
  friend void DestroyParamMap(IParamMap* map);
  static INT_PTR RolloutProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
  ParamMapUserDlgProc* userProc_ = nullptr;
  IMtlParams* editor_ = nullptr;
  struct Shown {
    int ctrlId;
    float value[3];
  };
  int FindBinding(int ctrlId, int* component) const;
  void Show(int ctrlId, const float* v);
  std::vector<ParamUIDesc> desc_;
  IParamBlock* block_;
  HINSTANCE module_;
  int templateId_;
  std::string title_;
  int flags_;
  RolloutPanel panel_;
  std::vector<Shown> shown_;
  bool stale_ = true;
};

/// A rollout on the command panel (helpers).
IParamMap* CreateCPParamMap(const ParamUIDesc* desc, int count, IParamBlock* block,
                            HINSTANCE module, int templateId, const char* title, int flags);
/// A rollout on the render-settings panel (atmospherics).
IParamMap* CreateRParamMap(const ParamUIDesc* desc, int count, IParamBlock* block,
                           HINSTANCE module, int templateId, const char* title, int flags);
/// A rollout in the material editor (texture maps).
IParamMap* CreateMParamMap(const ParamUIDesc* desc, int count, IParamBlock* block,
                           HINSTANCE module, int templateId, const char* title, int flags);
/// A rollout in the material editor `editor`, with its window made from the
/// module's template `templateId` in the editor's rollup window (none when
/// the module has no such template).
IParamMap* CreateMParamMap(const ParamUIDesc* desc, int count, IParamBlock* block, IMtlParams* editor,
                           HINSTANCE module, int templateId, const char* title, int flags);
/// Closes a rollout of any panel: its window, its user procedure, the map.
void DestroyParamMap(IParamMap* map);
/// The rollouts open now, in the order they were opened.
const std::vector<IParamMap*>& OpenParamMaps();
