// The fire light object: its parameters, its light queries, its two lists of
// effects and how it answers changes and the post-load step.
#include "LightFixture.h"

#include "host/creation.h"
#include "host/dialog.h"
#include "host/ui_presenter.h"
#include "host/shadow.h"
#include "host/viewport.h"
#include "host/stream.h"

namespace {

TEST_F(LightFixture, DefaultsAndTheEffectiveMultiplier) {
  light->refreshParams(0);
  const LightParamCache& p = light->params();
  // Follows multiplier * nthFlame * nthPoint / 500: with 2 flames and 4 points, a multiplier of 1
  // gives 1 * 2 * 4 / 500 = 0.016.
  EXPECT_FLOAT_EQ(p.effectiveMultiplier, 0.016f);
  EXPECT_EQ(p.emitType, EMIT_CACHED);
  EXPECT_EQ(p.nthFlame, 2);
  EXPECT_EQ(p.nthPoint, 4);
  EXPECT_EQ(p.segs, 3);
  EXPECT_EQ(p.rows, 2);
  EXPECT_EQ(p.viewColor, Color(1.0f, 0.7f, 0.0f));
  EXPECT_FALSE(p.castShadows);
  general()->SetValueByID(PG_MULTIPLIER, 0, 2.0f);
  general()->SetValueByID(PG_NTH_FLAME, 0, 5);
  // The checks on params() read what the last refreshParams left there, so the two new block
  // values need another refresh before they are compared.
  light->refreshParams(0);
  // 2 * 5 * 4 / 500 = 0.08; the 4 is nthPoint, which keeps its default here.
  EXPECT_FLOAT_EQ(light->params().effectiveMultiplier, 2.0f * 5 * 4 / 500);
  ASSERT_NE(light->GetShadowType(), nullptr);
  EXPECT_TRUE(light->GetShadowType()->CanDoOmni()) << "a new light casts ray-traced shadows";
}

TEST_F(LightFixture, LightStateFollowsOnAndViewColour) {
  LightState ls;
  Interval valid;
  ASSERT_EQ(light->EvalLightState(0, valid, &ls), 1);
  EXPECT_EQ(ls.color, Color(1.0f, 0.7f, 0.0f));
  EXPECT_EQ(ls.hotsize, -1);
  EXPECT_EQ(ls.shape, 1);
  EXPECT_TRUE(ls.affectDiffuse);
  EXPECT_FALSE(ls.affectSpecular);
  // Switching the light off must blank the colour and clear `on`, yet EvalLightState still returns
  // 1. The shadow flag is independent of that switch, so it has to come through as set. Reusing
  // `ls` also shows that the earlier orange is overwritten.
  light->SetUseLight(false);
  light->SetShadow(true);
  ASSERT_EQ(light->EvalLightState(0, valid, &ls), 1);
  EXPECT_EQ(ls.color, Color());
  EXPECT_FALSE(ls.on);
  EXPECT_TRUE(ls.shadow);
  light->SetIntensity(0, 3.5f);
  EXPECT_FLOAT_EQ(light->GetIntensity(0, valid), 3.5f);
}

TEST_F(LightFixture, ListsTakeTheSameFireTwiceAndShowTheirLines) {
  auto* fire = new StandInFire;
  fire->SetInstanceName("Campfire");
  ip->AddAtmosphere(fire);
  EXPECT_TRUE(light->addLightAtmosphere(fire));
  EXPECT_TRUE(light->addLightAtmosphere(fire));
  EXPECT_EQ(light->lightAtmospheres().size(), 2u);
  EXPECT_EQ(light->GetReference(20), fire);
  // The second entry of the same fire sits five references past the first, at 20 and 25. Once row
  // 0 is removed, the shadow entry added below turns up at 21, right beside the freed 20.
  EXPECT_EQ(light->GetReference(25), fire);
  EXPECT_EQ(light->lightListLines(), (std::vector<std::string>{"[Tarvo Ignirex]-Campfire", "[Tarvo Ignirex]-Campfire"}));
  // The count is taken just before the change and compared with "greater than", so the test does
  // not fix how many refreshes one click of the swap box may cause.
  const int refreshes = light->listRefreshCount();
  general()->SetValueByID(PG_SWAP_NAMES, 0, 1);
  EXPECT_GT(light->listRefreshCount(), refreshes) << "the swap box refreshes the list";
  light->refreshParams(0);
  EXPECT_EQ(light->lightListLines()[0], "[Campfire]-Tarvo Ignirex");
  // Removal goes by row, not by effect: with the same fire listed twice, taking out row 0 must
  // leave the other entry alone.
  light->removeLightAtmosphere(0);
  EXPECT_EQ(light->Effects("Light atmospherics").size(), 1u);
  // A freed slot is the next one used.
  EXPECT_TRUE(light->addShadowAtmosphere(fire));
  EXPECT_EQ(light->GetReference(21), fire);
}

TEST_F(LightFixture, EffectLeavingTheSceneLeavesBothLists) {
  auto* fire = new StandInFire;
  ip->AddAtmosphere(fire);
  auto* fog = new StandInFire;
  ip->AddAtmosphere(fog);
  light->addLightAtmosphere(fire);
  light->addShadowAtmosphere(fire);
  light->addShadowAtmosphere(fog);
  // The index is the order of adding, so 0 is the fire and the fog stays. The `fire` pointer must
  // not be followed after this call.
  ip->DeleteAtmosphere(0);  // the scene lets go: the fire leaves the light's lists and goes
  EXPECT_TRUE(light->Effects("Light atmospherics").empty());
  EXPECT_EQ(light->Effects("Shadow atmospherics"), std::vector<Atmospheric*>{fog});
  // An effect still in the scene stays.
  fog->NotifyDependents(FOREVER, 0, REFMSG_REF_DELETED);
  // The fog sent the deleted message without being taken out of the scene, so the message alone
  // must not empty the list. The light has to go by whether the scene still holds the effect.
  EXPECT_EQ(light->Effects("Shadow atmospherics").size(), 1u);
}

TEST_F(LightFixture, ParameterChangesMarkTheColoursStale) {
  // Any value other than SUBLIGHTS_NEVER_COLOURED would do here. It is set again before the second
  // change, since otherwise that check would pass on the mark left by the first one.
  light->colourTime = 0;
  general()->SetValueByID(PG_BLUR, 0, 2.0f);
  EXPECT_EQ(light->colourTime, SUBLIGHTS_NEVER_COLOURED);
  light->colourTime = 0;
  sublight()->SetValueByID(PS_ROWS, 0, 4);
  EXPECT_EQ(light->colourTime, SUBLIGHTS_NEVER_COLOURED);
}

TEST_F(LightFixture, PostLoadMovesTheTablesIntoTheLists) {
  auto* fire = new StandInFire;
  auto* fog = new StandInFire;
  ip->AddAtmosphere(fire);
  ip->AddAtmosphere(fog);
  general()->Append(PG_LIGHT_ATMOS, fire);
  // The null entry comes before the fog, so the move has to step over it and carry on instead of
  // stopping at the first gap.
  shadow()->Append(PH_ATMOS, nullptr);
  shadow()->Append(PH_ATMOS, fog);
  light->addShadowAtmosphere(fire);  // appending keeps what the list had
  const std::vector<uint8_t> nothing;
  // The stream holds no data, so what ends up in the lists comes from the tables filled above.
  // Load itself is followed by RunPostLoadCallbacks, and the results are checked after that step.
  ILoad load(nothing);
  ASSERT_EQ(light->Load(&load), IO_OK);
  load.RunPostLoadCallbacks();
  EXPECT_EQ(light->Effects("Light atmospherics"), std::vector<Atmospheric*>{fire});
  // The fire was put in the list directly and stays first; the fog from the table is appended
  // behind it.
  EXPECT_EQ(light->Effects("Shadow atmospherics"), (std::vector<Atmospheric*>{fire, fog}));
  EXPECT_EQ(general()->Count(PG_LIGHT_ATMOS), 0);
  EXPECT_EQ(shadow()->Count(PH_ATMOS), 1) << "an empty entry is no effect to move";
}

TEST_F(LightFixture, SceneListsAcceptOnlyFiresForLight) {
  // Derives straight from Atmospheric and not from StandInFire, so the light list has to refuse it
  // while the shadow list takes it.
  struct Fog : Atmospheric {};
  auto* fog = new Fog;
  ip->AddAtmosphere(fog);
  std::string reason;
  EXPECT_FALSE(light->AddEffect("Light atmospherics", fog, reason));
  EXPECT_EQ(reason, "only fires give the light its flames");
  EXPECT_TRUE(light->AddEffect("Shadow atmospherics", fog, reason));
  light->refreshParams(0);
  EXPECT_TRUE(light->params().shadowAtmosOn) << "adding to the shadow list switches it on";
  // An unknown list name is answered with false, even for an effect that another list has just
  // accepted.
  EXPECT_FALSE(light->AddEffect("Other list", fog, reason));
}

// Selects every line of the atmosphere list dialog and presses OK.
class ChooseAll : public UIPresenter {
 public:
  // A window without the atmosphere list is left alone. The count is sent and so is known at once,
  // while the selection and OK are posted: they wait in the queue and are handled in that order,
  // the selection before the dialog closes. Index -1 with LB_SETSEL means every line.
  void WindowCreated(HWND w) override {
    HWND list = GetDlgItem(w, IDC_GC_ATMOS_LIST);
    if (!list) return;
    shown = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    PostMessage(list, LB_SETSEL, 1, -1);
    PostMessage(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  // Stays -1 if no such dialog opened, which tells that case apart from a dialog with an empty
  // list.
  int shown = -1;
};

TEST_F(LightFixture, AddButtonsOfferFiresToTheLightListAndEverythingToTheShadowList) {
  struct Fog : Atmospheric {};
  auto* fire = new StandInFire;
  ip->AddAtmosphere(fire);
  ip->AddAtmosphere(new Fog);
  ChooseAll chooser;
  SetUIPresenter(&chooser);
  EXPECT_EQ(light->addFromDialog(false), 1);
  EXPECT_EQ(chooser.shown, 1);
  EXPECT_EQ(light->Effects("Light atmospherics"), std::vector<Atmospheric*>{fire});
  // Two effects are added here and the result is still 1, so the return value is not the number of
  // effects added.
  EXPECT_EQ(light->addFromDialog(true), 1);
  SetUIPresenter(nullptr);
  EXPECT_EQ(chooser.shown, 2);
  EXPECT_EQ(light->Effects("Shadow atmospherics").size(), 2u);
  light->refreshParams(0);
  EXPECT_TRUE(light->params().shadowAtmosOn) << "OK in the shadow list's dialog";
  // The dialog delivered in its sorted order: the nameless fog first.
  light->deleteListRows(true, {0});
  // Row 0 was the fog, so the fire being left is what proves the sorted order; the scene itself
  // has the fire first.
  EXPECT_EQ(light->Effects("Shadow atmospherics"), std::vector<Atmospheric*>{fire});
}

TEST_F(LightFixture, IconAndBoxes) {
  const auto segments = IgnirexLight::IconSegments();
  ASSERT_EQ(segments.size(), 36u);
  for (const auto& [from, to] : segments) {
    EXPECT_EQ(from, Point3());
    EXPECT_NEAR(to.Length(), 5.0f, 1e-5f);
  }
  EXPECT_NEAR(segments[0].second.z, -5.0f, 1e-5f);  // elevation -90 degrees first
  node->GetTMController()->SetPosition(0, {10, 0, 0});
  Box3 world;
  light->GetWorldBoundBox(0, node, nullptr, world);
  // The icon reaches 5 units from the node, which stands at x = 10: x runs from 5 to 15, y and z
  // from -5 to 5.
  EXPECT_EQ(world.pmin, Point3(5, -5, -5));
  EXPECT_EQ(world.pmax, Point3(15, 5, 5));
  EXPECT_EQ(light->NodeNameBase(), "IgnirexLight_");
}

// A view looking down at the XY plane from above, one pixel per unit.
RenderGlobalContext TopView() {
  RenderGlobalContext v;
  v.devWidth = v.devHeight = 200;
  v.projType = PROJ_PARALLEL;
  v.xscale = 1;
  // Pixel rows count downwards while world y points up, hence the minus. With the centre at pixel
  // 100, world point (3, 0) falls on (103, 100) and (0, 3) on (100, 97).
  v.yscale = -1;
  v.xc = v.yc = 100;
  v.worldToCam = TransMatrix({0, 0, -100});
  v.camToWorld = Inverse(v.worldToCam);
  return v;
}

TEST_F(LightFixture, ViewportIconIsDrawnAndPickedByItsSegments) {
  ViewExp view(TopView());
  ASSERT_EQ(light->Display(0, node, &view, 0), 0);
  int segments = 0, circles = 0;
  for (const GWPrimitive& p : view.getGW()->primitives()) {
    segments += p.kind == GWPrimitive::POLYLINE ? 1 : 0;
    circles += p.kind == GWPrimitive::MARKER && p.marker == MARKER_CIRCLE ? 1 : 0;
    EXPECT_EQ(p.color, GetUIColor(35));
  }
  EXPECT_EQ(segments, 36);
  EXPECT_EQ(circles, 1);
  // The first pixel is 3 units from the centre, within the icon's reach of 5; the second is 30
  // units off on both axes, well outside it.
  IPoint2 onIcon{103, 100}, away{130, 130};
  EXPECT_EQ(light->HitTest(0, node, 0, 0, 0, &onIcon, &view), 1);
  ASSERT_NE(view.ClosestHit(), nullptr);
  EXPECT_EQ(view.ClosestHit()->node, node);
  // Empties the log so that the hit from the first pick is not still there during the second.
  view.ClearHitLog();
  EXPECT_EQ(light->HitTest(0, node, 0, 0, 0, &away, &view), 0);
}

TEST_F(LightFixture, ClickPlacesDragMovesReleaseEnds) {
  ViewExp view(TopView());
  INode* made = CreateWithMouse(new IgnirexLight, view,
                                {{MOUSE_POINT, 0, {120, 100}}, {MOUSE_MOVE, 1, {130, 90}}, {MOUSE_POINT, 1, {130, 90}}});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetName().rfind("IgnirexLight_", 0), 0u) << made->GetName();
  EXPECT_EQ(made->GetObjectTM(0).GetTrans(), view.SnapPoint({130, 90})) << "where the drag ended";
  // Guards the check above: if both pixels snapped to the same point, it would pass even though
  // the drag had moved nothing.
  EXPECT_NE(view.SnapPoint({130, 90}), view.SnapPoint({120, 100}));
  // Aborting after the first click must yield no node, although that click had already placed the
  // light.
  EXPECT_EQ(CreateWithMouse(new IgnirexLight, view, {{MOUSE_POINT, 0, {120, 100}}, {MOUSE_ABORT, 1, {120, 100}}}),
            nullptr);
}

}  // namespace
