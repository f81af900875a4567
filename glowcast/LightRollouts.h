#pragma once
/// \file The two rollouts of the fire light that show a list of effects: the
/// global rollout (the fires that give the light its flames, and the
/// include/exclude button) and the shadow rollout (the effects it shines
/// through). Each list line is "[type]-name" (or the names swapped), with
/// the effect as the line's item data; "Add" picks effects from the scene,
/// "Del" removes the selected lines, a double click opens the effect in the
/// host's environment panel.

#include "host/window.h"

class IgnirexLight;

class LightListRollout {
 public:
  /// The global rollout's list (dialog 101), or the shadow rollout's (106).
  LightListRollout(IgnirexLight* light, bool shadowList);
  ~LightListRollout();
  LightListRollout(const LightListRollout&) = delete;
  LightListRollout& operator=(const LightListRollout&) = delete;

  /// Opens the rollout in `panel`; false when its dialog could not be made.
  bool Open(HWND panel);
  void Close();
  HWND window() const { return window_; }
  bool shadowList() const { return shadow_; }
  /// Shows the light's list again, and the state of the controls beside it.
  void Refresh();

 private:
  static INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void command(int id, unsigned code);
  void deleteSelected();
  void editCurrent();

  IgnirexLight* light_;
  bool shadow_;
  HWND window_ = nullptr;
};
