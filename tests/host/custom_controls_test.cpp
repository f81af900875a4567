// The host's custom controls through their interfaces and what they tell
// their dialog: spinners with their limits and linked edits, check-type
// custom buttons, swatches; templates that make them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/custctrl.h"
#include "host/dialog.h"
#include "host/input.h"
#include "host/module_loader.h"

namespace {

// Shared by the tests and filled in arrival order. SetUp empties it, and a test clears it again
// when it starts a new step.
std::vector<std::string> told;

// Notes each message as its name, the control's id from the low word and the code or flag from the
// high word. For spinner changes the flag is 1 while the button is held and 0 for a settled value,
// so "change 11/1" is a step within a drag.
INT_PTR recordingDialog(HWND, UINT msg, WPARAM wParam, LPARAM) {
  std::string id = std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam));
  switch (msg) {
    case CC_SPINNER_CHANGE: told.push_back("change " + id); return 1;
    case CC_SPINNER_BUTTONDOWN: told.push_back("down " + id); return 1;
    case CC_SPINNER_BUTTONUP: told.push_back("up " + id); return 1;
    case CC_COLOR_CHANGE: told.push_back("color " + id); return 1;
    case WM_CUSTEDIT_ENTER: told.push_back("enter " + id); return 1;
    case WM_COMMAND: told.push_back("command " + id); return 1;
  }
  return 0;
}

using K = DialogControlKind;
// Edit 10 is the one the tests link to spinner 11; edit 12 stays unlinked, to show what a field
// does without a spinner.
const DialogControl controls[] = {
    {10, K::CustEdit, "", 4, 4, 30, 10},
    {11, K::Spinner, "", 34, 4, 8, 10},
    {12, K::CustEdit, "", 4, 20, 30, 10},
    {20, K::CustButton, "Pick", 4, 36, 40, 12},
    {30, K::ColorSwatch, "", 50, 36, 20, 12},
    {40, K::GroupBox, "Group", 2, 0, 90, 60},
};
const DialogTemplate dialogs[] = {{400, "Custom", 100, 70, controls, int(std::size(controls))}};
const LibResourceTable resources = {nullptr, 0, nullptr, 0, dialogs, 1};

struct CustomControlsTest : ::testing::Test {
  void SetUp() override {
    // Static, so the module is registered once for the process although SetUp runs before each
    // test.
    static HINSTANCE module = RegisterLinkedModule("custom-controls-test", &resources);
    dlg = CreateDialogParam(module, 400, nullptr, recordingDialog, 0);
    ASSERT_NE(dlg, nullptr);
    // Cleared after creation, so anything the controls report while the dialog is being built does
    // not count against a test.
    told.clear();
  }
  void TearDown() override { DestroyWindow(dlg); }
  std::string text(int id) {
    char buffer[64];
    GetDlgItemText(dlg, id, buffer, sizeof buffer);
    return buffer;
  }
  void type(int id, const std::string& s) {
    // The characters are sent, not posted, so the edit has handled them all when this returns.
    // They go in at the selection: select everything first to replace the text.
    for (char c : s) SendDlgItemMessage(dlg, id, WM_CHAR, WPARAM(c), 0);
  }
  HWND dlg = nullptr;
};

TEST_F(CustomControlsTest, TemplatesMakeTheHostsControls) {
  char cls[32];
  struct Case {
    int id;
    const char* className;
  } cases[] = {{10, CUSTEDIT_CLASS}, {11, SPINNER_CLASS}, {20, CUSTBUTTON_CLASS},
               {30, COLORSWATCH_CLASS}, {40, BUTTON_CLASS}};
  for (const Case& c : cases) {
    GetClassName(GetDlgItem(dlg, c.id), cls, sizeof cls);
    EXPECT_STREQ(cls, c.className);
  }
  // A group box shares its window class with other buttons, so only the type bits of its style
  // tell it apart.
  EXPECT_EQ(GetWindowLongPtr(GetDlgItem(dlg, 40), GWL_STYLE) & BS_TYPEMASK, LONG_PTR(BS_GROUPBOX));
  EXPECT_EQ(GetISpinner(GetDlgItem(dlg, 10)), nullptr) << "an edit is no spinner";
  EXPECT_EQ(GetICustEdit(nullptr), nullptr);
}

TEST_F(CustomControlsTest, SpinnerKeepsItsLimitsAndShowsItsValue) {
  ISpinnerControl* spin = GetISpinner(GetDlgItem(dlg, 11));
  ASSERT_NE(spin, nullptr);
  spin->LinkToEdit(GetDlgItem(dlg, 10), EDITTYPE_FLOAT);
  spin->SetLimits(0, 10);
  spin->SetValue(2.5f, false);
  EXPECT_EQ(text(10), "2.5");
  // The limit turns 99 into 10, and the true argument asks for the dialog to be told.
  spin->SetValue(99.0f, true);
  EXPECT_FLOAT_EQ(spin->GetFVal(), 10);
  EXPECT_EQ(text(10), "10.0");
  // Just one entry: linking, setting limits and the first SetValue, which passed false, all stay
  // silent.
  EXPECT_EQ(told, std::vector<std::string>{"change 11/0"});
  // Whole values for an integer spinner; limits that narrow take the value along.
  spin->LinkToEdit(GetDlgItem(dlg, 10), EDITTYPE_INT);
  // An integer spinner rounds to the nearest whole number, so 3.6 becomes 4 and not 3.
  spin->SetValue(3.6f, false);
  EXPECT_EQ(spin->GetIVal(), 4);
  EXPECT_EQ(text(10), "4");
  spin->SetLimits(-2, 2);
  EXPECT_EQ(spin->GetIVal(), 2);
  ReleaseISpinner(spin);
}

TEST_F(CustomControlsTest, EnterInTheLinkedEditSetsTheSpinner) {
  ISpinnerControl* spin = GetISpinner(GetDlgItem(dlg, 11));
  spin->LinkToEdit(GetDlgItem(dlg, 10), EDITTYPE_FLOAT);
  spin->SetLimits(-5, 5);
  // Selecting from 0 to -1 covers the whole text, so the typed digits replace what the spinner had
  // put there.
  SendDlgItemMessage(dlg, 10, EM_SETSEL, 0, -1);
  type(10, "3.25");
  EXPECT_TRUE(told.empty()) << "a custom edit tells nothing while it is typed in";
  // Enter is what commits the text: the linked spinner reads it, takes the value and reports the
  // change in its own name, so the dialog hears from 11 and not from 10.
  SendDlgItemMessage(dlg, 10, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FLOAT_EQ(spin->GetFVal(), 3.25f);
  EXPECT_EQ(told, std::vector<std::string>{"change 11/0"});
  // Not a number: the value stays and the field shows it again.
  SendDlgItemMessage(dlg, 10, EM_SETSEL, 0, -1);
  type(10, "abc");
  SendDlgItemMessage(dlg, 10, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FLOAT_EQ(spin->GetFVal(), 3.25f);
  EXPECT_EQ(text(10), "3.25");
  // An edit without a spinner reports Enter itself.
  told.clear();
  type(12, "7");
  SendDlgItemMessage(dlg, 12, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(told, std::vector<std::string>{"enter 12/0"});
  ICustEdit* edit = GetICustEdit(GetDlgItem(dlg, 12));
  bool valid = false;
  EXPECT_EQ(edit->GetInt(&valid), 7);
  EXPECT_TRUE(valid);
  // The second argument is the number of decimals shown, which is why the text ends in a zero.
  edit->SetText(1.5f, 2);
  EXPECT_EQ(text(12), "1.50");
  EXPECT_FLOAT_EQ(edit->GetFloat(), 1.5f);
  ReleaseICustEdit(edit);
  ReleaseISpinner(spin);
}

TEST_F(CustomControlsTest, SpinnerArrowsAndDragTellTheDialog) {
  HWND spinner = GetDlgItem(dlg, 11);
  ISpinnerControl* spin = GetISpinner(spinner);
  spin->LinkToEdit(GetDlgItem(dlg, 10), EDITTYPE_INT);
  spin->SetLimits(0, 100);
  // At this scale one click or one pixel of drag is worth one unit. The press below takes 50 to
  // 51, and 5 pixels upwards add 5 more, giving 56.
  spin->SetScale(1);
  spin->SetValue(50, false);
  RECT r{};
  GetClientRect(spinner, &r);
  // Upper arrow, a drag 5 pixels up, release: kept.
  SendMessage(spinner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
  // The pointer is now above the control. The -4 is packed into 16 bits and has to be read back as
  // signed; taken as unsigned it would be a long way down.
  SendMessage(spinner, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, unsigned(-4)));
  SendMessage(spinner, WM_LBUTTONUP, 0, MAKELPARAM(2, unsigned(-4)));
  EXPECT_EQ(spin->GetIVal(), 56);
  // Both the press and the move report a change, and the closing flag of 1 says the new value was
  // kept.
  EXPECT_EQ(told, (std::vector<std::string>{"down 11/0", "change 11/1", "change 11/1", "up 11/1"}));
  // Lower arrow, then a right click gives the value back.
  told.clear();
  SendMessage(spinner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, unsigned(r.bottom - 1)));
  EXPECT_EQ(spin->GetIVal(), 55);
  // The right button arrives while the left is still held, which cancels the drag: the spinner
  // returns to 56, its value before this press, not to the 50 it started with.
  SendMessage(spinner, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(2, unsigned(r.bottom - 1)));
  EXPECT_EQ(spin->GetIVal(), 56);
  // The change that restores the value carries 0, being final, and so does the closing message,
  // which marks the drag as cancelled.
  EXPECT_EQ(told, (std::vector<std::string>{"down 11/0", "change 11/1", "change 11/0", "up 11/0"}));
  // Cancelling must also release the mouse capture, or later mouse input would keep going to the
  // spinner.
  EXPECT_EQ(GetCapture(), nullptr);
  // A disabled spinner does nothing.
  told.clear();
  EnableWindow(spinner, false);
  // A sent message reaches even a disabled window, so the spinner has to check its own state.
  SendMessage(spinner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
  EXPECT_EQ(spin->GetIVal(), 56);
  EXPECT_TRUE(told.empty());
  ReleaseISpinner(spin);
}

TEST_F(CustomControlsTest, CheckButtonsAndSwatches) {
  ICustButton* button = GetICustButton(GetDlgItem(dlg, 20));
  // As a check button it flips its state on each click and still sends the ordinary command, both
  // when it goes on and when it goes off.
  button->SetType(CBT_CHECK);
  SendDlgItemMessage(dlg, 20, BM_CLICK, 0, 0);
  EXPECT_TRUE(button->IsChecked());
  SendDlgItemMessage(dlg, 20, BM_CLICK, 0, 0);
  EXPECT_FALSE(button->IsChecked());
  button->Enable(false);
  SendDlgItemMessage(dlg, 20, BM_CLICK, 0, 0);
  EXPECT_FALSE(button->IsChecked()) << "a disabled button does not click";
  // Two entries for three clicks: the one on the disabled button sent no command.
  EXPECT_EQ(told, (std::vector<std::string>{"command 20/0", "command 20/0"}));
  ReleaseICustButton(button);

  told.clear();
  IColorSwatch* swatch = GetIColorSwatch(GetDlgItem(dlg, 30));
  swatch->SetColor(RGB(255, 128, 0));
  EXPECT_EQ(swatch->GetColor(), RGB(255, 128, 0));
  // Setting a colour without the second argument is silent; the call below passes true and is
  // reported.
  EXPECT_TRUE(told.empty());
  swatch->SetColor(0xFF00FF00, true);  // the top byte is not a colour
  EXPECT_EQ(swatch->GetColor(), RGB(0, 255, 0));
  EXPECT_EQ(told, std::vector<std::string>{"color 30/1"});
  ReleaseIColorSwatch(swatch);
}

}  // namespace
