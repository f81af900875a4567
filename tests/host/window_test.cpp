/*
 * Exercises the host's windows, dialogs, controls, message queues, timers and presenter through
 * their Win32-style calls. Window and dialog procedures write what they receive into shared
 * vectors, and the tests compare those with the expected order. The fixture empties the vectors
 * and the thread's message queue before each test, because both outlive a single one. The windows
 * come from one module, registered on first use together with its dialog templates and a recording
 * window class. Some tests start further threads to check that windows and queues belong to the
 * thread that made them.
 */
#include "host/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "host/custctrl.h"
#include "host/dialog.h"
#include "host/module_loader.h"
#include "host/threads.h"
#include "host/ui_presenter.h"

namespace {

// What the procedures below saw, in order ("dialog 0x110" and so on).
std::vector<std::string> seen;

// An empty result marks a message that is not to be recorded, and log relies on that.
std::string name(UINT msg) {
  switch (msg) {
    case WM_CREATE:
      return "WM_CREATE";
    case WM_DESTROY:
      return "WM_DESTROY";
    case WM_NCDESTROY:
      return "WM_NCDESTROY";
    case WM_INITDIALOG:
      return "WM_INITDIALOG";
    case WM_COMMAND:
      return "WM_COMMAND";
    case WM_CLOSE:
      return "WM_CLOSE";
    default:
      return "";
  }
}

// Leaves out messages without a name, so the expected sequences do not depend on whatever else a
// window is sent, such as moves or text changes.
void log(const char* who, UINT msg) {
  if (!name(msg).empty()) seen.push_back(std::string(who) + " " + name(msg));
}

// Answering -1 to WM_CREATE refuses the window; the caption "refuse" asks for that. The name is
// checked for null first because std::string must not be built from a null pointer.
LRESULT recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  log("control", msg);
  if (msg == WM_CREATE) {
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    if (cs->lpszName && std::string(cs->lpszName) == "refuse") return -1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Overwritten by each WM_INITDIALOG and not reset by the fixture, so they hold the values of the
// dialog created last.
LPARAM initParam = 0;
WPARAM initFocus = 0;
std::vector<WPARAM> commands;

// Answers 1 for what it handles and 0 to leave a message to the default handling. WM_CLOSE is
// logged but answered with 0, which the test of close requests depends on.
INT_PTR recordingDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  log("dialog", msg);
  if (msg == WM_INITDIALOG) {
    initParam = lParam;
    initFocus = wParam;
    // A bar moved before the dialog is shown is not reported to the presenter.
    SendDlgItemMessage(hwnd, 30, PBM_SETPOS, 5, 0);
    return 1;
  }
  if (msg == WM_COMMAND) {
    commands.push_back(wParam);
    return 1;
  }
  return 0;
}

// The tests find controls by these ids. Control 20 alone uses the recording class, so each
// "control" line in `seen` from a dialog is about it. The radio buttons 61 and 62 stand side by
// side and form one group.
const DialogControl controls[] = {
    {IDOK, DialogControlKind::Button, "OK", 4, 4, 40, 14},
    {20, DialogControlKind::Custom, "custom", 4, 20, 40, 14, "RecordingControl"},
    {30, DialogControlKind::ProgressBar, "bar", 4, 36, 80, 8},
    {40, DialogControlKind::CustStatus, "Percent", 4, 46, 80, 8},
    {50, DialogControlKind::CheckBox, "check", 4, 56, 80, 8},
    {61, DialogControlKind::Radio, "one", 4, 66, 40, 8},
    {62, DialogControlKind::Radio, "two", 44, 66, 40, 8},
    {70, DialogControlKind::Static, "label", 4, 76, 80, 8},
};
// No test registers this class, so a dialog with this control cannot be built.
const DialogControl badControls[] = {
    {1, DialogControlKind::Custom, "x", 0, 0, 10, 10, "NoSuchClass"},
};
const DialogTemplate dialogs[] = {
    {200, "Test dialog", 100, 90, controls, int(std::size(controls))},
    {201, "Broken", 50, 20, badControls, 1},
};
const LibResourceTable resources = {nullptr, 0, nullptr, 0, dialogs, int(std::size(dialogs))};

// The static is initialised once, even if two threads arrive together, so the module and its class
// are not registered twice. That matters because WindowThread calls this from its own thread as
// well.
HINSTANCE testModule() {
  static HINSTANCE module = [] {
    HINSTANCE m = RegisterLinkedModule("window-test", &resources);
    WNDCLASS wc;
    wc.lpfnWndProc = recordingProc;
    wc.hInstance = m;
    // Room for one pointer-sized value at index 0, which the test of slots fills and then tries to
    // exceed.
    wc.cbWndExtra = sizeof(void*);
    wc.lpszClassName = "RecordingControl";
    RegisterClass(&wc);
    return m;
  }();
  return module;
}

// Takes messages out without dispatching them, so leftovers reach no procedure and add nothing to
// `seen`. The loop ends even with repaints pending, because removing a repaint also validates its
// window.
void drainQueue() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

class WindowTest : public ::testing::Test {
 protected:
  // What an earlier test left in the queue would otherwise be read by this one.
  void SetUp() override {
    module = testModule();
    seen.clear();
    commands.clear();
    drainQueue();
  }
  // Some of these windows are already gone, destroyed by the test or along with a parent or owner.
  // DestroyWindow answers false for such handles, and that is ignored here.
  void TearDown() override {
    for (HWND h : windows) DestroyWindow(h);
    drainQueue();
  }
  HWND track(HWND h) {
    windows.push_back(h);
    return h;
  }
  // The style decides what `parent` means: with WS_CHILD it is the parent window, with WS_POPUP
  // the owner. The result is null if creation fails, so tests check it where that can happen.
  HWND plain(const char* text, DWORD style = WS_POPUP, HWND parent = nullptr, int id = 0) {
    return track(CreateWindowEx(0, "RecordingControl", text, style, 0, 0, 10, 10, parent, id,
                                module, nullptr));
  }
  HINSTANCE module = nullptr;
  std::vector<HWND> windows;
};

TEST_F(WindowTest, DialogCreationAndDestructionSendTheirMessagesInOrder) {
  HWND dlg = CreateDialogParam(module, 200, GetMainWindow(), recordingDialog, 1234);
  ASSERT_NE(dlg, nullptr);
  HWND custom = GetDlgItem(dlg, 20);
  // The control is created before the dialog procedure runs, so WM_INITDIALOG can already use the
  // dialog's controls.
  EXPECT_EQ(seen, (std::vector<std::string>{"control WM_CREATE", "dialog WM_INITDIALOG"}));
  EXPECT_EQ(initParam, 1234);
  EXPECT_EQ(initFocus, WPARAM(GetDlgItem(dlg, IDOK))) << "WM_INITDIALOG names the first control";
  char caption[32];
  GetWindowText(dlg, caption, sizeof caption);
  EXPECT_STREQ(caption, "Test dialog");
  EXPECT_EQ(GetParent(dlg), GetMainWindow());
  EXPECT_FALSE(IsChild(GetMainWindow(), dlg)) << "a dialog is owned by its parent, not its child";
  EXPECT_TRUE(IsChild(dlg, custom));
  EXPECT_EQ(GetDlgCtrlID(custom), 20);
  EXPECT_EQ(GetDlgItem(dlg, 999), nullptr);

  // From here on the list holds the destruction alone.
  seen.clear();
  // The messages nest: the dialog hears WM_DESTROY first and WM_NCDESTROY last, with both of the
  // control's messages in between.
  ASSERT_TRUE(DestroyWindow(dlg));
  // Children still exist while the dialog handles WM_DESTROY.
  EXPECT_EQ(seen, (std::vector<std::string>{"dialog WM_DESTROY", "control WM_DESTROY",
                                            "control WM_NCDESTROY", "dialog WM_NCDESTROY"}));
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_FALSE(IsWindow(custom));
  EXPECT_FALSE(DestroyWindow(dlg));
}

// A missing template, a missing module and a control that cannot be created all give null. In the
// third case the template itself is found, yet no half-built dialog is left to its procedure.
TEST_F(WindowTest, DialogCreationFailures) {
  EXPECT_EQ(CreateDialogParam(module, 999, nullptr, recordingDialog, 0), nullptr);
  EXPECT_EQ(CreateDialogParam(nullptr, 200, nullptr, recordingDialog, 0), nullptr);
  EXPECT_EQ(CreateDialogParam(module, 201, nullptr, recordingDialog, 0), nullptr)
      << "a control of an unknown class";
  EXPECT_TRUE(seen.empty()) << "the dialog procedure never ran";
}

TEST_F(WindowTest, CreationNeedsAKnownClassAndAParentForChildren) {
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, 0, module, nullptr),
            nullptr);
  // WS_CHILD without a parent is refused.
  EXPECT_EQ(plain("orphan", WS_CHILD), nullptr);
  seen.clear();
  EXPECT_EQ(plain("refuse"), nullptr) << "WM_CREATE answered -1";
  // A window refused in WM_CREATE still gets both destruction messages, so a procedure can release
  // there whatever it had set up before refusing.
  EXPECT_EQ(seen, (std::vector<std::string>{"control WM_CREATE", "control WM_DESTROY",
                                            "control WM_NCDESTROY"}));
}

TEST_F(WindowTest, SlotsHoldUserDataAndClassExtraBytes) {
  HWND h = plain("slots");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 0);
  // The answer is the value that was there before, 0 in a fresh slot.
  EXPECT_EQ(SetWindowLongPtr(h, GWLP_USERDATA, 77), 0);
  EXPECT_EQ(SetWindowLongPtr(h, 0, 42), 0);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 77);
  EXPECT_EQ(GetWindowLongPtr(h, 0), 42);
  EXPECT_EQ(SetWindowLongPtr(h, 0, 43), 42) << "answers the previous value";
  // The index is the first byte past the class's extra bytes. The write is dropped and answers 0,
  // and the next line reads 0 rather than 5.
  EXPECT_EQ(SetWindowLongPtr(h, int(sizeof(void*)), 5), 0) << "beyond the class's extra bytes";
  EXPECT_EQ(GetWindowLongPtr(h, int(sizeof(void*))), 0);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), LONG_PTR(recordingProc));
  HWND dead = plain("dead");
  DestroyWindow(dead);
  // A destroyed window's handle reads as 0.
  EXPECT_EQ(GetWindowLongPtr(dead, GWLP_USERDATA), 0);
}

TEST_F(WindowTest, ChildrenOwnersAndStates) {
  HWND top = plain("top");
  HWND child = plain("child", WS_CHILD | WS_VISIBLE, top, 5);
  HWND grandchild = plain("grandchild", WS_CHILD | WS_VISIBLE, child, 6);
  // Owned by `top` but not its child. GetParent below answers the owner all the same, whereas
  // IsChild follows child windows alone.
  HWND popup = plain("popup", WS_POPUP, top);
  EXPECT_TRUE(IsChild(top, grandchild));
  EXPECT_FALSE(IsChild(grandchild, top));
  EXPECT_FALSE(IsChild(top, popup));
  EXPECT_EQ(GetParent(grandchild), child);
  EXPECT_EQ(GetParent(popup), top);
  EXPECT_EQ(GetWindowThreadId(grandchild), GetCurrentThreadId());

  // The grandchild and its parent both have WS_VISIBLE. A window counts as visible only if the
  // windows above it are visible too.
  EXPECT_FALSE(IsWindowVisible(grandchild)) << "its top-level window is hidden";
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(grandchild));
  ShowWindow(top, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(top));
  ShowWindow(top, SW_RESTORE);
  EXPECT_FALSE(IsIconic(top));
  EXPECT_TRUE(IsWindowEnabled(top));
  // The answer tells whether the window was disabled before the call: false here as it was
  // enabled, true when it is enabled again below.
  EXPECT_FALSE(EnableWindow(top, false));
  EXPECT_FALSE(IsWindowEnabled(top));
  EXPECT_TRUE(EnableWindow(top, true)) << "it was disabled";

  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
  EXPECT_FALSE(IsWindow(popup)) << "owned pop-ups go with their owner";
}

TEST_F(WindowTest, MainWindowIsHiddenAndNotMinimised) {
  HWND main = GetMainWindow();
  ASSERT_NE(main, nullptr);
  // Asking again gives the same window, not a new one.
  EXPECT_EQ(GetMainWindow(), main);
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_FALSE(IsIconic(main));
}

TEST_F(WindowTest, TextsOfWindowsAndDialogItems) {
  HWND dlg = track(CreateDialogParam(module, 200, nullptr, recordingDialog, 0));
  ASSERT_NE(dlg, nullptr);
  // Deliberately short: it holds seven characters and the terminating zero, so "a longer text" is
  // cut to "a longe" and the class name to "Progres".
  char text[8];
  EXPECT_EQ(GetDlgItemText(dlg, 70, text, sizeof text), 5);
  EXPECT_STREQ(text, "label");
  EXPECT_TRUE(SetDlgItemText(dlg, 70, "a longer text"));
  EXPECT_EQ(GetDlgItemText(dlg, 70, text, sizeof text), 7) << "cut to the buffer";
  EXPECT_STREQ(text, "a longe");
  // The control keeps the full text; the cut affected just the copy in the buffer.
  EXPECT_EQ(GetWindowTextLength(GetDlgItem(dlg, 70)), 13);
  EXPECT_EQ(SendDlgItemMessage(dlg, 70, WM_GETTEXTLENGTH, 0, 0), 13);
  EXPECT_EQ(GetDlgItemText(dlg, 999, text, sizeof text), 0);
  // For a missing control the buffer is emptied, so the previous text is not mistaken for an
  // answer.
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(SetDlgItemText(dlg, 999, "x"));
  EXPECT_EQ(GetClassName(GetDlgItem(dlg, 30), text, sizeof text), 7);
  EXPECT_STREQ(text, "Progres");
}

TEST_F(WindowTest, ProgressBarKeepsItsPositionWithinItsRange) {
  HWND dlg = track(CreateDialogParam(module, 200, nullptr, recordingDialog, 0));
  HWND bar = GetDlgItem(dlg, 30);
  EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 5) << "set in WM_INITDIALOG";
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT position;
  };
  // Each row starts from the position the row before left. In the default range of 0 to 100, 250
  // stops at 100 and -3 at 0, and the step of 7 leads to 7. The range 10 to 20 lifts that to 10;
  // after a move to 15 the range 0 to 12 pulls it down to 12.
  const Case cases[] = {
      {PBM_SETPOS, 40, 0, 40},
      {PBM_SETPOS, 250, 0, 100},
      {PBM_SETPOS, WPARAM(intptr_t(-3)), 0, 0},
      {PBM_DELTAPOS, 7, 0, 7},
      {PBM_SETRANGE, 0, MAKELPARAM(10, 20), 10},
      {PBM_SETPOS, 15, 0, 15},
      {PBM_SETRANGE32, 0, 12, 12},
  };
  for (const Case& c : cases) {
    SendMessage(bar, c.msg, c.wParam, c.lParam);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), c.position) << "message " << c.msg;
  }
  // A non-zero wParam asks for the lower limit, zero for the upper one.
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, 1, 0), 0);
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, 0, 0), 12);
  EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 3, 0), 12) << "answers the old position";
}

TEST_F(WindowTest, StatusControlInterface) {
  HWND dlg = track(CreateDialogParam(module, 200, nullptr, recordingDialog, 0));
  EXPECT_EQ(GetICustStatus(GetDlgItem(dlg, 70)), nullptr) << "a static is no status control";
  ICustStatus* status = GetICustStatus(GetDlgItem(dlg, 40));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetHwnd(), GetDlgItem(dlg, 40));
  // The text set through the interface is the control's window text, so it reads back the same
  // through the interface and through GetDlgItemText.
  status->SetText("42.0 % completed");
  char text[32];
  status->GetText(text, sizeof text);
  EXPECT_STREQ(text, "42.0 % completed");
  GetDlgItemText(dlg, 40, text, sizeof text);
  EXPECT_STREQ(text, "42.0 % completed");
  // Gives back what GetICustStatus handed out; the two calls go in pairs.
  ReleaseICustStatus(status);
}

TEST_F(WindowTest, ButtonsTellTheirDialog) {
  HWND dlg = track(CreateDialogParam(module, 200, nullptr, recordingDialog, 0));
  SendDlgItemMessage(dlg, IDOK, BM_CLICK, 0, 0);
  ASSERT_EQ(commands.size(), 1u);
  // The command packs the control's id into the low half of wParam and the notification code into
  // the high half.
  EXPECT_EQ(commands[0], MAKEWPARAM(IDOK, BN_CLICKED));

  HWND check = GetDlgItem(dlg, 50);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  // Each click turns the check box over by itself, with no help from the dialog procedure.
  SendMessage(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  SendMessage(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));

  // Clicking the second radio button has to clear the first, as both belong to one group.
  SendDlgItemMessage(dlg, 61, BM_CLICK, 0, 0);
  SendDlgItemMessage(dlg, 62, BM_CLICK, 0, 0);
  EXPECT_EQ(SendDlgItemMessage(dlg, 61, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_EQ(SendDlgItemMessage(dlg, 62, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  // One command for each click: one from OK, two from the check box and one from each radio
  // button.
  EXPECT_EQ(commands.size(), 5u);
}

TEST_F(WindowTest, CloseRequests) {
  // A dialog procedure that leaves WM_CLOSE alone gets IDCANCEL; the dialog stays.
  HWND dlg = track(CreateDialogParam(module, 200, nullptr, recordingDialog, 0));
  SendMessage(dlg, WM_CLOSE, 0, 0);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0]), unsigned(IDCANCEL));
  EXPECT_TRUE(IsWindow(dlg));
  // A plain window is destroyed by the default procedure.
  HWND h = plain("closing");
  SendMessage(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h));
}

// Globals, because a dialog procedure is a plain function and has no access to the test's
// variables.
HWND modalOwner = nullptr;
// Starts as true, so the false that the test expects can come only from the procedure having run
// and looked.
bool ownerEnabledInside = true;

// The click is posted, not sent: a sent one would reach EndDialog while WM_INITDIALOG is still
// being handled, before the loop has started. On the resulting WM_COMMAND the procedure notes the
// owner's state, writes its own handle to the address kept in the user data and ends the dialog
// with 7.
INT_PTR modalDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    PostMessage(GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0);  // handled by the modal loop
    return 1;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == unsigned(IDOK)) {
    ownerEnabledInside = IsWindowEnabled(modalOwner);
    *reinterpret_cast<HWND*>(GetWindowLongPtr(hwnd, GWLP_USERDATA)) = hwnd;
    EndDialog(hwnd, 7);
    return 1;
  }
  return 0;
}

// Keeps the address passed to DialogBoxParam before modalDialog runs, because the later WM_COMMAND
// does not carry it.
INT_PTR storeParam(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) SetWindowLongPtr(hwnd, GWLP_USERDATA, lParam);
  return modalDialog(hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, ModalDialogRunsItsOwnLoopUntilEndDialog) {
  modalOwner = plain("owner");
  HWND dialog = nullptr;
  // The call returns once the loop has ended, and its result is the number given to EndDialog.
  EXPECT_EQ(DialogBoxParam(module, 200, modalOwner, storeParam, LPARAM(&dialog)), 7);
  EXPECT_FALSE(ownerEnabledInside) << "the owner is disabled while the dialog runs";
  EXPECT_TRUE(IsWindowEnabled(modalOwner));
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindow(dialog)) << "destroyed when the loop ends";
  // Without a template no dialog appears, so the 0 passed as address is never written to. The
  // owner must be enabled afterwards here too.
  EXPECT_EQ(DialogBoxParam(module, 999, modalOwner, storeParam, 0), -1);
  EXPECT_TRUE(IsWindowEnabled(modalOwner));
}

TEST_F(WindowTest, QueuedMessagesComeInOrderThenQuitThenRepaints) {
  HWND h = plain("queue");
  // The window is never shown, yet its repaint is still queued. It is marked first and must come
  // out last.
  InvalidateRect(h, nullptr, true);
  PostMessage(h, WM_USER + 1, 1, 0);
  // The quit request is made before the thread message, but GetMessage hands it out when no posted
  // messages are left.
  PostQuitMessage(3);
  PostMessage(nullptr, WM_USER + 2, 2, 0);  // a thread message
  MSG m;
  ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.hwnd, h);
  EXPECT_EQ(m.message, WM_USER + 1);
  ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, 2u);
  // GetMessage answers 0 for WM_QUIT, which is what ends a loop of the form while
  // (GetMessage(...)).
  EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  // PM_NOREMOVE leaves the message in place, so the window stays marked until the peek with
  // PM_REMOVE.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  EXPECT_TRUE(GetUpdateRect(h, nullptr, false)) << "not taken yet";
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(GetUpdateRect(h, nullptr, false)) << "taking a repaint validates";
  // Taking the message validates the window but does not paint it; the count rises when the
  // message is dispatched.
  EXPECT_EQ(PaintCount(h), 0);
  DispatchMessage(&m);
  EXPECT_EQ(PaintCount(h), 1);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, FiltersAndTranslation) {
  HWND a = plain("a");
  HWND b = plain("b");
  PostMessage(a, WM_USER, 0, 0);
  PostMessage(b, WM_KEYDOWN, 'x', 0);
  MSG m;
  // The window filter reaches past the older message for `a`, which stays in the queue.
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, b);
  // WM_USER is still waiting but lies outside the range of mouse messages, so nothing is found.
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_MOUSEMOVE, WM_RBUTTONUP, PM_REMOVE));
  // Relies on the failed peek having left `m` alone: it still holds the key press, from which a
  // WM_CHAR is posted to the same window.
  EXPECT_TRUE(TranslateMessage(&m));
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_CHAR);
  EXPECT_EQ(m.wParam, WPARAM('x'));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, a);
}

TEST_F(WindowTest, UpdateWindowPaintsOnlyWhatIsMarked) {
  HWND h = plain("paint");
  // Having nothing to paint is a success, not a failure.
  EXPECT_TRUE(UpdateWindow(h));
  EXPECT_EQ(PaintCount(h), 0);
  InvalidateRect(h, nullptr, false);
  InvalidateRect(h, nullptr, false);
  UpdateWindow(h);
  EXPECT_EQ(PaintCount(h), 1) << "two invalidations, one repaint";
  UpdateWindow(h);
  EXPECT_EQ(PaintCount(h), 1);
  MSG m;
  // UpdateWindow painted directly and took the mark away, so no WM_PAINT is left in the queue.
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

// A thread that owns a window and runs a message loop until WM_QUIT.
class WindowThread {
 public:
  // The thread uses the latch by reference although it is a local of this constructor. Waiting
  // keeps it alive until the thread has counted down, and guarantees that `window` is set when the
  // constructor returns.
  WindowThread() {
    std::latch ready(1);
    thread_ = CreateThread(
        [this, &ready] {
          window = CreateWindowEx(0, "RecordingControl", "remote", WS_POPUP, 0, 0, 1, 1, nullptr, 0,
                                  testModule(), nullptr);
          // Replaces the class's procedure for this one window. It is done before the latch opens,
          // so messages from the test already reach `proc`.
          SetWindowLongPtr(window, GWLP_WNDPROC, LONG_PTR(&WindowThread::proc));
          ready.count_down();
          MSG m;
          while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
          // Done on this thread after its loop, because a window can be destroyed only by the
          // thread that owns it.
          DestroyWindow(window);
        },
        &id);
    ready.wait();
  }
  // Messages posted earlier are handled before WM_QUIT ends the loop. The wait makes sure the
  // thread, which uses this object, has finished before the object goes away.
  ~WindowThread() {
    PostThreadMessage(id, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  // Notes the thread it runs on and doubles wParam, so a sender can tell that the answer came from
  // here: 21 gives 42.
  static LRESULT proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER) {
      handledOn = GetCurrentThreadId();
      return LRESULT(wParam) * 2;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  // Static because `proc` has no object to reach, and atomic because one thread writes it while
  // another reads it.
  static inline std::atomic<DWORD> handledOn{0};
  HWND window = nullptr;
  DWORD id = 0;

 private:
  HANDLE thread_ = nullptr;
};

TEST_F(WindowTest, EachThreadHasItsOwnQueue) {
  // Declared outside the block so they can still be checked once the owner and its thread are
  // gone.
  HWND remote;
  DWORD remoteId;
  {
    WindowThread owner;
    remote = owner.window;
    remoteId = owner.id;
    EXPECT_EQ(GetWindowThreadId(remote), owner.id);
    EXPECT_EQ(SendMessage(remote, WM_USER, 21, 0), 42);
    EXPECT_EQ(WindowThread::handledOn, owner.id) << "sent calls run on the owner thread";
    // Cleared after the sent message, so that a value other than 0 at the end can come only from
    // the posted one.
    WindowThread::handledOn = 0;
    ASSERT_TRUE(PostMessage(remote, WM_USER, 1, 0));
    MSG m;
    // Each thread reads its own queue, so a filter of null does not find other threads' windows.
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "posted to the owner, not to us";
    EXPECT_FALSE(DestroyWindow(remote)) << "only the owner thread destroys";
    SetWindowText(remote, "renamed");  // a cross-thread WM_SETTEXT
    char text[16];
    GetWindowText(remote, text, sizeof text);
    EXPECT_STREQ(text, "renamed");
  }
  EXPECT_NE(WindowThread::handledOn, 0u) << "the posted message reached the owner";
  EXPECT_FALSE(IsWindow(remote));
  EXPECT_FALSE(PostThreadMessage(remoteId, WM_USER, 0, 0)) << "the thread has ended";
}

TEST_F(WindowTest, ThreadMessagesFromAWorker) {
  DWORD me = GetCurrentThreadId();
  MSG m;
  PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // make sure this thread has a queue
  // The worker needs no window or queue of its own to post. GetMessage below waits until the
  // message arrives.
  HANDLE worker = CreateThread([me] { PostThreadMessage(me, WM_APP + 1, 5, 6); });
  ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.message, WM_APP + 1);
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_EQ(m.lParam, 6);
  EXPECT_EQ(DispatchMessage(&m), 0) << "thread messages have no procedure";
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);

  // A thread that never asked for messages has no queue to post to.
  std::latch release(1);
  DWORD quiet = 0;
  // The latch holds the thread alive during the attempt, so the post fails for want of a queue and
  // not because the thread has ended.
  HANDLE silent = CreateThread([&release] { release.wait(); }, &quiet);
  EXPECT_FALSE(PostThreadMessage(quiet, WM_USER, 0, 0));
  release.count_down();
  WaitForSingleObject(silent, INFINITE);
  CloseHandle(silent);
}

// A presenter that writes down what it is told, and on which thread.
class RecordingPresenter : public UIPresenter {
 public:
  void WindowCreated(HWND w) override { add("created", w, ""); }
  void WindowDestroyed(HWND w) override { add("destroyed", w, ""); }
  void CaptionChanged(HWND w, const char* c) override { add("caption", w, c); }
  // Puts the control's id into the entry but records the top-level window as its window, so the
  // entries of one dialog all name the same handle.
  void ControlTextChanged(HWND w, HWND control, const char* t) override {
    add("text " + std::to_string(GetDlgCtrlID(control)), w, t);
  }
  void ProgressChanged(HWND w, HWND bar, int pos, int low, int high) override {
    add("bar " + std::to_string(GetDlgCtrlID(bar)), w,
        std::to_string(pos) + " of " + std::to_string(low) + ".." + std::to_string(high));
  }
  std::vector<std::string> calls;
  std::vector<DWORD> threads;

 private:
  // Adds one entry to each of the three vectors, so equal positions belong to the same call.
  // Without a detail the colon is left out.
  void add(const std::string& what, HWND w, const std::string& detail) {
    calls.push_back(what + (detail.empty() ? "" : ": " + detail));
    threads.push_back(GetCurrentThreadId());
    windows.push_back(w);
  }

 public:
  std::vector<HWND> windows;
};

TEST_F(WindowTest, PresenterHearsOfTopLevelWindowsAndWhatTheyShow) {
  RecordingPresenter presenter;
  SetUIPresenter(&presenter);
  HWND dlg = CreateDialogParam(module, 200, GetMainWindow(), recordingDialog, 0);
  // A child window is not reported to the presenter, neither when it is created nor when it goes
  // with the dialog.
  HWND child = plain("child", WS_CHILD, dlg, 99);
  // The caption and control texts from the template are not reported as changes; the first ones
  // heard are those set from here on.
  SetWindowText(dlg, "Pass 1: fire");
  SetDlgItemText(dlg, 40, "1.0 % completed");
  SendDlgItemMessage(dlg, 30, PBM_SETPOS, 1, 0);
  SendDlgItemMessage(dlg, 30, PBM_SETPOS, 1, 0);  // no move, no call
  DestroyWindow(dlg);
  // The presenter is a local variable whose address the host was given, so it is taken back before
  // the test ends.
  SetUIPresenter(nullptr);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(presenter.calls, (std::vector<std::string>{"created", "caption: Pass 1: fire",
                                                       "text 40: 1.0 % completed",
                                                       "bar 30: 1 of 0..100", "destroyed"}));
  for (HWND w : presenter.windows) EXPECT_EQ(w, dlg);
  for (DWORD t : presenter.threads) EXPECT_EQ(t, GetCurrentThreadId());
}

}  // namespace

// A timer comes due after its period, after posted messages and repaints,
// once however late it is read, and again a period later; killing it or
// destroying its window stops it.
TEST_F(WindowTest, TimersComeDueAndStop) {
  HWND h = plain("timer");
  EXPECT_EQ(SetTimer(nullptr, 5, 10, nullptr), 0u) << "no window";
  EXPECT_EQ(SetTimer(h, 7, 30, nullptr), 7u);
  MSG m;
  // Expects less than the 30 milliseconds to have passed since the timer was set.
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE)) << "not due yet";
  auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(GetMessage(&m, nullptr, WM_TIMER, WM_TIMER), 1) << "GetMessage waits for it";
  // The clock was read shortly after the timer started, so the wait can be a little under 30
  // milliseconds. The bound of 29 allows for that.
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(29));
  EXPECT_EQ(m.hwnd, h);
  EXPECT_EQ(m.wParam, 7u);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // three periods
  // The repaint is marked before the message is posted and the timer is long due, yet they are
  // read as posted message, repaint, timer.
  InvalidateRect(h, nullptr, true);
  PostMessage(h, WM_USER + 9, 0, 0);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 9);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "one message for the periods missed";
  // A message wait that takes timers wakes for it.
  began = std::chrono::steady_clock::now();
  // With no handles to wait for, WAIT_OBJECT_0 means that a message has come. The limit of two
  // seconds below tells a wake-up by the 30 millisecond timer from one near the 5 second timeout.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, 5000, QS_TIMER), WAIT_OBJECT_0);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
  EXPECT_TRUE(KillTimer(h, 7));
  // The second call finds no such timer and answers false.
  EXPECT_FALSE(KillTimer(h, 7));
  SetTimer(h, 8, 1, nullptr);
  DestroyWindow(h);
  // The window is already destroyed, so TearDown is left with nothing to do for it.
  windows.clear();
  // Longer than the one-millisecond period, so the timer would be due by now if it had outlived
  // its window.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) << "gone with its window";
}
