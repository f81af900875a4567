// The include/exclude dialog of a light, driven step by step through a
// presenter as a user would: select names, move them, pick the list's kind,
// confirm or cancel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/camera.h"
#include "host/core.h"
#include "host/dialog.h"
#include "host/exclusion_dialog.h"
#include "host/light.h"
#include "host/primitives.h"
#include "host/ui_presenter.h"

namespace {

using Step = std::function<void(HWND)>;

// Runs `steps` in order inside the dialog's own message loop.
class Driver : public UIPresenter {
 public:
  void WindowCreated(HWND w) override {
    // Windows without the scene list are passed over, so only a window that holds it is hooked and
    // given the steps.
    if (!GetDlgItem(w, EXCL_SCENE_LIST)) return;
    original = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, LONG_PTR(&Probe)));
    // Posting instead of calling lets the dialog finish its setup and run each step from its own
    // loop. The index travels in WPARAM, and posted messages keep their order.
    for (size_t i = 0; i < steps.size(); ++i) PostMessage(w, WM_APP, WPARAM(i), 0);
  }
  // A window procedure has no object pointer, so this is static and reaches the steps and the
  // replaced procedure through static members. The index is not range-checked: steps must stay
  // unchanged while a dialog is up.
  static LRESULT Probe(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP) {
      steps[wParam](hwnd);
      return 0;
    }
    return original(hwnd, msg, wParam, lParam);
  }
  static inline std::vector<Step> steps;
  static inline WNDPROC original = nullptr;
};

std::vector<std::string> lines(HWND dialog, int id) {
  std::vector<std::string> out;
  for (LRESULT i = 0, n = SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0); i < n; ++i) {
    // LB_GETTEXT takes no buffer size, so names in these lists must stay under 64 characters.
    char text[64] = "";
    SendDlgItemMessage(dialog, id, LB_GETTEXT, WPARAM(i), LPARAM(text));
    out.push_back(text);
  }
  return out;
}
Step select(int id, const std::string& name) {
  return [=](HWND d) {
    // Starting at -1 searches the whole list. A name that is not found gives LB_ERR, which is
    // negative, and the assertion then leaves this step only; the later steps still run.
    const LRESULT at = SendDlgItemMessage(d, id, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str()));
    ASSERT_GE(at, 0) << name;
    // LB_SETSEL adds to the selection, so two select steps in a row leave both lines selected.
    SendDlgItemMessage(d, id, LB_SETSEL, 1, at);
  };
}
Step press(int id) {
  return [=](HWND d) { SendMessage(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
}
// The vectors are captured by reference and filled when the step runs, so they must outlive the
// dialog call.
Step look(std::vector<std::string>& scene, std::vector<std::string>& listed) {
  return [&](HWND d) {
    scene = lines(d, EXCL_SCENE_LIST);
    listed = lines(d, EXCL_LIST);
  };
}

struct ExclusionDialogTest : ::testing::Test {
  void SetUp() override {
    ip->NewScene();
    for (const char* name : {"Wall", "Floor", "Box"}) ip->CreateObjectNode(new BoxObject, name);
    ip->CreateObjectNode(new OmniLight, "Lamp");
    ip->CreateObjectNode(new PerspectiveCamera, "Cam");
    ip->CreateObjectNode(nullptr, "Empty");
    SetUIPresenter(&driver);
  }
  void TearDown() override {
    // The presenter is withdrawn before the fixture, and with it the driver, is destroyed.
    SetUIPresenter(nullptr);
    Driver::steps.clear();
    ip->NewScene();
  }
  Interface* ip = GetCOREInterface();
  Driver driver;
};

TEST_F(ExclusionDialogTest, MovesNodesIntoTheListAndPicksItsKind) {
  ExclList list;
  list.Add("Gone");  // a name no node has: it stays
  std::vector<std::string> scene, listed, after, afterListed;
  Driver::steps = {look(scene, listed),  select(EXCL_SCENE_LIST, "Wall"), select(EXCL_SCENE_LIST, "Box"),
                   press(EXCL_ADD),      press(EXCL_INCLUDE),             look(after, afterListed),
                   press(IDOK)};
  EXPECT_TRUE(ExclusionListDialog(GetMainWindow(), list));
  EXPECT_EQ(scene, (std::vector<std::string>{"Box", "Floor", "Wall"})) << "no light, camera or empty node";
  EXPECT_EQ(listed, std::vector<std::string>{"Gone"});
  EXPECT_EQ(after, std::vector<std::string>{"Floor"});
  EXPECT_EQ(afterListed, (std::vector<std::string>{"Box", "Gone", "Wall"}));
  EXPECT_TRUE(list.IsInclude());
  // "Gone" was there first. Wall was selected before Box, yet Box comes first, because the order
  // is that of the scene list and not that of the selecting.
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"Gone", "Box", "Wall"})) << "appended in the shown order";
  EXPECT_TRUE(IsWindowEnabled(GetMainWindow()));
}

TEST_F(ExclusionDialogTest, TakesNodesOutClearsAndCancelKeepsTheList) {
  ExclList list;
  list.Add("Wall");
  list.Add("Floor");
  std::vector<std::string> scene, listed;
  Driver::steps = {select(EXCL_LIST, "Wall"), press(EXCL_REMOVE), look(scene, listed), press(IDOK)};
  EXPECT_TRUE(ExclusionListDialog(GetMainWindow(), list));
  EXPECT_EQ(listed, std::vector<std::string>{"Floor"});
  EXPECT_EQ(scene, (std::vector<std::string>{"Box", "Wall"}));
  EXPECT_EQ(list.Names(), std::vector<std::string>{"Floor"});
  EXPECT_FALSE(list.IsInclude());

  // Both the clearing and the change of kind happen in the dialog before Cancel, so the checks
  // below show that neither reaches the caller's list.
  Driver::steps = {press(EXCL_CLEAR), press(EXCL_INCLUDE), press(IDCANCEL)};
  EXPECT_FALSE(ExclusionListDialog(GetMainWindow(), list));
  EXPECT_EQ(list.Names(), std::vector<std::string>{"Floor"}) << "Cancel changes nothing";
  EXPECT_FALSE(list.IsInclude());

  Driver::steps = {press(EXCL_CLEAR), press(IDOK)};
  EXPECT_TRUE(ExclusionListDialog(GetMainWindow(), list));
  EXPECT_TRUE(list.Names().empty());
}

}  // namespace
