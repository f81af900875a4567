#pragma once
/// \file The atmosphere list dialog: a pick list of the scene's atmospheric
/// effects, opened at the mouse cursor beside a list the user adds to. The
/// fire module's variant appends the chosen effects to an output list; the
/// light module's hands each to a callback. It is created modeless but
/// disables the host's main window while it runs its own message loop.

#include <cstdint>
#include <vector>

#include "host/class_id.h"
#include "host/window.h"

class Atmospheric;

class AtmosphereListDialog {
 public:
  /// Control ids of both templates.
  static constexpr int kList = 1003;
  /// The light module's template.
  static constexpr int kLightTemplate = 102;

  using Callback = void (*)(Atmospheric* effect, void* context);

  /// The fire module's variant: chosen effects are appended to `out`.
  AtmosphereListDialog(HINSTANCE module, int templateId, Class_ID filter, std::vector<Atmospheric*>* out);
  /// The light module's variant (template 102): `callback(effect, context)` per chosen effect.
  AtmosphereListDialog(HINSTANCE module, Class_ID filter, Callback callback, void* context);

  /// Shows the dialog and returns when it closes: 1 confirmed, 2 cancelled,
  /// -1 when it could not be created (nothing is delivered).
  int run();

  /// A filter of (0, 0) lists every atmospheric effect.
  static constexpr Class_ID ALL_EFFECTS = Class_ID(0, 0);

  HINSTANCE module;
  int templateId;
  Class_ID filter;
  HWND window = nullptr;
  uint32_t done = 0;
  int32_t result = 2;

 private:
  static INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void fillList();
  void confirm();
  void close(int id);
  void placeAtCursor();
  bool lightVariant() const { return callback_ != nullptr; }

  std::vector<Atmospheric*>* out_ = nullptr;
  Callback callback_ = nullptr;
  void* context_ = nullptr;
};
