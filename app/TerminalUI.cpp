/*
 * Turns the host's window events into one progress line. Each dialog with a progress bar gets an
 * entry in `open_`, and the last entry is the one shown; events update an entry, then redraw it on
 * a terminal or log it in piped output. `mutex_` guards these entries and the drawing state, and
 * draw, erase, log, find and routeInterrupts rely on the caller holding it. Ctrl-C takes a
 * separate path through atomics and a pipe, because a signal handler may not lock the mutex or
 * post messages itself.
 */
#include "TerminalUI.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "host/core.h"
#include "host/dialog.h"

namespace {

constexpr int kBarCells = 20;
constexpr int kSkipButton = 1034;  // the progress dialogs' "Skip"

bool isClass(HWND hwnd, const char* name) {
  char buffer[32];
  GetClassName(hwnd, buffer, sizeof buffer);
  return std::strcmp(buffer, name) == 0;
}

// The first progress bar among a dialog's controls, or null.
HWND findProgressBar(HWND dialog) {
  HWND bar = nullptr;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM found) -> BOOL {
        // A non-zero return moves on to the next child; the zero below stops at the first bar.
        if (!isClass(child, PROGRESS_CLASS)) return 1;
        *reinterpret_cast<HWND*>(found) = child;
        return 0;
      },
      LPARAM(&bar));
  return bar;
}

int percentOf(int position, int low, int high) {
  // An empty range would divide by zero. Otherwise position 30 in the range 20 to 60 gives 10 *
  // 100 / 40 = 25.
  if (high == low) return 0;
  return std::clamp((position - low) * 100 / (high - low), 0, 100);
}

std::string windowText(HWND hwnd) {
  // The extra character is room for the terminating zero; the resize to the copied length drops it
  // again.
  std::string text(size_t(GetWindowTextLength(hwnd)) + 1, '\0');
  text.resize(size_t(GetWindowText(hwnd, text.data(), int(text.size()))));
  return text;
}

// Ctrl-C routing. The handler only touches lock-free atomics and a pipe;
// a watcher thread reads the pipe and posts the "Skip" command.
std::atomic<TerminalUI*> interruptUI{nullptr};
std::atomic<bool> progressOpen{false};
// Set by the first skip request and not reset when another dialog opens, so from then on Ctrl-C
// ends the program.
std::atomic<bool> skipAsked{false};
std::atomic<HWND> skipTarget{nullptr};
// The read end, then the write end; both are -1 until installInterruptHandler creates the pipe.
int wakePipe[2] = {-1, -1};

void onInterrupt(int) {
  if (askProgressSkip()) return;
  // Nothing to skip, or asked before: end as Ctrl-C always does.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGINT, &dfl, nullptr);
  // SIGINT is blocked while its own handler runs, so the raised signal takes its default action as
  // soon as this handler returns.
  raise(SIGINT);
}

void watchInterrupts() {
  for (;;) {
    char byte;
    ssize_t n = read(wakePipe[0], &byte, 1);
    // A signal that interrupts the read is no reason to stop. Other errors, or a closed write end,
    // end the thread.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // The target is read only now: if the dialog closed after the key press, the skip goes to the
    // one now on top, or nowhere.
    if (HWND dialog = skipTarget.load())
      PostMessage(dialog, WM_COMMAND, MAKEWPARAM(kSkipButton, BN_CLICKED),
                  LPARAM(GetDlgItem(dialog, kSkipButton)));
  }
}

}  // namespace

bool askProgressSkip() {
  // The open flag is tested first, so a Ctrl-C without a dialog does not use up the single skip.
  if (!progressOpen.load() || skipAsked.exchange(true)) return false;
  char byte = 1;
  return write(wakePipe[1], &byte, 1) == 1;
}

std::string formatProgressLine(const std::string& caption, const std::string& status, int percent,
                               int width) {
  percent = std::clamp(percent, 0, 100);
  // One cell for every four columns: a width of 40 gives 10 cells, of which 35 percent fills 3.
  // Below four columns the bar is left out.
  int cells = std::clamp(width / 4, 0, kBarCells);
  int filled = percent * cells / 100;
  std::string tail;
  if (cells > 0)
    tail = " [" + std::string(size_t(filled), '#') + std::string(size_t(cells - filled), ' ') + "]";
  tail += " " + (status.empty() ? std::to_string(percent) + " %" : status);
  size_t room = size_t(std::max(width - 1, 0));
  std::string head = caption;
  if (head.size() + tail.size() > room) {
    // The caption gives way before the bar and status. At width 30 and 35 percent the tail takes
    // 15 of 29 columns, so a 20-character caption keeps 11 characters and "...".
    size_t keep = room > tail.size() ? room - tail.size() : 0;
    head = keep >= 3 ? head.substr(0, keep - 3) + "..." : head.substr(0, keep);
  }
  std::string line = head + tail;
  // Needed when the tail alone is wider than the line.
  if (line.size() > room) line.resize(room);
  return line;
}

TerminalUI::TerminalUI(FILE* out, bool terminal, int width, double showAfter, Clock clock)
    : out_(out), terminal_(terminal), width_(width), showAfter_(showAfter), clock_(std::move(clock)) {
  if (!clock_)
    clock_ = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
}

// Asked again at each draw, so a resized terminal is followed.
int TerminalUI::columns() const {
  if (width_ > 0) return width_;
  winsize ws{};
  if (ioctl(fileno(out_), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

TerminalUI::Shown* TerminalUI::find(HWND dialog) {
  for (Shown& s : open_)
    if (s.dialog == dialog) return &s;
  return nullptr;
}

void TerminalUI::WindowCreated(HWND window) {
  // The bar is looked for only here, so the dialog's controls must exist by now. A window without
  // one gets no entry, and its later events are ignored.
  HWND bar = findProgressBar(window);
  if (!bar) return;
  Shown s;
  s.dialog = window;
  s.caption = windowText(window);
  s.percent =
      percentOf(int(SendMessage(bar, PBM_GETPOS, 0, 0)), int(SendMessage(bar, PBM_GETRANGE, 1, 0)),
                int(SendMessage(bar, PBM_GETRANGE, 0, 0)));
  // The opening tenth counts as written, so piped output waits for progress beyond it.
  s.loggedTenth = s.percent / 10;
  std::lock_guard lock(mutex_);
  s.opened = clock_();
  s.visible = showAfter_ <= 0;
  open_.push_back(s);
  routeInterrupts();
  draw();
}

void TerminalUI::WindowDestroyed(HWND window) {
  std::lock_guard lock(mutex_);
  Shown* s = find(window);
  if (!s) return;
  // Must be settled before the erase below, which leaves `s` no longer pointing at this entry.
  bool wasShown = s == &open_.back();
  open_.erase(open_.begin() + (s - open_.data()));
  routeInterrupts();
  if (!wasShown) return;
  // The closed dialog's line is wiped first; draw then shows the dialog beneath it, if one is open
  // and visible.
  erase();
  draw();
}

void TerminalUI::CaptionChanged(HWND window, const char* caption) {
  std::lock_guard lock(mutex_);
  Shown* s = find(window);
  if (!s || s->caption == caption) return;
  s->caption = caption;
  // Makes the interval test in ProgressChanged pass at once; the bar must still reach a further
  // tenth.
  s->loggedAt = -1e300;
  if (terminal_ && s == &open_.back() && reveal(*s)) draw();
}

void TerminalUI::ControlTextChanged(HWND window, HWND control, const char* text) {
  if (!isClass(control, CUSTSTATUS_CLASS)) return;
  std::lock_guard lock(mutex_);
  Shown* s = find(window);
  if (!s) return;
  s->status = text;
  if (terminal_ && s == &open_.back() && reveal(*s)) draw();
}

void TerminalUI::ProgressChanged(HWND window, HWND bar, int position, int low, int high) {
  std::lock_guard lock(mutex_);
  Shown* s = find(window);
  if (!s) return;
  s->percent = percentOf(position, low, high);
  // Tenths passed while the dialog is hidden count as written, so it does not report old progress
  // when it appears.
  if (s != &open_.back() || !reveal(*s)) {
    s->loggedTenth = s->percent / 10;
    return;
  }
  if (terminal_) {
    draw();
    return;
  }
  // If the bar goes from 19 to 20 percent 3 seconds after the last line, nothing is written and
  // `loggedTenth` stays 1. The next event after the interval then writes the line, even if the bar
  // is still in the same tenth.
  const int tenth = s->percent / 10;
  const double now = clock_();
  if (tenth < s->loggedTenth) {
    s->loggedTenth = tenth;  // a bar that goes back starts counting again
  } else if (tenth > s->loggedTenth && now - s->loggedAt >= LOG_INTERVAL) {
    log(*s);
    s->loggedTenth = tenth;
    s->loggedAt = now;
  }
}

// Visibility, once gained, stays, while quiet mode is asked each time. No timer runs here: a
// dialog that has been open long enough appears with its next event.
bool TerminalUI::reveal(Shown& s) {
  if (!s.visible && clock_() - s.opened >= showAfter_) s.visible = true;
  return s.visible && !quiet();
}

bool TerminalUI::quiet() { return GetCOREInterface()->GetQuietMode() != 0; }

HWND TerminalUI::progressDialog() {
  std::lock_guard lock(mutex_);
  return open_.empty() ? nullptr : open_.back().dialog;
}

void TerminalUI::draw() {
  if (!terminal_ || open_.empty() || !open_.back().visible || quiet()) return;
  const Shown& s = open_.back();
  const int width = columns();
  std::string line = formatProgressLine(s.caption, s.status, s.percent, width);
  // A dialog drawn for the first time clears the whole line: another
  // writer's line (a render's bar) may lie under it.
  const size_t clearTo = s.dialog != drawnDialog_ ? size_t(std::max(width - 1, 0)) : drawnLength_;
  // Spaces cover what a longer old line would leave behind: 34 characters over 40 need 6. The
  // second write then puts the cursor back at the end of the text.
  size_t pad = clearTo > line.size() ? clearTo - line.size() : 0;
  std::fprintf(out_, "\r%s%s", line.c_str(), std::string(pad, ' ').c_str());
  if (pad) std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  drawnLength_ = line.size();
  drawnDialog_ = s.dialog;
  lineShown_ = true;
}

void TerminalUI::erase() {
  drawnDialog_ = nullptr;
  lineShown_ = false;
  if (!terminal_ || drawnLength_ == 0) return;
  std::fprintf(out_, "\r%s\r", std::string(drawnLength_, ' ').c_str());
  std::fflush(out_);
  drawnLength_ = 0;
}

void TerminalUI::log(const Shown& s) {
  std::string status = s.status.empty() ? std::to_string(s.percent) + " %" : s.status;
  std::fprintf(out_, "%s: %s\n", s.caption.c_str(), status.c_str());
  std::fflush(out_);
}

void TerminalUI::routeInterrupts() {
  // The interrupt state is shared by the whole program, so only the UI installed for Ctrl-C may
  // change it.
  if (interruptUI.load() != this) return;
  // The target is stored before the flag, so when a dialog opens, a handler that sees the flag set
  // has a target ready.
  skipTarget = open_.empty() ? nullptr : open_.back().dialog;
  progressOpen = !open_.empty();
}

void installInterruptHandler(TerminalUI* ui) {
  static std::once_flag once;
  std::call_once(once, [] {
    // Without a pipe no handler is installed, and Ctrl-C keeps its previous action.
    if (pipe2(wakePipe, O_CLOEXEC) != 0) return;
    fcntl(wakePipe[1], F_SETFL, O_NONBLOCK);  // the handler must never block
    std::thread(watchInterrupts).detach();
    // The handler goes in last, once the pipe it writes to and the thread that reads it exist.
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Lets system calls that can be resumed continue after a skip instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
  });
  interruptUI = ui;
  // Picks up a dialog that was already open before `ui` was installed.
  HWND shown = ui ? ui->progressDialog() : nullptr;
  skipTarget = shown;
  progressOpen = shown != nullptr;
}

void installTerminalUI() {
  // Never destroyed: windows may still report while the program exits.
  // A build shorter than a second is not worth a line.
  static TerminalUI* ui = new TerminalUI(stderr, isatty(STDERR_FILENO) == 1, 0, 1.0);
  SetUIPresenter(ui);
  installInterruptHandler(ui);
}
