// The atmosphere list dialog in both variants, driven through a presenter
// that acts when the dialog appears.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/atmospheric.h"
#include "host/core.h"
#include "host/diag.h"
#include "host/dialog.h"
#include "host/module_loader.h"
#include "host/scene.h"
#include "host/ui_presenter.h"
#include "shared/AtmosDlg.h"

namespace {

// LBS_SORT keeps the lines in alphabetical order, so a line index in these tests is a place in the
// sorted list and not in the scene. LBS_EXTENDEDSEL allows several selected lines, which LB_SETSEL
// needs in order to work.
constexpr DWORD LIST_STYLE = LBS_SORT | LBS_EXTENDEDSEL | WS_VSCROLL;
const DialogControl fireControls[] = {
    {0, DialogControlKind::Static, "Available Atmospheres : ", 2, 0, 100, 8},
    {1003, DialogControlKind::ListBox, "", 2, 10, 186, 69, nullptr, LIST_STYLE},
    {1, DialogControlKind::Button, "OK", 37, 81, 50, 14},
    {2, DialogControlKind::Button, "Cancel", 103, 81, 50, 14},
};
const DialogControl lightControls[] = {
    {0, DialogControlKind::Static, "Available Atmospheres : ", 2, 0, 100, 8},
    {1003, DialogControlKind::ListBox, "", 2, 10, 227, 69, nullptr, LIST_STYLE | WS_HSCROLL},
    {1, DialogControlKind::Button, "OK", 57, 82, 50, 14},
    {2, DialogControlKind::Button, "Cancel", 123, 82, 50, 14},
};
// The tests name 135 themselves, while the constructor that takes a callback gets no template id
// and has to find its own here. 999 must stay unused, because the missing-template test relies on
// it.
const DialogTemplate dialogs[] = {
    {135, "Atmoshere List", 190, 98, fireControls, int(std::size(fireControls))},
    {102, "Atmoshere List", 231, 98, lightControls, int(std::size(lightControls))},
};
const LibResourceTable resources = {nullptr, 0, nullptr, 0, dialogs, 2};

// The static local registers the module on the first call; later calls return the same handle.
HINSTANCE dialogModule() {
  static HINSTANCE m = RegisterLinkedModule("atmos-dialog-test", &resources);
  return m;
}

// The class name and the class id are set independently, so a test can tell filtering by id from
// the text shown in the list.
struct Effect : Atmospheric {
  Effect(const char* cls, const char* name, Class_ID id) : cls_(cls), id_(id) { SetInstanceName(name); }
  Class_ID ClassID() override { return id_; }
  void GetClassName(std::string& name) override { name = cls_; }
  std::string cls_;
  Class_ID id_;
};

constexpr Class_ID FIRE(0x790B204D, 0x5C6A618D), FOG(0x10, 0x20);

// Acts once the dialog shows: reads it, then selects lines and presses a button.
class Driver : public UIPresenter {
 public:
  std::vector<int> select;
  int button = IDOK;
  bool doubleClick = false;
  std::vector<std::string> lines;
  RECT rect{};
  int tabStop = 0, extent = 0;
  // Reads the lines and the size at once, but posts the probe, the selections and the button, so
  // they are handled when the dialog's own loop fetches them. Posted messages keep their order, so
  // the selection is complete before the button or double click arrives.
  void WindowCreated(HWND w) override {
    HWND list = GetDlgItem(w, 1003);
    // A window without control 1003 is not a list dialog and is left alone.
    if (!list) return;
    lines.clear();
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      // LB_GETTEXT is given no buffer size, so brackets, class name, tab and instance name must
      // fit in 127 characters plus the null.
      char text[128];
      SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
      lines.push_back(text);
    }
    RECT r{};
    GetWindowRect(w, &r);
    size = POINT{r.right - r.left, r.bottom - r.top};
    // The main window is disabled once the loop runs: the list box looks
    // when the first posted message reaches it.
    listProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(list, GWLP_WNDPROC, LONG_PTR(&Probe)));
    PostMessage(list, WM_APP, 0, 0);
    for (int i : select) PostMessage(list, LB_SETSEL, 1, LPARAM(i));
    window = w;
    // Sends what a list box tells its parent on a double click: control id in the low word,
    // notification in the high word, list handle in lParam.
    if (doubleClick) PostMessage(w, WM_COMMAND, MAKEWPARAM(1003, LBN_DBLCLK), LPARAM(list));
    else PostMessage(w, WM_COMMAND, MAKEWPARAM(unsigned(button), BN_CLICKED), 0);
  }
  // A window procedure has no `this`, so the probe and the two fields it uses are static and
  // shared by every Driver. Each message, WM_APP included, goes on to the procedure it replaced.
  static LRESULT Probe(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP) mainEnabled = IsWindowEnabled(GetMainWindow());
    return listProc(hwnd, msg, wParam, lParam);
  }
  static inline WNDPROC listProc = nullptr;
  // Starts true, so a false seen by a test can only come from a probe that ran.
  static inline bool mainEnabled = true;
  POINT size{};
  // Reads the final position and the list settings while the controls still answer. Comparing with
  // `window` skips the destruction of other windows.
  void WindowDestroyed(HWND w) override {
    if (w != window) return;
    GetWindowRect(w, &rect);
    // Zeroed first, so a list without tab stops reads as 0.
    int stops[4] = {};
    SendDlgItemMessage(w, 1003, LB_GETTABSTOPS, 4, LPARAM(stops));
    tabStop = stops[0];
    extent = int(SendDlgItemMessage(w, 1003, LB_GETHORIZONTALEXTENT, 0, 0));
  }
  HWND window = nullptr;
};

// The fixed screen and cursor give the placement test known numbers. The presenter is a member of
// the fixture, so TearDown has to unregister it before the fixture goes away.
struct AtmosDlgTest : ::testing::Test {
  void SetUp() override {
    ip->NewScene();
    SetUIPresenter(&driver);
    SetScreenSize(1000, 800);
    SetCursorPos(500, 400);
  }
  void TearDown() override {
    SetUIPresenter(nullptr);
    SetScreenSize(1920, 1080);
    ip->NewScene();
  }
  // The scene order Torch, Mist, Campfire differs from the sorted order Mist, Campfire, Torch, so
  // a list that merely copied the scene would fail.
  void addEffects() {
    ip->AddAtmosphere(new Effect("Tarvo Ignirex", "Torch", FIRE));
    ip->AddAtmosphere(new Effect("Fog", "Mist", FOG));
    ip->AddAtmosphere(new Effect("Tarvo Ignirex", "Campfire", FIRE));
  }
  static std::vector<std::string> names(const std::vector<Atmospheric*>& v) {
    std::vector<std::string> out;
    for (Atmospheric* a : v) out.push_back(a->GetInstanceName());
    return out;
  }
  Interface* ip = GetCOREInterface();
  Driver driver;
};

TEST_F(AtmosDlgTest, FilterListsEveryEffectOrOnlyFiresSorted) {
  addEffects();
  std::vector<Atmospheric*> out;
  AtmosphereListDialog all(dialogModule(), 135, AtmosphereListDialog::ALL_EFFECTS, &out);
  EXPECT_EQ(all.run(), 1);
  EXPECT_EQ(driver.lines, (std::vector<std::string>{"[Fog]\tMist", "[Tarvo Ignirex]\tCampfire", "[Tarvo Ignirex]\tTorch"}));
  AtmosphereListDialog fires(dialogModule(), 135, FIRE, &out);
  EXPECT_EQ(fires.run(), 1);
  EXPECT_EQ(driver.lines, (std::vector<std::string>{"[Tarvo Ignirex]\tCampfire", "[Tarvo Ignirex]\tTorch"}));
  EXPECT_TRUE(out.empty()) << "nothing was selected";
  EXPECT_FALSE(driver.mainEnabled) << "the main window is disabled while the dialog runs";
  EXPECT_TRUE(IsWindowEnabled(GetMainWindow()));
  EXPECT_EQ(driver.tabStop, 100);
  EXPECT_EQ(driver.extent, 0) << "only the light's variant scrolls sideways";
}

// The lines are selected as 2, then 0, yet arrive as 0, then 2: Mist before Torch. One dialog
// object is run three times, so nothing may be left over from an earlier run.
TEST_F(AtmosDlgTest, SeveralSelectedArriveInTheListsOrderToTheCallback) {
  addEffects();
  driver.select = {2, 0};
  std::vector<std::string> got;
  // The lambda captures nothing, so that it converts to a plain function pointer; the result
  // vector travels through `context` instead.
  auto collect = [](Atmospheric* a, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(a->GetInstanceName());
  };
  AtmosphereListDialog dialog(dialogModule(), AtmosphereListDialog::ALL_EFFECTS, collect, &got);
  EXPECT_EQ(dialog.run(), 1);
  EXPECT_EQ(got, (std::vector<std::string>{"Mist", "Torch"}));
  EXPECT_EQ(driver.extent, 300);
  // Cancel after a confirmed run: 2, nothing delivered.
  driver.button = IDCANCEL;
  got.clear();
  // `driver.select` still holds {2, 0}, so lines are selected when Cancel arrives and must still
  // not be delivered.
  EXPECT_EQ(dialog.run(), 2);
  EXPECT_TRUE(got.empty());
  // A double click confirms what is selected.
  driver.doubleClick = true;
  driver.select = {1};
  EXPECT_EQ(dialog.run(), 1);
  EXPECT_EQ(got, std::vector<std::string>{"Campfire"});
}

TEST_F(AtmosDlgTest, EmptySceneConfirmsNothing) {
  std::vector<Atmospheric*> out;
  AtmosphereListDialog dialog(dialogModule(), 135, AtmosphereListDialog::ALL_EFFECTS, &out);
  EXPECT_EQ(dialog.run(), 1);
  EXPECT_TRUE(driver.lines.empty());
  EXPECT_TRUE(out.empty());
}

// With the cursor at (500, 400) the fire's variant has its right edge at 500 and its top at 400 -
// 60 = 340. At (100, 20) both results would be negative, -40 for the top, and become 0. At (1200,
// 790) the right edge would lie at 1200, so the left becomes 1000 less the width.
TEST_F(AtmosDlgTest, PlacedAtTheCursorAndPulledOntoTheScreen) {
  std::vector<Atmospheric*> out;
  auto noop = [](Atmospheric*, void*) {};
  AtmosphereListDialog fire(dialogModule(), 135, AtmosphereListDialog::ALL_EFFECTS, &out);
  AtmosphereListDialog light(dialogModule(), AtmosphereListDialog::ALL_EFFECTS, noop, nullptr);
  // Where the dialog's top-left corner goes for its size (w, h): -1 for
  // "screen minus the size".
  struct Case {
    AtmosphereListDialog* dialog;
    POINT cursor;
    int x, y;  // a position, or -1: the screen's edge less the size, -2: the cursor less the width / 60
  } cases[] = {
      {&fire, {500, 400}, -2, -2},
      {&fire, {990, 790}, -2, -1},   // bottom edge: back onto the screen
      {&fire, {1200, 790}, -1, -1},  // a cursor beyond the right edge (another monitor)
      {&fire, {100, 20}, 0, 0},     // left and top: 0 in the fire's variant
      {&light, {100, 20}, 100, 20},  // the cursor's position in the light's
      {&light, {1200, 790}, -1, -1},
  };
  for (const Case& c : cases) {
    SetCursorPos(c.cursor.x, c.cursor.y);
    EXPECT_EQ(c.dialog->run(), 1);
    // Worked out after run(), since the driver learns the size only when the dialog is created.
    // The markers -1 and -2 cannot be mistaken for real positions, as no expected position is
    // negative.
    const int wantX = c.x == -1 ? 1000 - driver.size.x : c.x == -2 ? c.cursor.x - driver.size.x : c.x;
    const int wantY = c.y == -1 ? 800 - driver.size.y : c.y == -2 ? c.cursor.y - 60 : c.y;
    // The width must exceed 100, or the case with the cursor at x = 100 would not reach past the
    // left edge.
    EXPECT_GT(driver.size.x, 250);
    EXPECT_EQ(driver.rect.left, wantX) << c.cursor.x << "," << c.cursor.y;
    EXPECT_EQ(driver.rect.top, wantY) << c.cursor.x << "," << c.cursor.y;
    EXPECT_EQ(driver.rect.right - driver.rect.left, driver.size.x) << "the size stays";
  }
}

TEST_F(AtmosDlgTest, MissingTemplateAssertsAndDeliversNothing) {
  addEffects();
  SetAssertionsQuiet(true);
  // The count is compared as a difference, so assertions raised by earlier tests do not matter.
  const int before = AssertionCount();
  std::vector<Atmospheric*> out;
  AtmosphereListDialog dialog(dialogModule(), 999, AtmosphereListDialog::ALL_EFFECTS, &out);
  EXPECT_EQ(dialog.run(), -1);
  EXPECT_EQ(AssertionCount(), before + 1);
  EXPECT_NE(LastAssertion().find("AtmosDlg"), std::string::npos);
  EXPECT_TRUE(IsWindowEnabled(GetMainWindow()));
  EXPECT_TRUE(out.empty());
  // The quiet setting outlives the fixture, so it is put back here for the tests that follow.
  SetAssertionsQuiet(false);
}

}  // namespace
