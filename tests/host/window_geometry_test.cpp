// Window rectangles on the virtual screen: frames and captions, coordinate
// conversions, move and size messages, and which window is at a point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dialog.h"
#include "host/module_loader.h"
#include "host/window.h"

namespace {

// Filled by listeningProc and shared by the whole suite, so a test clears it before the calls it
// wants to observe.
std::vector<std::string> heard;

// lParam packs two 16-bit numbers. The casts to int16_t keep their sign, so a window left of or
// above the origin is written with negative coordinates.
LRESULT listeningProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOVE || msg == WM_SIZE)
    heard.push_back(std::string(msg == WM_MOVE ? "move " : "size ") +
                    std::to_string(int16_t(LOWORD(uintptr_t(lParam)))) + "," +
                    std::to_string(int16_t(HIWORD(uintptr_t(lParam)))));
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

const DialogControl controls[] = {
    {1, DialogControlKind::Button, "OK", 10, 8, 40, 16},
};
const DialogTemplate dialogs[] = {{300, "Sized", 100, 40, controls, 1}};
const LibResourceTable resources = {nullptr, 0, nullptr, 0, dialogs, 1};

struct WindowGeometryTest : ::testing::Test {
  // Runs once for the suite, which is why `module` is static while the window list belongs to each
  // test.
  static void SetUpTestSuite() {
    module = RegisterLinkedModule("geometry-test", &resources);
    WNDCLASS wc;
    wc.lpfnWndProc = listeningProc;
    wc.hInstance = module;
    wc.lpszClassName = "Listening";
    RegisterClass(&wc);
  }
  // Goes from the newest window to the oldest. Child windows are not in the list, because they are
  // destroyed with their parent.
  void TearDown() override {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) DestroyWindow(*it);
  }
  HWND make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr) {
    HWND hwnd = CreateWindowEx(0, "Listening", "", style, x, y, w, h, parent, 7, module, nullptr);
    if (!(style & WS_CHILD)) windows.push_back(hwnd);
    return hwnd;
  }
  static inline HINSTANCE module = nullptr;
  std::vector<HWND> windows;
};

TEST_F(WindowGeometryTest, FramesCaptionsAndConversions) {
  HWND top = make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 50, 200, 150);
  HWND child = make(WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 20, 30, 40, top);
  RECT r{};
  GetClientRect(top, &r);
  // 200 less two borders is 198; 150 less two borders and the caption is 132.
  EXPECT_EQ(r, (RECT{0, 0, 198, 132}));  // one-pixel border, 16-pixel caption
  GetWindowRect(top, &r);
  EXPECT_EQ(r, (RECT{100, 50, 300, 200}));
  GetWindowRect(child, &r);  // on the screen, like every window's
  // The parent's client area starts at (100 + 1, 50 + 1 + 16) = (101, 67), and the child lies (10,
  // 20) further on.
  EXPECT_EQ(r, (RECT{111, 87, 141, 127}));
  GetClientRect(child, &r);
  EXPECT_EQ(r, (RECT{0, 0, 28, 38}));

  POINT p{0, 0};
  // The child's own border puts its client origin one pixel inside its rectangle. Taking away the
  // parent's origin (101, 67) then gives (11, 21).
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 112);
  EXPECT_EQ(p.y, 88);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 11);
  EXPECT_EQ(p.y, 21);
  POINT pts[2] = {{0, 0}, {5, 5}};
  MapWindowPoints(child, top, pts, 2);
  EXPECT_EQ(pts[1].x, 16);
  EXPECT_EQ(pts[1].y, 26);
  // A null window stands for the screen. The count of 1 converts just the first point, from (11,
  // 21) back to the screen.
  MapWindowPoints(top, nullptr, pts, 1);
  EXPECT_EQ(pts[0].x, 112);
}

TEST_F(WindowGeometryTest, MovesAndSizesAreTold) {
  HWND top = make(WS_POPUP | WS_BORDER, 0, 0, 50, 50);
  // Drops whatever creating the window has sent.
  heard.clear();
  SetWindowPos(top, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowPos(top, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // no change, nothing heard
  // The position is unchanged, so this call adds a size message but no second move.
  MoveWindow(top, 20, 30, 82, 62, true);
  // Client coordinates: the border moves the client origin and eats the size.
  EXPECT_EQ(heard, (std::vector<std::string>{"move 21,31", "size 80,60"}));
  EXPECT_TRUE(GetUpdateRect(top, nullptr, false)) << "a resized window is repainted";

  // Sizes and places a module asks for are kept within bounds.
  MoveWindow(top, -2147483647, 2147483647, -5, 2147483647, false);
  RECT r{};
  GetWindowRect(top, &r);
  // Positions stop at 2^24 either way and sizes stay between 0 and 2^24, so the width of -5
  // becomes 0.
  EXPECT_EQ(r.left, -(1 << 24));
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(r.bottom - r.top, 1 << 24);
}

TEST_F(WindowGeometryTest, WindowFromPointTakesTheTopWindowAndItsDeepestChild) {
  HWND below = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // With border and caption its client area starts at (51, 67) on the screen. `second` therefore
  // covers x 71 to 110 and y 87 to 126, and `inner` x 96 to 105 and y 112 to 121.
  HWND above = make(WS_POPUP | WS_VISIBLE | WS_CAPTION, 50, 50, 100, 100);
  HWND first = make(WS_CHILD | WS_VISIBLE, 0, 0, 40, 40, above);
  HWND second = make(WS_CHILD | WS_VISIBLE, 20, 20, 40, 40, above);
  HWND hidden = make(WS_CHILD, 60, 0, 20, 20, above);
  HWND group = CreateWindowEx(0, BUTTON_CLASS, "group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 60,
                              90, 20, above, 9, nullptr, nullptr);
  HWND inner = make(WS_CHILD | WS_VISIBLE, 25, 25, 10, 10, second);

  struct Case {
    POINT screen;
    HWND want;
  } cases[] = {
      {{10, 10}, below},
      {{60, 55}, above},      // its caption
      {{61, 70}, first},      // client (10, 3)
      {{75, 90}, first},      // both children: the first created is on top
      {{95, 100}, second},    // beside `first`
      {{100, 115}, inner},    // second's client (29, 28)
      {{115, 70}, above},     // the hidden child lets it through
      {{70, 130}, above},     // so does the group box
      {{500, 500}, nullptr},  // the bare screen
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowFromPoint(c.screen), c.want) << c.screen.x << "," << c.screen.y;
  // A window raised to the top takes the overlap.
  SetWindowPos(below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // This point lies in the caption of `above`, which had hidden `below` there until now.
  EXPECT_EQ(WindowFromPoint(POINT{60, 60}), below);
  // Takes client coordinates and looks at direct children. It finds the hidden child and the group
  // box, both of which WindowFromPoint passes over; outside the client area it answers null.
  EXPECT_EQ(ChildWindowFromPoint(above, POINT{65, 5}), hidden) << "hidden children count here";
  EXPECT_EQ(ChildWindowFromPoint(above, POINT{200, 5}), nullptr);
  EXPECT_EQ(ChildWindowFromPoint(above, POINT{5, 65}), group);
}

TEST_F(WindowGeometryTest, DialogTemplatesGiveTheClientArea) {
  // The dialog has no procedure of its own, and creating it still has to work.
  HWND dlg = CreateDialogParam(module, 300, nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  windows.push_back(dlg);
  RECT r{};
  GetClientRect(dlg, &r);
  EXPECT_EQ(r, (RECT{0, 0, 150, 65}));  // 100 x 40 units
  GetWindowRect(GetDlgItem(dlg, 1), &r);
  RECT d{};
  GetWindowRect(dlg, &d);
  // Border plus 10 units at 1.5; in the next line border and caption, 17, plus 8 units at 1.625.
  EXPECT_EQ(r.left - d.left, 1 + 15);
  EXPECT_EQ(r.top - d.top, 17 + 13);
  EXPECT_EQ(r.right - r.left, 60);
  EXPECT_EQ(r.bottom - r.top, 26);
}

}  // namespace
