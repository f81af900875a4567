/*
 * Shows the progress of a long computation: workers add to percent through Step(), and the owner
 * thread copies it out in Refresh() and redraws. The lock covers percent and changes of window,
 * while skip and scale are atomics used without it. The dialog procedure is given no object
 * pointer, so it reaches its object through CurrentProgressWindow, which Open() sets.
 */
#include "shared/ProgressWindow.h"

#include <cmath>
#include <cstdio>

#include "host/custctrl.h"
#include "host/dialog.h"

std::atomic<ProgressWindow*> CurrentProgressWindow{nullptr};

ProgressWindow::ProgressWindow(HINSTANCE module, int templateId)
    : module(module), templateId(templateId) {}

ProgressWindow::~ProgressWindow() {
  Close();
  ProgressWindow* self = this;
  // Clears the global only if it still points here, so another window opened later keeps receiving
  // its skip requests.
  CurrentProgressWindow.compare_exchange_strong(self, nullptr);
}

bool ProgressWindow::Open() {
  Close();
  {
    std::lock_guard guard(lock);
    percent = 0;
  }
  shownPercent = 0;
  skip = 0;
  CurrentProgressWindow = this;
  scale = 1.0f;
  HWND created = CreateDialogParam(module, templateId, GetMainWindow(), DialogProc, 0);
  std::lock_guard guard(lock);
  window = created;
  return created != nullptr;
}

void ProgressWindow::Step(float delta) {
  float d = delta * scale;
  std::lock_guard guard(lock);
  // Increments that arrive while no dialog is open are dropped.
  if (window) percent += d;
}

void ProgressWindow::Refresh(float minDelta) {
  if (!window) return;
  float now;
  {
    // Copied under the lock and drawn after its release, so workers in Step() do not wait for the
    // repaint.
    std::lock_guard guard(lock);
    now = percent;
  }
  if (std::fabs(now - shownPercent) > minDelta) Show(now);
}

void ProgressWindow::Set(float value) {
  if (!window) return;
  {
    std::lock_guard guard(lock);
    percent = value;
  }
  Show(value);
}

void ProgressWindow::Show(float value) {
  shownPercent = value;
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %c completed", double(value), '%');
  HWND status = GetDlgItem(window, kStatusText);
  if (ICustStatus* s = GetICustStatus(status)) {
    s->SetText(text);
    ReleaseICustStatus(s);
  }
  InvalidateRect(status, nullptr, true);
  UpdateWindow(status);
  // The bar takes whole numbers: 12.7 reads "12.7 % completed" with the bar at 12.
  SendDlgItemMessage(window, kProgressBar, PBM_SETPOS, WPARAM(intptr_t(std::floor(value))), 0);
}

void ProgressWindow::Close() {
  if (!window) return;
  DestroyWindow(window);
  std::lock_guard guard(lock);
  window = nullptr;
}

INT_PTR ProgressWindow::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessage(hwnd, kProgressBar, PBM_SETPOS, 0, 0);
      return 1;
    case WM_CLOSE:
      if (ProgressWindow* p = CurrentProgressWindow) p->skip = 1;
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == unsigned(kSkipButton))
        if (ProgressWindow* p = CurrentProgressWindow) p->skip = 1;
      return 1;
    default:
      return 0;
  }
}
