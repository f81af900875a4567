// The render progress line: durations and the bar with its estimate.
#include "RenderProgress.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderProgressText, DurationsRoundDownToSeconds) {
  EXPECT_EQ(FormatDuration(0), "0:00");
  EXPECT_EQ(FormatDuration(-3), "0:00");
  EXPECT_EQ(FormatDuration(7.9), "0:07");
  EXPECT_EQ(FormatDuration(754), "12:34");
  EXPECT_EQ(FormatDuration(3723), "1:02:03");
}

TEST(RenderProgressText, BarShowsRowsTimeAndEstimate) {
  EXPECT_EQ(FormatProgressBar(3, 2, 10, 35, 100, 4.2, 7.1, 200),
            "frame 3 (2/10) [#######.............]  35%  0:04 elapsed, ~0:08 left");
  // No rows done yet: no estimate; all done: a full bar.
  EXPECT_EQ(FormatProgressBar(0, 1, 1, 0, 480, 0.5, -1, 200),
            "frame 0 (1/1) [....................]   0%  0:00 elapsed");
  EXPECT_EQ(FormatProgressBar(0, 1, 1, 480, 480, 61, 0, 200),
            "frame 0 (1/1) [####################] 100%  1:01 elapsed, ~0:00 left");
  // A sequence adds its own estimate.
  EXPECT_EQ(
      FormatProgressBar(3, 2, 10, 35, 100, 4.2, 7.1, 200, 95.5),
      "frame 3 (2/10) [#######.............]  35%  0:04 elapsed, ~0:08 left, sequence ~1:36 left");
  // Cut to leave the terminal's last column free.
  EXPECT_EQ(FormatProgressBar(3, 2, 10, 35, 100, 4.2, 7.1, 20).size(), 19u);
}

TEST(RenderProgressText, SequenceEstimateAndSummary) {
  // The current frame's rest, then each frame to come at the finished ones' mean...
  EXPECT_DOUBLE_EQ(SequenceSecondsLeft(3, 2, 10, 1, 4), 4 + 3 * 5);
  // ... or, before any finished, at the current one's estimated length.
  EXPECT_DOUBLE_EQ(SequenceSecondsLeft(3, 0, 0, 1, 4), 4 + 3 * 5);
  EXPECT_DOUBLE_EQ(SequenceSecondsLeft(0, 4, 20, 1, 4), 4);
  EXPECT_LT(SequenceSecondsLeft(3, 2, 10, 1, -1), 0);  // no estimate of the frame yet
  EXPECT_EQ(FormatSequenceSummary(10, 12.1), "rendered 10 frames in 0:12 (1.21 s a frame)");
  EXPECT_EQ(FormatSequenceSummary(1, 0.5), "rendered 1 frame in 0:00 (0.50 s a frame)");
}

}  // namespace
