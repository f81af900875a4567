#pragma once
/// \file The terminal front end of the user-interface model: an open
/// progress dialog (a top-level dialog with a progress bar) shows as one
/// line on stderr, and Ctrl-C while it is open acts as its "Skip" button.

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/ui_presenter.h"

/// The progress line: the caption, a bar of up to 20 cells and the status
/// text (or "<percent> %" when there is none), cut to fit `width` columns
/// (the last column stays free so the terminal never wraps).
std::string formatProgressLine(const std::string& caption, const std::string& status, int percent,
                               int width);

/// Shows progress dialogs on a stream. A dialog shows only once it has been
/// open for `showAfter` seconds (a quick computation says nothing). On a
/// terminal its line is then redrawn in place and erased when the dialog
/// closes; meanwhile it has the line to itself (ShowsProgressLine), so a
/// render's own bar waits. Otherwise a plain line is written when the
/// progress reaches a further tenth, at most one every LOG_INTERVAL seconds
/// (a new caption starts a new phase, which may say its first line at once).
/// In the host's quiet mode nothing is written; Ctrl-C still skips.
class TerminalUI : public UIPresenter {
 public:
  /// Seconds since some fixed point; steady.
  using Clock = std::function<double()>;
  /// `width`: columns of the terminal; 0 asks the terminal (80 when it
  /// cannot tell). `clock`: empty for the steady clock.
  TerminalUI(FILE* out, bool terminal, int width = 0, double showAfter = 0, Clock clock = {});

  void WindowCreated(HWND window) override;
  void WindowDestroyed(HWND window) override;
  void CaptionChanged(HWND window, const char* caption) override;
  void ControlTextChanged(HWND window, HWND control, const char* text) override;
  void ProgressChanged(HWND window, HWND bar, int position, int low, int high) override;
  bool ShowsProgressLine() override { return lineShown_; }

  /// Seconds between two lines of one dialog in piped output.
  static constexpr double LOG_INTERVAL = 5.0;

  /// The progress dialog shown now (the last one opened), or null.
  HWND progressDialog();

 private:
  struct Shown {
    HWND dialog = nullptr;
    std::string caption;
    std::string status;  ///< the status control's text once it has changed
    int percent = 0;
    int loggedTenth = 0;  ///< piped output: the last tenth written
    double loggedAt = -1e300;  ///< piped output: clock time of the last line
    double opened = 0;    ///< clock time of WindowCreated
    bool visible = false; ///< open long enough to be shown
  };
  Shown* find(HWND dialog);
  /// Whether `s` shows now: it becomes visible once open long enough, and
  /// nothing shows while the host is in quiet mode (render -q).
  bool reveal(Shown& s);
  static bool quiet();
  void draw();
  void log(const Shown& s);
  void erase();
  void routeInterrupts();
  int columns() const;

  std::mutex mutex_;
  FILE* out_;
  bool terminal_;
  int width_;
  double showAfter_;
  Clock clock_;
  std::vector<Shown> open_;
  size_t drawnLength_ = 0;
  HWND drawnDialog_ = nullptr;  ///< whose line was drawn last
  std::atomic<bool> lineShown_{false};
};

/// Makes Ctrl-C ask `ui`'s progress dialog to skip: the dialog gets the
/// WM_COMMAND of its "Skip" button (id 1034) through its owner thread's
/// queue. A Ctrl-C with no progress dialog open, or any Ctrl-C after a
/// skip was asked for, ends the program as usual. The handler is
/// installed once; later calls only change `ui`.
void installInterruptHandler(TerminalUI* ui);

/// Asks the open progress dialog to skip, as Ctrl-C does; safe in a signal
/// handler. False when no dialog is open or a skip was asked before.
bool askProgressSkip();

/// Shows progress dialogs on stderr and routes Ctrl-C to them.
void installTerminalUI();
