#pragma once
/// \file Rollouts of version-2 blocks with a window: the block's dialog
/// template is built as a child dialog, its bound controls show the block's
/// values (a spinner's edit field its number, a check box or check button
/// its state) and a click on a bound check control sets its parameter. A
/// class's own dialog procedure hears every message of the window after
/// the map has handled it.

#include "host/iparamb2.h"
#include "host/parammap.h"
#include "host/window.h"

class IParamMap2;

/// A rollout's own dialog procedure.
class ParamMap2UserDlgProc {
 public:
  virtual ~ParamMap2UserDlgProc() = default;
  /// A message of the rollout's window at the host's current time t;
  /// WM_INITDIALOG comes when the procedure is set, WM_DESTROY when the
  /// window goes. Answers non-zero when it handled the message.
  virtual INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                          LPARAM lParam) = 0;
  /// The map lets go of the procedure (replaced, or the map destroyed).
  virtual void DeleteThis() { delete this; }
};

class IParamMap2 {
 public:
  IParamMap2(IParamBlock2* block, HINSTANCE module, int templateId, const char* title, HWND parent);
  ~IParamMap2();
  IParamMap2(const IParamMap2&) = delete;
  IParamMap2& operator=(const IParamMap2&) = delete;

  IParamBlock2* GetParamBlock() const { return block_; }
  /// The rollout's window; null when the template could not be built.
  HWND GetHWnd() const { return hwnd_; }
  const std::string& Title() const { return values_.Title(); }
  /// The bound values as the controls show them.
  const IParamMap& Values() const { return values_; }

  /// Takes `proc` (the previous one is let go) and sends it WM_INITDIALOG.
  void SetUserDlgProc(ParamMap2UserDlgProc* proc);
  ParamMap2UserDlgProc* GetUserDlgProc() const { return user_; }
  /// Enables or disables every control of parameter `id`.
  void Enable(ParamID id, bool enable);
  /// The controls show the block's values at t.
  void UpdateUI(TimeValue t);

 private:
  static INT_PTR MapProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void ShowValues();
  const ParamDef* BoundDef(int ctrlId) const;
  IParamBlock2* block_;
  IParamMap values_;
  HWND hwnd_ = nullptr;
  ParamMap2UserDlgProc* user_ = nullptr;
};

/// A rollout of `block` from template `templateId` of `module`, a child of
/// `parent` (null: the host's main window). Null when it cannot be made.
/// Close it with DestroyParamMap2.
IParamMap2* CreateParamMap2(IParamBlock2* block, HINSTANCE module, int templateId,
                            const char* title, HWND parent = nullptr);
void DestroyParamMap2(IParamMap2* map);
