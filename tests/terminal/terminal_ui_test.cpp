/*
 * Checks how progress dialogs appear on a terminal, where one line is redrawn in place, and in
 * piped output, where tenths are logged as separate lines. A capture object installs the presenter
 * with its output going to memory, and a progress window then drives it through its caption and
 * percentage. Tests that depend on time pass a clock reading a local variable, so no real waiting
 * is needed. The last tests raise SIGINT, which asks an open dialog to skip, and ends the program
 * without one or on a second signal.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TerminalUI.h"
#include "host/core.h"
#include "host/dialog.h"
#include "host/module_loader.h"
#include "host/threads.h"
#include "shared/ProgressWindow.h"

namespace {

const DialogControl progressControls[] = {
    {1010, DialogControlKind::ProgressBar, "Progress1", 7, 4, 112, 8},
    {1009, DialogControlKind::CustStatus, "Percent", 7, 15, 112, 9},
    {1034, DialogControlKind::Button, "Skip", 125, 5, 44, 16},
};
const DialogControl plainControls[] = {{1, DialogControlKind::Button, "OK", 4, 4, 40, 14}};
// 102 has a progress bar and a status text; 103 has just a button, so the presenter must not treat
// it as progress.
const DialogTemplate dialogs[] = {
    {102, "Computing fire", 174, 28, progressControls, int(std::size(progressControls))},
    {103, "Plain", 60, 30, plainControls, 1},
};
const LibResourceTable resources = {nullptr, 0, nullptr, 0, dialogs, int(std::size(dialogs))};

HINSTANCE module() {
  static HINSTANCE m = RegisterLinkedModule("terminal-test", &resources);
  return m;
}

// Returning 0 leaves each message to the dialog's default handling.
INT_PTR ignoreAll(HWND, UINT, WPARAM, LPARAM) { return 0; }

// A presenter writing into memory, installed for one test.
class Capture {
 public:
  Capture(bool terminal, int width, double showAfter = 0, TerminalUI::Clock clock = {}) {
    file_ = open_memstream(&buffer_, &size_);
    ui = std::make_unique<TerminalUI>(file_, terminal, width, showAfter, std::move(clock));
    SetUIPresenter(ui.get());
  }
  // The presenter is unregistered first, so no later window event can write to the closed stream.
  // The buffer is freed after the close, which may still write to it.
  ~Capture() {
    SetUIPresenter(nullptr);
    std::fclose(file_);
    std::free(buffer_);
  }
  // The flush brings `buffer_` and `size_` up to date. A later write may move the buffer, so the
  // caller gets a copy.
  std::string text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }
  // Returns finished lines; text after the last newline is left out.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::string all = text();
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(all.substr(start, end - start));
    return out;
  }
  std::unique_ptr<TerminalUI> ui;

 private:
  FILE* file_ = nullptr;
  char* buffer_ = nullptr;
  size_t size_ = 0;
};

// At 42 percent a bar of 20 cells fills 8, since 8.4 is rounded down. At width 40 the caption is
// cut and the bar shrinks to 10 cells, which gives 39 characters. Percentages outside 0 to 100 are
// drawn as the nearest limit, and an empty status is replaced by the percentage.
TEST(ProgressLine, Format) {
  struct Case {
    const char* caption;
    const char* status;
    int percent;
    int width;
    const char* line;
  };
  const Case cases[] = {
      {"Pass 1: fire", "42.0 % completed", 42, 80,
       "Pass 1: fire [########            ] 42.0 % completed"},
      {"Pass 1: fire", "", 42, 80, "Pass 1: fire [########            ] 42 %"},
      {"Pass 2: campfire - computing fire", "42.0 % completed", 42, 40,
       "Pass 2... [####      ] 42.0 % completed"},
      {"Computing fire", "", 150, 80, "Computing fire [####################] 100 %"},
      {"Computing fire", "", -5, 80, "Computing fire [                    ] 0 %"},
      {"Computing fire", "", 50, 0, ""},
  };
  for (const Case& c : cases) {
    std::string line = formatProgressLine(c.caption, c.status, c.percent, c.width);
    EXPECT_EQ(line, c.line);
    EXPECT_LT(int(line.size()), std::max(c.width, 1)) << "the last column stays free";
  }
}

TEST(TerminalUI, TerminalRedrawsOneLineInPlaceAndErasesIt) {
  Capture capture(true, 60);
  ProgressWindow progress(module(), 102);
  ASSERT_TRUE(progress.Open());
  EXPECT_EQ(capture.ui->progressDialog(), progress.window);
  SetWindowText(progress.window, "Pass 1: fire");
  progress.Set(42.0f);
  std::string out = capture.text();
  EXPECT_EQ(out.find('\n'), std::string::npos) << "one line, never a new one";
  // What follows the last carriage return is what the terminal shows now.
  EXPECT_EQ(out.substr(out.rfind('\r') + 1),
            formatProgressLine("Pass 1: fire", "42.0 % completed", 42, 60));
  EXPECT_EQ(out.find("\r" + formatProgressLine("Computing fire", "", 0, 60)), 0u)
      << "shown as soon as it opens";
  size_t before = out.size();
  progress.Close();
  out = capture.text();
  size_t drawn = formatProgressLine("Pass 1: fire", "42.0 % completed", 42, 60).size();
  // Erasing returns to the start, writes as many spaces as the line had characters and returns
  // again, so the next writer begins at column 0.
  EXPECT_EQ(out.substr(before), "\r" + std::string(drawn, ' ') + "\r");
  EXPECT_EQ(capture.ui->progressDialog(), nullptr);
}

TEST(TerminalUI, PipedOutputLogsTenthsOnlyAndAtMostEveryFewSeconds) {
  double now = 0;
  Capture capture(false, 80, 0, [&] { return now; });
  // This dialog has no progress bar, so neither its opening nor its caption may reach the log.
  HWND plain = CreateDialogParam(module(), 103, nullptr, ignoreAll, 0);
  SetWindowText(plain, "not a progress dialog");
  DestroyWindow(plain);
  ProgressWindow progress(module(), 102);
  ASSERT_TRUE(progress.Open());
  // A slow phase: a tenth every 5 seconds, each logged.
  SetWindowText(progress.window, "Pass 0: fire");
  // Ten percent takes 20 calls fewer than a whole fast phase would suggest: 10 steps of 0.5 s make
  // 5 s, just enough for each tenth to be logged.
  for (int i = 0; i <= 100; ++i) progress.Set(float(i)), now += 0.5;
  // A new caption may log at once.
  SetWindowText(progress.window, "Pass 1: fire");
  // The clock stands still here. 0 and 5 lie below the first tenth; 12 is logged although the last
  // line is under 5 seconds old, because the caption is new.
  progress.Set(0);
  progress.Set(5);
  progress.Set(12);
  SetWindowText(progress.window, "Pass 2: fire");
  progress.Set(0);
  // A fast phase (a fire light colouring its sublights in a second): its
  // first tenth, then nothing until 5 seconds have passed.
  SetWindowText(progress.window, "IgnirexLight initialization");
  // The whole phase lasts 101 x 0.04 = 4.04 s, so after the line at 10 percent no other becomes
  // due.
  for (int i = 0; i <= 100; ++i) progress.Set(float(i)), now += 0.04;
  progress.Close();
  // A caption or a bar at 0 says nothing: only progress that moved is logged.
  std::vector<std::string> expected;
  for (int t = 10; t <= 100; t += 10)
    expected.push_back("Pass 0: fire: " + std::to_string(t) + ".0 % completed");
  expected.push_back("Pass 1: fire: 12.0 % completed");
  expected.push_back("IgnirexLight initialization: 10.0 % completed");
  EXPECT_EQ(capture.lines(), expected);
  EXPECT_EQ(capture.text().find('\r'), std::string::npos);
}

TEST(TerminalUI, ShownDialogHasTheLineToItselfAndClearsItFirst) {
  Capture capture(true, 40);
  EXPECT_FALSE(capture.ui->ShowsProgressLine());
  ProgressWindow progress(module(), 102);
  ASSERT_TRUE(progress.Open());
  EXPECT_TRUE(capture.ui->ShowsProgressLine()) << "a render's bar waits meanwhile";
  const std::string line = formatProgressLine("Computing fire", "", 0, 40);
  // The first draw is padded to 39 columns, the width less the free last one, and the line is then
  // drawn again so that the cursor ends right after it. The length is 1 + 39 + 1 plus the line.
  EXPECT_EQ(capture.text().substr(0, 40 + 1 + line.size()),
            "\r" + line + std::string(39 - line.size(), ' ') + "\r" + line)
      << "what another writer left on the line is cleared";
  progress.Close();
  EXPECT_FALSE(capture.ui->ShowsProgressLine());
}

// A computation that ends before `showAfter` shows nothing; a longer one
// shows from then on, moving.
TEST(TerminalUI, ShowsADialogOnlyOnceItHasBeenOpenLongEnough) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "piped");
    // Starting at 100 makes sure the delay is counted from the opening: compared with the bare
    // clock value, 1.0 would already have passed.
    double now = 100;
    Capture capture(terminal, 60, 1.0, [&] { return now; });
    {
      // Three passes of 21 calls at 0.01 s take 0.63 s, less than the delay of 1.0, even though
      // the caption changes on the way.
      ProgressWindow quick(module(), 102);
      ASSERT_TRUE(quick.Open());
      for (const char* pass : {"Pass 0: fire", "Pass 1: fire", "Pass 2: fire"}) {
        SetWindowText(quick.window, pass);
        quick.Set(0);
        for (int i = 0; i <= 100; i += 5) quick.Set(float(i)), now += 0.01;
      }
      EXPECT_EQ(capture.ui->progressDialog(), quick.window) << "open, if not shown: Ctrl-C still skips";
      quick.Close();
    }
    EXPECT_EQ(capture.text(), "") << "a quick build says nothing";

    ProgressWindow slow(module(), 102);
    ASSERT_TRUE(slow.Open());
    SetWindowText(slow.window, "Pass 1: fire");
    slow.Set(4);
    // The dialog is 0.9 s old at 8 percent and still hidden, then 1.1 s old at 14 percent, the
    // first value shown.
    now += 0.9;
    slow.Set(8);
    EXPECT_EQ(capture.text(), "");
    now += 0.2;
    slow.Set(14);
    now += TerminalUI::LOG_INTERVAL;  // piped output's next line may come
    slow.Set(27);
    std::string out = capture.text();
    if (terminal) {
      EXPECT_EQ(out.substr(out.rfind('\r') + 1), formatProgressLine("Pass 1: fire", "27.0 % completed", 27, 60));
      // Takes the text between the first two carriage returns, which is the first draw. It may be
      // padded with spaces, hence the search rather than a comparison.
      const std::string first = out.substr(1, out.find('\r', 1) - 1);
      EXPECT_EQ(out[0], '\r');
      EXPECT_NE(first.find("14.0 % completed"), std::string::npos) << "first drawn once shown: " << out;
    } else {
      EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Pass 1: fire: 14.0 % completed",
                                                             "Pass 1: fire: 27.0 % completed"}));
    }
    slow.Close();
  }
}

// Pumps the calling thread's messages until the window asks to skip (or a
// generous bound passes: the watcher thread posts the command).
bool pumpUntilSkip(ProgressWindow& progress) {
  // At most 100 waits of up to 100 ms each, so a skip that never comes gives up after about 10
  // seconds of silence.
  for (int i = 0; i < 100 && !progress.skip; ++i) {
    // With no handles to wait for, WAIT_OBJECT_0 means that a message has arrived.
    if (MsgWaitForMultipleObjects(0, nullptr, false, 100, QS_ALLINPUT) != WAIT_OBJECT_0) continue;
    // The queue is emptied before the next wait, because the wait reports new input and may not
    // wake for messages it has already reported.
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  return progress.skip != 0;
}

// A quiet command (render -q) shows no dialog, on a terminal or piped.
TEST(TerminalUI, QuietModeShowsNothing) {
  // Quiet mode belongs to the shared core interface, so it is switched off again at the end for
  // later tests.
  GetCOREInterface()->SetQuietMode(1);
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal);
    double now = 0;
    Capture capture(terminal, 60, 0, [&] { return now; });
    ProgressWindow progress(module(), 102);
    ASSERT_TRUE(progress.Open());
    SetWindowText(progress.window, "IgnirexLight initialization");
    // The clock advances 101 seconds in all, so the silence cannot be put down to the logging
    // interval.
    for (int i = 0; i <= 100; ++i) progress.Set(float(i)), now += 1;
    EXPECT_EQ(capture.ui->progressDialog(), progress.window) << "Ctrl-C still reaches it";
    progress.Close();
    EXPECT_EQ(capture.text(), "");
  }
  GetCOREInterface()->SetQuietMode(0);
}

// The signal does not set the flag directly: the skip arrives as a posted command, so messages
// must be pumped before it shows. The handler is removed before the capture destroys the presenter
// it points to.
TEST(TerminalUI, CtrlCDuringABuildActsAsSkip) {
  Capture capture(false, 80);
  installInterruptHandler(capture.ui.get());
  ProgressWindow progress(module(), 102);
  ASSERT_TRUE(progress.Open());
  std::raise(SIGINT);
  EXPECT_TRUE(pumpUntilSkip(progress));
  EXPECT_TRUE(IsWindow(progress.window)) << "the build closes it, not the interrupt";
  progress.Close();
  installInterruptHandler(nullptr);
}

TEST(TerminalUIDeathTest, CtrlCWithoutADialogEndsTheProgram) {
  // The threadsafe style runs the child as a fresh process instead of continuing from a fork,
  // which matters with threads about.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TerminalUI ui(stderr, false, 80);
        SetUIPresenter(&ui);
        installInterruptHandler(&ui);
        std::raise(SIGINT);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

// The first signal must have become a skip before the second is raised. Exit code 2 marks a skip
// that never came and 0 a second signal that was survived; both fail, as the test expects death by
// SIGINT.
TEST(TerminalUIDeathTest, SecondCtrlCEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TerminalUI ui(stderr, false, 80);
        SetUIPresenter(&ui);
        installInterruptHandler(&ui);
        ProgressWindow progress(module(), 102);
        progress.Open();
        std::raise(SIGINT);
        if (!pumpUntilSkip(progress)) std::exit(2);
        std::raise(SIGINT);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
