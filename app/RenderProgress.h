#pragma once
/// \file The progress of a render on stderr: on a terminal a bar redrawn in
/// place with the elapsed time and an estimate of what is left; when piped
/// one line per frame; nothing when quiet.

#include <chrono>
#include <cstdio>
#include <string>

/// "0:07", "12:34", "1:02:03" (rounded down to whole seconds).
std::string FormatDuration(double seconds);

/// The bar line: "frame 3 (2/10) [#######.............]  35%  0:04 elapsed, ~0:07 left",
/// cut to `width` − 1 columns. `left` < 0 shows no estimate.
std::string FormatProgressBar(int frame, int index, int count, int done, int total, double elapsed,
                              double left, int width);

class RenderProgress {
 public:
  enum class Mode { Bar, Lines, Quiet };
  /// `width`: terminal columns for the bar (0: ask the terminal, else 80).
  RenderProgress(FILE* out, Mode mode, int width = 0);

  /// Frame `frame` starts, the `index`-th (from 1) of `count`.
  void BeginFrame(int frame, int index, int count);
  /// Its rows are about to be shaded.
  void RowsBegin(int total);
  void RowsDone(int done, int total);
  /// Erases the bar; the seconds the frame took.
  double EndFrame();
  /// A line of the log (the bar, if drawn, is erased first).
  void Log(const std::string& line);

 private:
  using Clock = std::chrono::steady_clock;
  void Erase();
  FILE* out_;
  Mode mode_;
  int width_;
  int frame_ = 0, index_ = 0, count_ = 0;
  Clock::time_point frameStart_, rowsStart_;
  size_t drawn_ = 0;
};
