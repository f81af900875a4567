// Controls driven only through the input router and semantic actions:
// clicks at points with modifiers, drags, keys, typed text, actions; what
// the dialog hears; events that wait while a loop drops messages.
#include <chrono>
#include <thread>

#include "UiFixture.h"
#include "host/threads.h"

namespace {

using namespace uifixture;
using Heard = std::vector<std::string>;

TEST_F(UiFixture, ButtonsClickOnlyWhenPressedAndReleasedOverThemWhileEnabled) {
  click(at(OK));
  EXPECT_EQ(heard, Heard{"command 1 0"});
  heard.clear();
  // Pressed on the button, released beside it: no click.
  InputDrag(at(OK), at(EDIT));
  pump();
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(GetCapture(), nullptr);
  // Out and back in before the release: a click.
  POINT ok = at(OK), out = at(CHECK);
  InputMouseMove(ok.x, ok.y);
  PostInput(InputEvent{InputEvent::MouseDown, ok});
  InputMouseMove(out.x, out.y);
  pump();
  EXPECT_EQ(SendMessage(item(OK), BM_GETSTATE, 0, 0) & BST_PUSHED, 0) << "not pushed while the pointer is away";
  InputMouseMove(ok.x, ok.y);
  pump();
  EXPECT_NE(SendMessage(item(OK), BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  PostInput(InputEvent{InputEvent::MouseUp, ok});
  pump();
  EXPECT_EQ(heard, Heard{"command 1 0"});
  // A disabled button: nothing, and a beep.
  heard.clear();
  const int beeps = MessageBeepCount();
  click(at(DISABLED));
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(MessageBeepCount(), beeps + 1);
  EXPECT_FALSE(ActionClick(item(DISABLED)));
  // A check box toggles on each click, and an action does what a click does.
  click(at(CHECK));
  EXPECT_TRUE(ActionClick(item(CHECK)));
  pump();
  EXPECT_EQ(heard, (Heard{"command 30 0", "command 30 0"}));
  EXPECT_EQ(SendMessage(item(CHECK), BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
}

TEST_F(UiFixture, ClicksWithModifiersSelectInAListOfSeveral) {
  for (const char* s : {"delta", "alpha", "charlie", "bravo"})
    SendMessage(item(LIST), LB_ADDSTRING, 0, LPARAM(s));
  auto line = [&](int i) { return at(LIST, 6, 1 + i * 12 + 6); };
  click(line(0));
  click(line(2), MOD_SHIFT);
  click(line(1), MOD_CONTROL);
  int selected[4] = {};
  ASSERT_EQ(SendMessage(item(LIST), LB_GETSELITEMS, 4, LPARAM(selected)), 2);
  EXPECT_EQ(selected[0], 0);
  EXPECT_EQ(selected[1], 2);
  // The dialog hears each change while the keys are still held.
  EXPECT_EQ(heard, (Heard{"command 20 1", "command 20 1 +shift", "command 20 1 +ctrl"}));
  EXPECT_EQ(GetKeyState(VK_CONTROL) < 0, true) << "held until an event without it";
  InputMouseMove(0, 0);
  pump();
  EXPECT_FALSE(GetKeyState(VK_CONTROL) < 0);
}

TEST_F(UiFixture, TypedTextReachesAnEdit) {
  click(at(EDIT, 3, 6));
  EXPECT_EQ(GetFocus(), item(EDIT));
  InputText("abc");
  InputKey(VK_LEFT);
  InputText("\b");
  pump();
  EXPECT_EQ(text(EDIT), "ac");
  EXPECT_EQ(heard, (Heard{"command 10 256", "command 10 768", "command 10 768", "command 10 768",
                          "command 10 768"}));  // the focus, then one change per character
  EXPECT_TRUE(ActionSetText(item(EDIT), "torch"));
  pump();
  EXPECT_EQ(text(EDIT), "torch");
  EXPECT_TRUE(ActionSetText(item(EDIT), ""));
  pump();
  EXPECT_EQ(text(EDIT), "");
  // A spinner's edit: the number is taken on Enter, within the limits.
  ISpinnerControl* spin = GetISpinner(item(SPINNER));
  spin->LinkToEdit(item(SPIN_EDIT), EDITTYPE_INT);
  spin->SetLimits(0, 50);
  heard.clear();
  EXPECT_TRUE(ActionSetText(item(SPIN_EDIT), "70"));
  pump();
  EXPECT_EQ(spin->GetIVal(), 50);
  EXPECT_EQ(text(SPIN_EDIT), "50");
  EXPECT_EQ(heard, (Heard{"command 10 512", "spinner 41 0"}));  // the edit lost the focus
  ReleaseISpinner(spin);
}

TEST_F(UiFixture, ListsKeepItemsSortingAndSelection) {
  const char* names[] = {"Torch", "campfire", "Brazier", "lantern", "Pyre", "candle", "Beacon"};
  for (const char* s : names) SendMessage(item(LIST), LB_ADDSTRING, 0, LPARAM(s));
  char first[32];
  SendMessage(item(LIST), LB_GETTEXT, 0, LPARAM(first));
  EXPECT_STREQ(first, "Beacon");
  // The last item lies below the visible lines: the action scrolls to it.
  EXPECT_TRUE(ActionSelectItem(item(LIST), 6));
  pump();
  EXPECT_EQ(SendMessage(item(LIST), LB_GETTOPINDEX, 0, 0), 2) << "five lines show";
  // Queued one after the other, each is placed when it comes.
  EXPECT_TRUE(ActionSelectItem(item(LIST), 1, MOD_CONTROL));
  EXPECT_TRUE(ActionSelectItem(item(LIST), 5, MOD_CONTROL));
  EXPECT_TRUE(ActionSelectItem(item(LIST), 5, MOD_CONTROL));
  pump();
  int selected[8] = {};
  ASSERT_EQ(SendMessage(item(LIST), LB_GETSELITEMS, 8, LPARAM(selected)), 2);
  EXPECT_EQ(selected[0], 1);
  EXPECT_EQ(selected[1], 6);
  heard.clear();
  EXPECT_TRUE(ActionDoubleClickItem(item(LIST), 2));
  pump();
  EXPECT_EQ(heard.back(), "command 20 2");
  EXPECT_EQ(SendMessage(item(LIST), LB_GETSELCOUNT, 0, 0), 1);
  // A drop-down list: it drops, takes the item and closes again.
  for (const char* s : {"emitter", "gizmo", "deflector"}) SendMessage(item(COMBO), CB_ADDSTRING, 0, LPARAM(s));
  heard.clear();
  RECT closed{};
  GetWindowRect(item(COMBO), &closed);
  EXPECT_TRUE(ActionSelectItem(item(COMBO), 1));
  pump();
  EXPECT_EQ(SendMessage(item(COMBO), CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(text(COMBO), "gizmo");
  EXPECT_EQ(heard, Heard{"command 50 1"});
  RECT after{};
  GetWindowRect(item(COMBO), &after);
  EXPECT_EQ(after.bottom, closed.bottom) << "closed again";
}

TEST_F(UiFixture, ASpinnerFollowsADragAndTheCursorFollowsTheWindows) {
  ISpinnerControl* spin = GetISpinner(item(SPINNER));
  spin->LinkToEdit(item(SPIN_EDIT), EDITTYPE_INT);
  spin->SetLimits(0, 100);
  spin->SetScale(1);
  spin->SetValue(10, false);
  POINT upper = at(SPINNER, 3, 2);
  InputDrag(upper, POINT{upper.x, upper.y - 8}, 2);
  pump();
  EXPECT_EQ(spin->GetIVal(), 19);  // one step for the arrow, eight for the drag
  EXPECT_EQ(heard, (Heard{"spinner 41 1", "spinner 41 1", "spinner 41 1", "spinner up 41 1"}));
  EXPECT_EQ(GetCapture(), nullptr);
  ReleaseISpinner(spin);

  // The cursor: the edit's class shows the text cursor, a button the arrow.
  POINT e = at(EDIT);
  InputMouseMove(e.x, e.y);
  pump();
  EXPECT_EQ(CursorResourceId(GetCursor()), IDC_IBEAM);
  POINT ok = at(OK);
  InputMouseMove(ok.x, ok.y);
  pump();
  EXPECT_EQ(CursorResourceId(GetCursor()), IDC_ARROW);
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p, ok);
  // A confined cursor stays in its rectangle.
  RECT box{ok.x - 2, ok.y - 2, ok.x + 3, ok.y + 3};
  ClipCursor(&box);
  InputMouseMove(0, 0);
  pump();
  GetCursorPos(&p);
  EXPECT_EQ(p, (POINT{ok.x - 2, ok.y - 2}));
}

TEST_F(UiFixture, TheCloseBoxAsksTheDialogToClose) {
  RECT r{};
  GetWindowRect(dlg, &r);
  click(POINT{r.right - 6, r.top + 8});
  EXPECT_EQ(heard, Heard{"command 2 0"});  // WM_CLOSE: the dialog's cancel
}

// A flame build waits for its workers and serves only its progress window:
// every other message it takes is dropped. Input for the other windows
// waits in the router until a loop that dispatches runs again.
TEST_F(UiFixture, EventsWaitWhileALoopDropsWhatIsNotItsOwn) {
  auto module = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(dlg, GWLP_HINSTANCE));
  HWND progress = CreateDialogParam(module, 700, nullptr, dialogProc, 0);
  SetWindowPos(progress, nullptr, 500, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  pump();
  heard.clear();
  HANDLE worker = CreateThread([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
  POINT check = at(CHECK);
  InputClick(check.x, check.y);  // queued before the wait; handled after it
  RECT pr{};
  GetWindowRect(GetDlgItem(progress, OK), &pr);
  InputClick((pr.left + pr.right) / 2, (pr.top + pr.bottom) / 2);
  std::vector<std::string> duringWait;
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(1, &worker, false, 200, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    MSG m;
    if (r == WAIT_OBJECT_0 + 1 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
      if (m.hwnd == progress || IsChild(progress, m.hwnd)) DispatchMessage(&m);
  }
  CloseHandle(worker);
  duringWait = heard;
  EXPECT_EQ(duringWait, Heard{"command 1 0"}) << "the progress window's button, at once";
  EXPECT_EQ(SendMessage(item(CHECK), BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_GT(PendingInputCount(), 0) << "the check box's click waits";
  // The next loop that dispatches gets it.
  PostMessage(dlg, WM_APP, 0, 0);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) && m.message != WM_APP) DispatchMessage(&m);
  pump();
  EXPECT_EQ(SendMessage(item(CHECK), BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_EQ(heard.back(), "command 30 0");
  DestroyWindow(progress);
}

}  // namespace
