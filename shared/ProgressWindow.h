#pragma once
/// \file The progress window of a long computation: a small modeless dialog
/// with a bar, a status line and a "Skip" button. Worker threads add
/// progress increments from any thread; only the thread that opened the
/// window updates what it shows, and the workers poll `skip` to stop early.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "host/window.h"

class ProgressWindow {
 public:
  /// Control ids of the dialog template.
  static constexpr int kProgressBar = 1010;
  static constexpr int kStatusText = 1009;
  static constexpr int kSkipButton = 1034;

  /// A closed window that will be created from template `templateId` of `module`.
  ProgressWindow(HINSTANCE module = nullptr, int templateId = 0);
  ~ProgressWindow();  ///< closes the window
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  HINSTANCE module;        ///< where the dialog template is found
  int templateId;          ///< the dialog template to create
  HWND window = nullptr;   ///< the open dialog, or null (written under `lock`)
  float percent = 0;       ///< accumulated progress, guarded by `lock`
  float shownPercent = 0;  ///< percent at the last display refresh (owner thread)
  std::mutex lock;
  /// Set to 1 when the user asks to stop; polled by the workers.
  std::atomic<uint8_t> skip{0};
  /// Factor applied to every increment; 1 after Open.
  std::atomic<float> scale{1.0f};

  /// Resets the progress, makes this the object the dialog procedure serves,
  /// and opens the modeless dialog owned by the host's main window. False
  /// when it could not be created (the window stays null).
  bool Open();
  /// Adds delta x scale to the percent while the window is open (any
  /// thread; shows nothing).
  void Step(float delta);
  /// Shows the percent when it moved by more than `minDelta` since it was
  /// last shown (owner thread).
  void Refresh(float minDelta);
  /// Sets and shows the percent (owner thread).
  void Set(float value);
  /// Destroys the dialog; the object then has no window.
  void Close();

  /// The dialog procedure: "Skip" or the close box set `skip` of the
  /// window last opened.
  static INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  void Show(float value);
};

/// The window the dialog procedure serves: the one opened last (one per module).
extern std::atomic<ProgressWindow*> CurrentProgressWindow;
