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
/// cut to `width` − 1 columns. `left` < 0 shows no estimate; `sequenceLeft`
/// ≥ 0 adds the estimate of the whole sequence (", sequence ~1:10 left").
std::string FormatProgressBar(int frame, int index, int count, int done, int total, double elapsed,
                              double left, int width, double sequenceLeft = -1);

/// What is left of a sequence when `framesAfter` frames follow the current
/// one, which has `frameLeft` seconds to go after `frameElapsed`, and
/// `finished` frames took `finishedSeconds` together: the current frame's
/// rest, then each frame to come at the mean of the finished ones (with
/// none finished yet, at the current one's estimated length). Negative
/// when the current frame's rest is unknown (frameLeft < 0).
double SequenceSecondsLeft(int framesAfter, int finished, double finishedSeconds,
                           double frameElapsed, double frameLeft);

/// The summary of a sequence: "rendered 10 frames in 0:12 (1.21 s a frame)".
std::string FormatSequenceSummary(int frames, double seconds);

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
  /// The frame that ended took `seconds` and was written: it counts
  /// towards the sequence's estimate and summary.
  void FrameFinished(double seconds);
  /// Seconds the rest of the sequence takes, by the frames finished so
  /// far, after the frame that just finished; negative before any.
  double SequenceLeftAfterFrame() const;
  int FramesFinished() const { return finished_; }
  double FinishedSeconds() const { return finishedSeconds_; }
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
  int finished_ = 0;
  double finishedSeconds_ = 0;
};
