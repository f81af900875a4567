/*
 * Shows how a render advances: a line redrawn in place on a terminal, plain lines elsewhere, or
 * nothing. BeginFrame and RowsBegin start two clocks, RowsDone draws the line from them, and
 * EndFrame wipes it and returns the frame's seconds. The width of the drawn line is remembered so
 * that it can be blanked before other text is printed. Durations passed to FrameFinished feed the
 * estimate for the whole sequence.
 */
#include "RenderProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "host/ui_presenter.h"

namespace {

constexpr int kBarCells = 20;

int TerminalColumns(FILE* out) {
  struct winsize ws {};
  if (ioctl(fileno(out), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

}  // namespace

// Fractions are cut off: 75.9 gives 1:15 and 3725 gives 1:02:05, while negative values give 0:00.
// Callers round a remaining time up first, so it does not read 0:00 while a fraction of a second
// is left.
std::string FormatDuration(double seconds) {
  long s = seconds > 0 ? long(seconds) : 0;
  char buffer[32];
  if (s >= 3600)
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld", s / 60, s % 60);
  return buffer;
}

std::string FormatProgressBar(int frame, int index, int count, int done, int total, double elapsed,
                              double left, int width, double sequenceLeft) {
  // With 30 of 120 rows done this is 25 percent and 5 of the 20 cells. The products are formed in
  // long long so that large row counts cannot overflow.
  int percent = total > 0 ? std::clamp(int(100LL * done / total), 0, 100) : 0;
  int cells = total > 0 ? std::clamp(int(1LL * kBarCells * done / total), 0, kBarCells) : 0;
  std::string line = "frame " + std::to_string(frame) + " (" + std::to_string(index) + "/" +
                     std::to_string(count) + ") [" + std::string(size_t(cells), '#') +
                     std::string(size_t(kBarCells - cells), '.') + "] ";
  char pct[8];
  std::snprintf(pct, sizeof pct, "%3d%%", percent);
  line += pct;
  line += "  " + FormatDuration(elapsed) + " elapsed";
  if (left >= 0) line += ", ~" + FormatDuration(std::ceil(left)) + " left";
  if (sequenceLeft >= 0) line += ", sequence ~" + FormatDuration(std::ceil(sequenceLeft)) + " left";
  // One column stays free, 79 of 80, because a line that wraps could not be overwritten from its
  // start by a carriage return.
  if (width > 1 && int(line.size()) > width - 1) line.resize(size_t(width - 1));
  return line;
}

// With 2 frames finished in 30 s, 4 s left in this one and 3 to follow, the result is 4 + 15 * 3 =
// 49 s. Before any frame has finished, this frame's own expected total serves as the mean.
double SequenceSecondsLeft(int framesAfter, int finished, double finishedSeconds,
                           double frameElapsed, double frameLeft) {
  if (frameLeft < 0) return -1;
  const double perFrame = finished > 0 ? finishedSeconds / finished : frameElapsed + frameLeft;
  return frameLeft + perFrame * std::max(framesAfter, 0);
}

std::string FormatSequenceSummary(int frames, double seconds) {
  char mean[32];
  std::snprintf(mean, sizeof mean, "%.2f s", frames > 0 ? seconds / frames : 0.0);
  return "rendered " + std::to_string(frames) + " frame" + (frames == 1 ? "" : "s") + " in " +
         FormatDuration(seconds) + " (" + mean + " a frame)";
}

RenderProgress::RenderProgress(FILE* out, Mode mode, int width)
    : out_(out), mode_(mode), width_(width > 0 ? width : TerminalColumns(out)) {}

void RenderProgress::BeginFrame(int frame, int index, int count) {
  frame_ = frame;
  index_ = index;
  count_ = count;
  frameStart_ = rowsStart_ = Clock::now();
  if (mode_ == Mode::Lines)
    Log("frame " + std::to_string(frame) + " (" + std::to_string(index) + "/" + std::to_string(count) + ")");
}

void RenderProgress::RowsBegin(int total) {
  rowsStart_ = Clock::now();
  RowsDone(0, total);
}

void RenderProgress::RowsDone(int done, int total) {
  if (mode_ != Mode::Bar) return;
  // A computation inside the frame (a fire light colouring its sublights)
  // shows its own progress on the line meanwhile.
  if (UIPresenter* ui = GetUIPresenter(); ui && ui->ShowsProgressLine()) return;
  auto now = Clock::now();
  double elapsed = std::chrono::duration<double>(now - frameStart_).count();
  double shading = std::chrono::duration<double>(now - rowsStart_).count();
  // Only time since the rows began counts, as preparation says nothing about their speed: 25 of
  // 100 rows in 10 s leave 30 s. Before the first row, -1 hides the estimate.
  double left = done > 0 ? shading * (total - done) / done : -1;
  const double sequence = index_ < count_ ? SequenceSecondsLeft(count_ - index_, finished_,
                                                                finishedSeconds_, elapsed, left)
                                          : -1;
  std::string line =
      FormatProgressBar(frame_, index_, count_, done, total, elapsed, left, width_, sequence);
  // Spaces cover what a longer previous line left behind.
  size_t pad = drawn_ > line.size() ? drawn_ - line.size() : 0;
  std::fprintf(out_, "\r%s%s", line.c_str(), std::string(pad, ' ').c_str());
  std::fflush(out_);
  drawn_ = line.size() + pad;
}

double RenderProgress::EndFrame() {
  Erase();
  return std::chrono::duration<double>(Clock::now() - frameStart_).count();
}

void RenderProgress::FrameFinished(double seconds) {
  ++finished_;
  finishedSeconds_ += seconds;
}

double RenderProgress::SequenceLeftAfterFrame() const {
  if (finished_ == 0) return -1;
  return finishedSeconds_ / finished_ * std::max(count_ - index_, 0);
}

void RenderProgress::Log(const std::string& line) {
  if (mode_ == Mode::Quiet) return;
  Erase();
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

void RenderProgress::Erase() {
  if (drawn_ == 0) return;
  std::fprintf(out_, "\r%s\r", std::string(drawn_, ' ').c_str());
  std::fflush(out_);
  drawn_ = 0;
}
