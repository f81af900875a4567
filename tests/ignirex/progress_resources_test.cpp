// The fire module's progress template, and a progress window opened from it.
#include <gtest/gtest.h>

#include <string>

#include "frame/Resources.h"
#include "host/dialog.h"
#include "host/module_loader.h"
#include "shared/ProgressWindow.h"

namespace {

TEST(ProgressResources, TemplateCarriesTheSixControls) {
  HINSTANCE fire = RegisterLinkedModule("fire-resources", IgnirexResources());
  const DialogTemplate* t = FindDialogTemplate(fire, IDD_PROGRESS);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->caption, "Computing fire");
  EXPECT_EQ(t->width, 174);
  EXPECT_EQ(t->height, 28);
  // One row for each control, in the order of the template, since the loop pairs them by index.
  // The flag visible says whether the control's whole rectangle lies inside the dialog.
  struct Expected {
    int id;
    DialogControlKind kind;
    const char* text;
    bool visible;
  };
  const Expected expected[] = {
      {1010, DialogControlKind::ProgressBar, "Progress1", true},
      {1009, DialogControlKind::CustStatus, "Percent", true},
      {1034, DialogControlKind::Button, "Skip", true},
      {1011, DialogControlKind::ProgressBar, "Progress1", false},
      {1035, DialogControlKind::Button, "Skip all", false},
      {22042, DialogControlKind::Static, "Static", false},
  };
  // Has to stop the test on a mismatch, because the loop runs to the template's count and would
  // read past the table.
  ASSERT_EQ(t->controlCount, int(std::size(expected)));
  for (int i = 0; i < t->controlCount; ++i) {
    const DialogControl& c = t->controls[i];
    EXPECT_EQ(c.id, expected[i].id);
    EXPECT_EQ(c.kind, expected[i].kind) << c.id;
    EXPECT_STREQ(c.text, expected[i].text) << c.id;
    // In dialog units, against the 174 x 28 area. A control that sticks out on any side counts as
    // outside, and the last three rows are expected to.
    bool inside = c.x >= 0 && c.y >= 0 && c.x + c.width <= t->width && c.y + c.height <= t->height;
    EXPECT_EQ(inside, expected[i].visible) << c.id << " inside the visible area";
  }
  char name[32];
  // LoadString returns the number of characters copied, and 0 when the module has no such string.
  EXPECT_GT(LoadString(fire, IDS_FIRE_CLASS_NAME, name, sizeof name), 0) << "the strings stay";
}

TEST(ProgressResources, FireProgressWindowOpensFromTheModule) {
  HINSTANCE fire = RegisterLinkedModule("fire-progress", IgnirexResources());
  ProgressWindow progress(fire, IDD_PROGRESS);
  // The window handle is used right below, so the test can't go on if opening fails.
  ASSERT_TRUE(progress.Open());
  char caption[32];
  GetWindowText(progress.window, caption, sizeof caption);
  EXPECT_STREQ(caption, "Computing fire");
  // One call drives two controls: the text keeps the fraction, while the bar's whole-number
  // position becomes 12.
  progress.Set(12.5f);
  char text[32];
  GetDlgItemText(progress.window, 1009, text, sizeof text);
  EXPECT_STREQ(text, "12.5 % completed");
  EXPECT_EQ(SendDlgItemMessage(progress.window, 1010, PBM_GETPOS, 0, 0), 12);
  EXPECT_EQ(SendDlgItemMessage(progress.window, 1011, PBM_GETPOS, 0, 0), 0) << "not driven";
  progress.Close();
}

}  // namespace
