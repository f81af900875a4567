/*
 * Sends window messages to the host's list boxes and combo boxes and checks the replies, the
 * stored items and the selections. The fixture makes a popup owner before a test and destroys it
 * afterwards; the controls are its children. Its helpers turn the message protocol into strings
 * and vectors, so an expectation can compare a whole list at once. Behaviour that both kinds share
 * runs in one loop that picks the message constants from a flag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dialog.h"
#include "host/window.h"

namespace {

struct ListControlsTest : ::testing::Test {
  void SetUp() override {
    owner = CreateWindowEx(0, DIALOG_CLASS, "owner", WS_POPUP, 0, 0, 100, 100, nullptr, 0,
                           nullptr, nullptr);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no control is created under
    // a null owner.
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override { DestroyWindow(owner); }

  HWND control(const char* cls, DWORD style, int id) {
    return CreateWindowEx(0, cls, "", WS_CHILD | style, 0, 0, 50, 50, owner, id, nullptr,
                          nullptr);
  }
  static LRESULT add(HWND h, UINT msg, const char* text) { return SendMessage(h, msg, 0, LPARAM(text)); }
  // Asks for the count, then for the length and text at each index. The reported length leaves out
  // the terminating zero, so the buffer is one longer: "torch" needs 6 chars.
  static std::vector<std::string> items(HWND list, bool combo) {
    std::vector<std::string> out;
    LRESULT n = SendMessage(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      LRESULT len = SendMessage(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0);
      std::vector<char> buf(size_t(len) + 1);
      SendMessage(list, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), LPARAM(buf.data()));
      out.emplace_back(buf.data());
    }
    return out;
  }
  static std::string text(HWND h) {
    char buf[256];
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }
  HWND owner = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(ListControlsTest, SortedAndUnsortedItems) {
  for (bool combo : {false, true}) {
    SCOPED_TRACE(combo ? "combo box" : "list box");
    const char* cls = combo ? COMBOBOX_CLASS : LISTBOX_CLASS;
    UINT addMsg = combo ? CB_ADDSTRING : LB_ADDSTRING;
    HWND sorted = control(cls, combo ? CBS_SORT : LBS_SORT, 1);
    HWND plain = control(cls, 0, 2);
    // "Candle" comes before "candle" here, and a sort that ignores case sees them as equal, so the
    // sorted result shows whether ties keep their order.
    for (const char* s : {"torch", "Candle", "campfire", "candle"}) {
      add(sorted, addMsg, s);
      add(plain, addMsg, s);
    }
    // Without regard to case, equal items in the order they came.
    EXPECT_EQ(items(sorted, combo), (Names{"campfire", "Candle", "candle", "torch"}));
    EXPECT_EQ(items(plain, combo), (Names{"torch", "Candle", "campfire", "candle"}));
    UINT find = combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT;
    // WPARAM(-1) starts the search at the top; passing 1 starts it at index 2, so the second of
    // the two equal items is found.
    EXPECT_EQ(SendMessage(sorted, find, WPARAM(-1), LPARAM("CANDLE")), 1);
    EXPECT_EQ(SendMessage(sorted, find, 1, LPARAM("candle")), 2) << "searches after the index";
    EXPECT_EQ(SendMessage(sorted, find, WPARAM(-1), LPARAM("cand")), LB_ERR) << "whole items only";
    // Index 9 is past the four items. LB_ERR serves for both kinds, as CB_ERR has the same value,
    // -1.
    EXPECT_EQ(SendMessage(sorted, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(sorted, combo ? CB_DELETESTRING : LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(items(sorted, combo), (Names{"Candle", "candle", "torch"}));
    SendMessage(sorted, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    EXPECT_TRUE(items(sorted, combo).empty());
  }
}

TEST_F(ListControlsTest, ComboFieldShowsTheCurrentItemAndKeepsTypedText) {
  HWND combo = control(COMBOBOX_CLASS, CBS_SIMPLE | CBS_SORT, 1);
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 0, 0), CB_ERR) << "nothing to select yet";
  add(combo, CB_ADDSTRING, "torch");
  add(combo, CB_ADDSTRING, "campfire");
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 0, 0), 0);
  EXPECT_EQ(text(combo), "campfire");
  SetWindowText(combo, "my fire");  // typed
  EXPECT_EQ(text(combo), "my fire");
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0) << "typing leaves the list alone";
  // "blue" sorts before "campfire" and pushes it from 0 to 1; the selection follows the item, not
  // the number.
  add(combo, CB_ADDSTRING, "blue");
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1) << "the current item moves with inserts";
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(text(combo), "") << "reset clears the field too";
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(ListControlsTest, SelectionsOfListBoxes) {
  HWND several = control(LISTBOX_CLASS, LBS_SORT | LBS_EXTENDEDSEL, 1);
  HWND single = control(LISTBOX_CLASS, 0, 2);
  for (const char* s : {"a", "b", "c", "d"}) {
    add(several, LB_ADDSTRING, s);
    add(single, LB_ADDSTRING, s);
  }
  EXPECT_EQ(SendMessage(several, LB_GETSELCOUNT, 0, 0), 0);
  // LB_SETSEL takes the new state first and the index second, while LB_GETSEL takes the index
  // first. Picking 3 before 1 lets the check below tell list order from picking order.
  SendMessage(several, LB_SETSEL, 1, 3);
  SendMessage(several, LB_SETSEL, 1, 1);
  EXPECT_EQ(SendMessage(several, LB_SETSEL, 1, 7), LB_ERR);
  int picked[4] = {-1, -1, -1, -1};
  ASSERT_EQ(SendMessage(several, LB_GETSELITEMS, 4, LPARAM(picked)), 2);
  EXPECT_EQ(picked[0], 1) << "in list order";
  EXPECT_EQ(picked[1], 3);
  EXPECT_EQ(SendMessage(several, LB_GETSELITEMS, 1, LPARAM(picked)), 1) << "only the room given";
  // This removes the selected "b"; the still selected "d" slides from 3 to 2.
  SendMessage(several, LB_DELETESTRING, 1, 0);
  EXPECT_EQ(SendMessage(several, LB_GETSEL, 2, 0), 1) << "selections move with the items";
  SendMessage(several, LB_SETSEL, 1, -1);
  EXPECT_EQ(SendMessage(several, LB_GETSELCOUNT, 0, 0), 3);
  SendMessage(several, LB_SETSEL, 0, -1);
  EXPECT_EQ(SendMessage(several, LB_GETSELCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(several, LB_SETCURSEL, 0, 0), LB_ERR) << "not for several selections";

  EXPECT_EQ(SendMessage(single, LB_SETSEL, 1, 0), LB_ERR) << "one selection: LB_SETCURSEL";
  EXPECT_EQ(SendMessage(single, LB_GETSELITEMS, 4, LPARAM(picked)), LB_ERR);
  EXPECT_EQ(SendMessage(single, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessage(single, LB_GETSEL, 2, 0), 1);
  EXPECT_EQ(SendMessage(single, LB_GETCURSEL, 0, 0), 2);
  // Here -1 clears the selection, and the reply to that is 0, not an error.
  EXPECT_EQ(SendMessage(single, LB_SETCURSEL, WPARAM(-1), 0), 0);
  EXPECT_EQ(SendMessage(single, LB_GETCURSEL, 0, 0), LB_ERR);
}

}  // namespace
