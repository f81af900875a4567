/*
 * Checks a progress window from opening to closing, against a small template registered as its own
 * module. Steps add scaled amounts to a running percentage without showing them; a refresh shows
 * the total once it has moved far enough, and a set changes and shows it at once. The fixture
 * opens a window before each test, and its helpers read back the status text, the bar and the
 * number of repaints. Other tests cover the skip flag, use without a window, and steps from
 * several threads while the owner pumps messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dialog.h"
#include "host/module_loader.h"
#include "host/threads.h"
#include "shared/ProgressWindow.h"

namespace {

// A module of its own with a progress template: the window works from any
// module's resources that carry one.
const DialogControl controls[] = {
    {1010, DialogControlKind::ProgressBar, "Progress1", 7, 4, 112, 8},
    {1009, DialogControlKind::CustStatus, "Percent", 7, 15, 112, 9},
    {1034, DialogControlKind::Button, "Skip", 125, 5, 44, 16},
    {1035, DialogControlKind::Button, "Skip all", 125, 40, 44, 16},
};
// Template 77 is the only one in this module, so asking for 102 makes opening fail.
const DialogTemplate dialogs[] = {{77, "Working", 174, 28, controls, int(std::size(controls))}};
const LibResourceTable resources = {nullptr, 0, nullptr, 0, dialogs, 1};

HINSTANCE progressModule() {
  static HINSTANCE m = RegisterLinkedModule("progress-test", &resources);
  return m;
}

class ProgressWindowTest : public ::testing::Test {
 protected:
  ProgressWindowTest() : progress(progressModule(), 77) {}
  // A fatal failure here keeps the test body from running with a null window.
  void SetUp() override { ASSERT_TRUE(progress.Open()); }

  std::string statusText() {
    char text[64];
    GetDlgItemText(progress.window, ProgressWindow::kStatusText, text, sizeof text);
    return text;
  }
  int bar() {
    return int(SendDlgItemMessage(progress.window, ProgressWindow::kProgressBar, PBM_GETPOS, 0, 0));
  }
  // Counts repaints, which shows whether the status was drawn again even when its text would be
  // the same.
  int statusPaints() {
    return PaintCount(GetDlgItem(progress.window, ProgressWindow::kStatusText));
  }

  ProgressWindow progress;
};

TEST_F(ProgressWindowTest, OpenCreatesTheDialogOwnedByTheMainWindow) {
  ASSERT_NE(progress.window, nullptr);
  char caption[32];
  GetWindowText(progress.window, caption, sizeof caption);
  EXPECT_STREQ(caption, "Working");
  EXPECT_EQ(GetParent(progress.window), GetMainWindow());
  EXPECT_EQ(bar(), 0);
  EXPECT_EQ(statusText(), "Percent") << "nothing shown before the first refresh";
  EXPECT_EQ(progress.percent, 0.0f);
  EXPECT_EQ(progress.scale, 1.0f);
  EXPECT_EQ(progress.skip, 0);
  EXPECT_EQ(CurrentProgressWindow, &progress);
}

// The move is measured from the value last shown, not from the last step. 0.02 + 0.03 = 0.05 stays
// hidden at a minimum of 0.1; another 0.15 makes 0.20, which is shown with one repaint. The bar
// stays at 0, since it takes whole percents.
TEST_F(ProgressWindowTest, RefreshShowsOnlyAMoveBeyondTheMinimum) {
  progress.Step(0.02f);
  progress.Step(0.03f);
  int paints = statusPaints();
  progress.Refresh(0.1f);
  EXPECT_EQ(statusPaints(), paints) << "0.05 is not more than 0.1";
  EXPECT_EQ(statusText(), "Percent");
  EXPECT_EQ(progress.shownPercent, 0.0f);

  progress.Step(0.15f);
  progress.Refresh(0.1f);
  EXPECT_EQ(statusText(), "0.2 % completed");
  EXPECT_EQ(statusPaints(), paints + 1);
  EXPECT_EQ(bar(), 0);
  EXPECT_FLOAT_EQ(progress.shownPercent, 0.2f);
}

// The text rounds to a tenth while the bar rounds down, so 99.99 reads "100.0 % completed" beside
// a bar at 99. Both stored values keep the number exactly as given.
TEST_F(ProgressWindowTest, SetShowsTextAndTruncatedBar) {
  struct Case {
    float value;
    const char* text;
    int bar;
  };
  const Case cases[] = {
      {42.75f, "42.8 % completed", 42},
      {99.99f, "100.0 % completed", 99},
      {100.0f, "100.0 % completed", 100},
      {-0.5f, "-0.5 % completed", 0},  // floor gives -1; the bar keeps to its range
      {0.0f, "0.0 % completed", 0},
  };
  for (const Case& c : cases) {
    progress.Set(c.value);
    EXPECT_EQ(statusText(), c.text) << c.value;
    EXPECT_EQ(bar(), c.bar) << c.value;
    EXPECT_EQ(progress.percent, c.value);
    EXPECT_EQ(progress.shownPercent, c.value);
  }
}

TEST_F(ProgressWindowTest, StepsAreScaled) {
  progress.scale = 0.25f;
  progress.Step(8.0f);
  EXPECT_EQ(progress.percent, 2.0f);
}

// With no window, Step, Set and Refresh leave the percentage alone: it stays at 5 after closing,
// and at 0 in an object that was never opened.
TEST_F(ProgressWindowTest, StepWithoutAWindowHasNoEffect) {
  progress.Step(5.0f);
  progress.Close();
  EXPECT_EQ(progress.window, nullptr);
  progress.Step(10.0f);
  EXPECT_EQ(progress.percent, 5.0f);
  progress.Set(50.0f);
  progress.Refresh(0.0f);
  EXPECT_EQ(progress.percent, 5.0f);
  progress.Close();  // closing twice is harmless

  ProgressWindow never(progressModule(), 77);
  never.Step(3.0f);
  EXPECT_EQ(never.percent, 0.0f);
}

TEST_F(ProgressWindowTest, SkipButtonAndCloseBoxBothAskToStop) {
  struct Case {
    const char* what;
    UINT msg;
    WPARAM wParam;
    uint8_t skip;
  };
  const Case cases[] = {
      {"close box", WM_CLOSE, 0, 1},
      {"Skip", WM_COMMAND, MAKEWPARAM(1034, BN_CLICKED), 1},
      {"Skip all (not handled)", WM_COMMAND, MAKEWPARAM(1035, BN_CLICKED), 0},
  };
  for (const Case& c : cases) {
    // Opens again for each case, which also clears the flag the case before it may have set.
    ASSERT_TRUE(progress.Open());
    HWND window = progress.window;
    // "Skip all" also returns 1, so the result does not tell whether a skip was asked for; the
    // flag does.
    EXPECT_EQ(SendMessage(window, c.msg, c.wParam, 0), 1) << c.what;
    EXPECT_EQ(progress.skip, c.skip) << c.what;
    EXPECT_TRUE(IsWindow(window)) << c.what << ": the window stays until Close";
  }
  ASSERT_TRUE(progress.Open());
  // BM_CLICK makes the button send its own WM_COMMAND, so this covers the way from the control to
  // the dialog procedure.
  SendDlgItemMessage(progress.window, 1034, BM_CLICK, 0, 0);
  EXPECT_EQ(progress.skip, 1) << "a click on the button";
  ASSERT_TRUE(progress.Open());
  EXPECT_EQ(progress.skip, 0) << "opening clears it";
}

TEST_F(ProgressWindowTest, CloseDestroysTheDialog) {
  HWND window = progress.window;
  progress.Close();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(progress.window, nullptr);
}

TEST_F(ProgressWindowTest, OpenFailsWithoutItsTemplate) {
  ProgressWindow missing(progressModule(), 102);
  EXPECT_FALSE(missing.Open());
  EXPECT_EQ(missing.window, nullptr);
}

// Eight workers step at once while the owner refreshes, as the build does.
// Every increment is exact in float, so any lost update shows.
TEST_F(ProgressWindowTest, ConcurrentStepsSumExactly) {
  // 8 x 5000 x 0.25 = 10000. Multiples of 0.25 of that size have an exact float value, so the
  // final comparison needs no tolerance.
  constexpr int threads = 8, steps = 5000;
  std::vector<HANDLE> running;
  for (int i = 0; i < threads; ++i)
    running.push_back(CreateThread([this] {
      for (int s = 0; s < steps; ++s) progress.Step(0.25f);
    }));
  // `running` shrinks and changes order below, so this copy keeps the handles for closing.
  std::vector<HANDLE> all = running;
  while (!running.empty()) {
    // Wakes for a finished thread, a message or a timeout of 1 ms. An index below the number of
    // handles names a finished thread; the index equal to that number means a message is waiting.
    DWORD r =
        MsgWaitForMultipleObjects(DWORD(running.size()), running.data(), false, 1, QS_ALLINPUT);
    if (r == WAIT_TIMEOUT) {
      progress.Refresh(0.1f);
    } else if (r < WAIT_OBJECT_0 + running.size()) {
      // A finished thread's handle stays signalled and would end each later wait at once, so it is
      // removed. Order does not matter, so the last handle takes its place.
      std::swap(running[r - WAIT_OBJECT_0], running.back());
      running.pop_back();
    } else {
      MSG m;
      if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
  }
  for (HANDLE h : all) CloseHandle(h);
  EXPECT_EQ(progress.percent, 0.25f * threads * steps);
  // The last timed refresh may have come before the last steps, so one more is needed to show the
  // full sum.
  progress.Refresh(0.1f);
  EXPECT_EQ(statusText(), "10000.0 % completed");
}

}  // namespace
