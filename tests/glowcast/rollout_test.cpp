// The fire light's list rollouts: what their list boxes show, and their
// buttons (Add, Del, the name swap, include/exclude) and double click, driven
// as a user clicks them.
#include "LightFixture.h"

#include "host/dialog.h"
#include "host/exclusion_dialog.h"
#include "host/primitives.h"
#include "host/ui_presenter.h"

namespace {

// Answers the dialogs the rollouts open: the atmosphere list (every line,
// OK) and the include/exclude dialog ("Wall" into an include list, OK).
class Answers : public UIPresenter {
 public:
  // Tells the dialogs apart by a control that each one has; other windows get no answer. The
  // messages are posted, so they are handled in the order written once the dialog runs its loop,
  // and OK has to come last because it closes the dialog.
  void WindowCreated(HWND w) override {
    if (HWND list = GetDlgItem(w, IDC_GC_ATMOS_LIST)) {
      PostMessage(list, LB_SETSEL, 1, -1);
      PostMessage(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else if (HWND scene = GetDlgItem(w, EXCL_SCENE_LIST)) {
      PostMessage(scene, LB_SETSEL, 1, 0);  // "Wall", the only node a light lights
      PostMessage(w, WM_COMMAND, MAKEWPARAM(EXCL_ADD, BN_CLICKED), 0);
      PostMessage(w, WM_COMMAND, MAKEWPARAM(EXCL_INCLUDE, BN_CLICKED), 0);
      PostMessage(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  }
};

struct RolloutTest : LightFixture {
  void SetUp() override {
    LightFixture::SetUp();
    SetUIPresenter(&answers);
  }
  void TearDown() override {
    // Closes the rollouts while the light and the presenter still exist. A test may already have
    // ended editing itself, as the first one does, so a second EndEditParams has to be harmless.
    light->EndEditParams();
    SetUIPresenter(nullptr);
    LightFixture::TearDown();
  }
  // Gives null while no rollout is open, which is how a test sees that EndEditParams has taken
  // them away.
  HWND rollout(bool shadowList) {
    LightListRollout* r = light->listRollout(shadowList);
    return r ? r->window() : nullptr;
  }
  std::vector<std::string> shown(bool shadowList) {
    std::vector<std::string> out;
    HWND list = GetDlgItem(rollout(shadowList), IDC_GC_LIST);
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      // LB_GETTEXT is not told the buffer's size, so a line has to fit in 127 characters and the
      // terminator.
      char text[128] = "";
      SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
      out.push_back(text);
    }
    return out;
  }
  Atmospheric* itemEffect(bool shadowList, int row) {
    // Each line carries its effect's pointer as item data, so a line can be matched to its effect
    // even when two lines read the same.
    return reinterpret_cast<Atmospheric*>(SendDlgItemMessage(rollout(shadowList), IDC_GC_LIST, LB_GETITEMDATA, WPARAM(row), 0));
  }
  // BM_CLICK is sent, not posted: by the time this returns, the button's handler has run,
  // including any dialog it opened and that `answers` closed.
  void click(bool shadowList, int id) { SendMessage(GetDlgItem(rollout(shadowList), id), BM_CLICK, 0, 0); }
  Answers answers;
};

TEST_F(RolloutTest, ListsShowTheLightsEffectsWithTheirItemsTabsAndExtent) {
  // The fire appears in the light list below with no further call, so addFire has already put it
  // there. It is also first in the scene, which makes the fog number 1.
  StandInFire* fire = addFire();
  fire->SetInstanceName("Campfire");
  struct Fog : Atmospheric {
    std::string GetName() override { return "Fog"; }
  };
  auto* fog = new Fog;
  fog->SetInstanceName("Mist");
  ip->AddAtmosphere(fog);
  light->addShadowAtmosphere(fog);
  light->addShadowAtmosphere(fire);
  light->BeginEditParams(GetMainWindow());
  ASSERT_NE(rollout(false), nullptr);
  ASSERT_NE(rollout(true), nullptr);
  EXPECT_EQ(shown(false), std::vector<std::string>{"[Tarvo Ignirex]-Campfire"});
  EXPECT_EQ(shown(true), (std::vector<std::string>{"[Fog]-Mist", "[Tarvo Ignirex]-Campfire"})) << "in list order";
  EXPECT_EQ(itemEffect(false, 0), fire);
  EXPECT_EQ(itemEffect(true, 0), fog);
  int stops[8] = {};
  // There is room for 8 stops but 7 are set, and the message returns the number set.
  EXPECT_EQ(SendDlgItemMessage(rollout(true), IDC_GC_LIST, LB_GETTABSTOPS, 8, LPARAM(stops)), 7);
  EXPECT_EQ(stops[0], 60);
  EXPECT_EQ(stops[6], 90);
  EXPECT_EQ(SendDlgItemMessage(rollout(false), IDC_GC_LIST, LB_GETHORIZONTALEXTENT, 0, 0), 300);
  EXPECT_EQ(GetIgnirexLightDesc()->Rollouts().size(), 3u) << "and the three automatic rollouts of the blocks";
  // The swap box shows the names the other way round, in that list only.
  click(true, 1026);
  EXPECT_EQ(shown(true)[0], "[Mist]-Fog");
  EXPECT_EQ(shown(false)[0], "[Tarvo Ignirex]-Campfire");
  // An effect that leaves the scene leaves the lines.
  ip->DeleteAtmosphere(1);
  // Scene index 1 was the fog. The line that is left still has its names swapped, so the refresh
  // keeps the state of the box.
  EXPECT_EQ(shown(true), std::vector<std::string>{"[Campfire]-Tarvo Ignirex"});
  light->EndEditParams();
  EXPECT_EQ(rollout(false), nullptr);
}

TEST_F(RolloutTest, AddDelAndDoubleClick) {
  auto* torch = new StandInFire;
  torch->SetInstanceName("Torch");
  ip->AddAtmosphere(torch);
  auto* campfire = new StandInFire;
  campfire->SetInstanceName("Campfire");
  ip->AddAtmosphere(campfire);
  light->BeginEditParams(GetMainWindow());
  click(false, IDC_GC_ADD);
  // The torch entered the scene first, so scene order would have put it on top.
  EXPECT_EQ(shown(false), (std::vector<std::string>{"[Tarvo Ignirex]-Campfire", "[Tarvo Ignirex]-Torch"}))
      << "the dialog's sorted order";
  // A double click hands the effect of the line to the environment panel.
  HWND list = GetDlgItem(rollout(false), IDC_GC_LIST);
  SendMessage(list, LB_SETSEL, 1, 1);
  SendMessage(rollout(false), WM_COMMAND, MAKEWPARAM(IDC_GC_LIST, LBN_DBLCLK), LPARAM(list));
  EXPECT_EQ(ip->EditedAtmosphere(), torch);
  SendMessage(list, LB_SETSEL, 1, 0);
  click(false, IDC_GC_DEL);
  EXPECT_TRUE(shown(false).empty()) << "both selected lines";
  EXPECT_TRUE(light->Effects("Light atmospherics").empty());
  EXPECT_EQ(ip->NumAtmospheric(), 2) << "the effects stay in the scene";
}

TEST_F(RolloutTest, ExcludeButtonOpensTheIncludeExcludeDialogAndShowsTheListsKind) {
  ip->CreateObjectNode(new BoxObject, "Wall");
  light->BeginEditParams(GetMainWindow());
  char text[32] = "";
  GetDlgItemText(rollout(false), IDC_GC_EXCLUDE, text, sizeof text);
  EXPECT_STREQ(text, "Exclude...");
  click(false, IDC_GC_EXCLUDE);
  EXPECT_TRUE(light->GetExclusionList().IsInclude());
  EXPECT_EQ(light->GetExclusionList().Names(), std::vector<std::string>{"Wall"});
  // The caption is read again because it follows the kind of list: the dialog has just turned the
  // exclude list into an include list.
  GetDlgItemText(rollout(false), IDC_GC_EXCLUDE, text, sizeof text);
  EXPECT_STREQ(text, "Include...");
}

}  // namespace
