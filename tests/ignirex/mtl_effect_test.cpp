// The material-ID effect as the host sees it: its class and block, its fire
// list as references, the fire's update finding it, Apply on a shaded fire,
// the effect saved and loaded with a scene, and its rollout driven by clicks.
#include <gtest/gtest.h>

#include "FireFixture.h"
#include "TestGenerator.h"
#include "effects/MtlEffect.h"
#include "effects/MtlEffectControls.h"
#include "effects/MtlEffectDlg.h"
#include "frame/ClassIds.h"
#include "frame/Resources.h"
#include "host/bitmap.h"
#include "host/color_manager.h"
#include "host/custctrl.h"
#include "host/diag.h"
#include "host/dialog.h"
#include "host/effect_lists.h"
#include "host/parammap2.h"
#include "host/render.h"
#include "host/scene_file.h"
#include "host/ui_presenter.h"

namespace {

// A geometry object that adds only a class id, which is all shadedFire needs for the node its
// TestGenerator is built on.
class Lump : public GeomObject {
 public:
  Class_ID ClassID() override { return Class_ID(0x7E57, 2); }
};

// Puts an effect and a shaded fire into the fixture's scene. The calls depend on order: a fire has
// to be listed with appendFire before shade runs, because the fire's Update inside shade decides
// whether depths are recorded, and shade has to run before Apply because it fills rc.
struct MtlEffectTest : FireFixture {
  // The cast relies on class 8 being the material-ID effect; the first test below checks that by
  // name. The effect joins the scene, so a fire's update can find it and ip->DeleteEffect(0) can
  // remove it.
  IgnirexMaterialIDEffect* addEffect() {
    auto* e = static_cast<IgnirexMaterialIDEffect*>(IgnirexClassDesc(8)->Create(false));
    ip->AddEffect(e);
    return e;
  }
  // A fire of ten flames on the x axis and a camera ray through them at
  // pixel (32, 24) of a 64 × 48 image (as in the shading tests).
  Fire* shadedFire() {
    Fire* fire = addFire();
    fire->SetPBValue(PB_SHOW_PROGRESS_WINDOW, 0, 0);
    // Zero spawn and kill rates leave the flame count to PB_NUMBER_OF_FLAMES.
    fire->SetPBValue(PB_SPAWN_RATE, 0, 0.0f);
    fire->SetPBValue(PB_KILL_RATE, 0, 0.0f);
    fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 10);
    fire->adoptGenerator(new TestGenerator(ip->CreateObjectNode(new Lump), fire));
    return fire;
  }
  // Shades one ray in the order update, camera, RenderBegin, Shade. The assertion at the end
  // returns from this helper only, so a calling test runs on after a failure here.
  void shade(Fire* fire) {
    Interval valid = FOREVER;
    fire->Update(0, valid);
    // The first three points are the camera's axes in world space, the last its position. Its -z
    // axis is world +y, so the camera-space point (0, 0, -60) used below is (4.5, -30 + 60, 3) =
    // (4.5, 30, 3) in the world.
    Matrix3 camToWorld(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), Point3(4.5f, -30, 3));
    rc.camToWorld = camToWorld;
    rc.worldToCam = Inverse(camToWorld);
    rc.devWidth = 64, rc.devHeight = 48;
    // A point on the view axis lands on (xc, yc) at every depth, so the ray below belongs to pixel
    // (32, 24), the one sc.screen names.
    rc.xc = 32, rc.yc = 24, rc.xscale = -40, rc.yscale = 40;
    ShadeContext sc;
    sc.globContext = &rc;
    sc.screen = {32, 24};
    fire->RenderBegin(0, 0);
    // Black and fully transparent to start with, so a red value above zero can only come from the
    // fire.
    Color color(0, 0, 0), trans(1, 1, 1);
    fire->Shade(sc, Point3(0, 0, 0), Point3(0, 0, -60), color, trans, false);
    ASSERT_GT(color.r, 0.0f);
  }
  // Kept as a member because Apply later needs the same camera and image size the fire was shaded
  // with.
  RenderGlobalContext rc;
};

TEST_F(MtlEffectTest, BlockIsDeclaredInTheTablesOrderWithItsDefaults) {
  ClassDesc* desc = IgnirexClassDesc(8);
  ASSERT_NE(desc, nullptr);
  EXPECT_STREQ(desc->InternalName(), "IgnirexMaterialIDEffect");
  EXPECT_EQ(desc->SuperClassID(), RENDER_EFFECT_CLASS_ID);
  ASSERT_EQ(desc->NumParamBlockDescs(), 1);
  ParamBlockDesc2* pbd = desc->GetParamBlockDesc(0);
  EXPECT_STREQ(pbd->InternalName(), "Ignirex effect");
  // Position and id part ways after 15: id 23 stands at position 16 and id 16 at position 37. Code
  // that wants a parameter's definition therefore has to go through IndexOf and can't use the id
  // as a position.
  std::vector<int> order;
  for (int i = 0; i < pbd->Count(); ++i) order.push_back(pbd->Def(i).id);
  std::vector<int> expected;
  for (int id = 0; id <= 15; ++id) expected.push_back(id);
  for (int id = 23; id <= 43; ++id) expected.push_back(id);
  for (int id = 16; id <= 22; ++id) expected.push_back(id);
  expected.push_back(44);
  EXPECT_EQ(order, expected);
  // A row's parameter has the id of its group's first parameter plus the row number, so the row
  // constants and the ids must stay in the same order.
  EXPECT_STREQ(pbd->Def(pbd->IndexOf(ParamID(MP_USE_FIRST + int(MTL_ROW_NONCLAMPED)))).internalName, "UseNonClamp");
  EXPECT_EQ(pbd->LocalName(pbd->IndexOf(ParamID(MP_Z_DENSITY))), "Z-Buffer density threshold");

  IgnirexMaterialIDEffect* e = addEffect();
  ASSERT_NE(e->paramBlock(), nullptr);
  EXPECT_EQ(e->GetReference(MTL_REF_BLOCK), e->paramBlock());
  EXPECT_EQ(e->SubAnim(0), e->paramBlock());
  EXPECT_EQ(e->SubAnimName(0), "Ignirex Effect");
  EXPECT_EQ(e->SubAnimName(1), "");
  // settings() is a copy taken from the block by Update, so it is read only after one.
  Interval valid = FOREVER;
  e->Update(0, valid);
  const MtlEffectSettings& s = e->settings();
  for (const MtlRowSettings& row : s.rows) {
    EXPECT_FLOAT_EQ(row.brightness, 0.3f);
    EXPECT_FLOAT_EQ(row.density, 0.0f);
    EXPECT_FALSE(row.use || row.either || row.allRays || row.clear);
  }
  EXPECT_EQ(s.materialId, 1);
  EXPECT_EQ(s.objectId, 1);
  // With every row's use switch off, the effect asks the renderer for no channels.
  EXPECT_EQ(e->GBufferChannelsRequired(0), 0u);
  e->paramBlock()->SetValueByID(ParamID(MP_USE_FIRST + int(MTL_ROW_Z)), 0, 1);
  e->paramBlock()->SetValueByID(ParamID(MP_USE_FIRST + int(MTL_ROW_COVERAGE)), 0, 1);
  // There was no Update since the switches were set, so the channels have to be worked out from
  // the block and not from settings().
  EXPECT_EQ(e->GBufferChannelsRequired(0), GB_CHAN_Z | GB_CHAN_COVERAGE);
}

TEST_F(MtlEffectTest, FiresAreReferencesFromTen) {
  IgnirexMaterialIDEffect* e = addEffect();
  Fire* a = addFire();
  Fire* b = addFire();
  // The reference count is already 100 with no fire listed. Entry i of the fire list is reference
  // 10 + i, as the checks on 10 and 11 show.
  EXPECT_EQ(e->NumRefs(), 100);
  e->appendFire(a);
  e->SetReference(5, b);  // 1 to 9 hold nothing
  EXPECT_EQ(e->GetReference(5), nullptr);
  e->appendFire(b);
  EXPECT_EQ(e->GetReference(10), a);
  EXPECT_EQ(e->GetReference(11), b);
  EXPECT_TRUE(e->listsFire(a));
  e->removeFire(a);
  // The count includes emptied entries and b keeps its index 1, so a loop up to fireCount() has to
  // expect null.
  EXPECT_EQ(e->fireCount(), 2);
  EXPECT_EQ(e->fire(0), nullptr) << "a removed entry stays, empty";
  EXPECT_FALSE(e->listsFire(a));
  // A fire that leaves the environment stays listed (Apply skips it); a
  // deleted one empties its entries.
  ip->DeleteAtmosphere(1);
  EXPECT_EQ(e->fire(1), b);
  b->DeleteMe();
  EXPECT_EQ(e->fire(1), nullptr);

  // The scene loaders' view of the list: fires only.
  auto* lists = static_cast<IEffectLists*>(e->GetInterface(EFFECT_LISTS_INTERFACE));
  ASSERT_NE(lists, nullptr);
  Fire* c = addFire();
  std::string reason;
  EXPECT_TRUE(lists->AddEffect("fires", c, reason));
  // The list is chosen by name, and a name other than "fires" is refused even for a fire.
  EXPECT_FALSE(lists->AddEffect("shadows", c, reason));
  class Fog : public Atmospheric {};
  Fog fog;
  EXPECT_FALSE(lists->AcceptsEffect("fires", &fog, reason));
  EXPECT_EQ(reason, "it is not a fire");
  // Emptied entries are left out here, unlike in fireCount(): a and b are gone and only c is
  // reported.
  EXPECT_EQ(lists->Effects("fires"), (std::vector<Atmospheric*>{c}));
}

// Answers the list of fires once it shows: selects lines, then presses a button.
class PickFires : public UIPresenter {
 public:
  // Zero-based positions in the dialog's list, which is sorted and so need not follow the order of
  // the scene.
  std::vector<int> select;
  int button = IDOK;
  // What the dialog listed when it last opened; each new showing replaces it.
  std::vector<std::string> lines;
  // Called for a new window; one without the list control is left alone.
  void WindowCreated(HWND w) override {
    HWND list = GetDlgItem(w, 1003);
    if (!list) return;
    lines.clear();
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      char text[128];
      SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
      lines.push_back(text);
    }
    // Posted, not sent, so that the messages wait until the dialog handles its queue. They arrive
    // in the order posted, so the lines are selected before the button is pressed.
    for (int i : select) PostMessage(list, LB_SETSEL, 1, LPARAM(i));
    PostMessage(w, WM_COMMAND, MAKEWPARAM(unsigned(button), BN_CLICKED), 0);
  }
};

TEST_F(MtlEffectTest, AddOffersTheScenesFiresAndDeleteEmptiesTheirEntries) {
  class Fog : public Atmospheric {
   public:
    void GetClassName(std::string& n) override { n = "Fog"; }
  };
  Fire* torch = addFire();
  torch->SetInstanceName("Torch");
  // An atmospheric effect that is not a fire; the comparison of the lines below shows that it is
  // not offered.
  ip->AddAtmosphere(new Fog);
  Fire* camp = addFire();
  camp->SetInstanceName("Campfire");
  IgnirexMaterialIDEffect* e = addEffect();
  PickFires picker;
  SetUIPresenter(&picker);
  picker.button = IDCANCEL;
  picker.select = {0};
  // The return value is the button's id: IDCANCEL is 2 and IDOK is 1. Cancelling adds nothing
  // although a line was selected.
  EXPECT_EQ(e->addFromDialog(), 2);
  EXPECT_EQ(e->fireCount(), 0);
  picker.button = IDOK;
  picker.select = {0, 1};
  EXPECT_EQ(e->addFromDialog(), 1);
  SetUIPresenter(nullptr);
  // Both lines begin alike, so the instance names decide the order: Campfire comes first although
  // Torch was added to the scene first.
  EXPECT_EQ(picker.lines, (std::vector<std::string>{"[Tarvo Ignirex]\tCampfire", "[Tarvo Ignirex]\tTorch"}));
  ASSERT_EQ(e->fireCount(), 2);
  EXPECT_EQ(e->fire(0), camp);  // in the list's sorted order
  EXPECT_EQ(e->fire(1), torch);
  // Removal goes by fire, not by index, and again leaves an empty entry instead of moving the
  // others up.
  e->deleteFires({torch});
  EXPECT_EQ(e->fire(1), nullptr);
  EXPECT_EQ(e->fire(0), camp);
}

TEST_F(MtlEffectTest, TheFiresUpdateAsksForDepthOnlyWhenAnEffectListsIt) {
  Fire* fire = shadedFire();
  IgnirexMaterialIDEffect* e = addEffect();
  Interval valid = FOREVER;
  fire->Update(0, valid);
  EXPECT_FALSE(fire->wantsDepthRecords());
  e->appendFire(fire);
  e->paramBlock()->SetValueByID(MP_MAT_ID, 0, 42);
  // The time is still 0, as in the first update, yet the answer must change. The fire therefore
  // has to look for effects that list it on each update, even when the time stands still.
  fire->Update(0, valid);
  EXPECT_TRUE(fire->wantsDepthRecords());
  EXPECT_EQ(e->settings().materialId, 42) << "the fire updated the effect";
}

TEST_F(MtlEffectTest, ApplyTagsWhereTheListedFireWasShaded) {
  Fire* fire = shadedFire();
  IgnirexMaterialIDEffect* e = addEffect();
  e->appendFire(fire);
  IParamBlock2* pb = e->paramBlock();
  pb->SetValueByID(ParamID(MP_USE_FIRST + int(MTL_ROW_MATERIAL)), 0, 1);
  pb->SetValueByID(ParamID(MP_USE_FIRST + int(MTL_ROW_Z)), 0, 1);
  pb->SetValueByID(ParamID(MP_USE_FIRST + int(MTL_ROW_COVERAGE)), 0, 1);
  // The ray's fire averages about 0.11, below the default brightness threshold.
  pb->SetValueByID(MP_MAT_BRIGHT, 0, 0.0f);
  // 0.05 lies below the fire's 0.11, so the row passes; the default of 0.3 would reject it. The
  // density thresholds stay at their default of 0.
  pb->SetValueByID(MP_COV_BRIGHT, 0, 0.05f);
  pb->SetValueByID(MP_Z_BRIGHT, 0, 0.05f);
  pb->SetValueByID(MP_MAT_ID, 0, 5);
  // Comes after appendFire and the switches, so that the fire's update finds the effect and
  // records depths.
  shade(fire);
  ASSERT_TRUE(fire->pixelRecords().hasDepth());
  const float depth = fire->pixelRecords().depth(32, 24);
  ASSERT_GT(depth, -1e29f);

  // A new bitmap for each Apply, so that tags from an earlier call can't be mistaken for new ones.
  // Its channels follow the use switches at the time of the call, which therefore have to be set
  // first.
  auto frame = [&] {
    Bitmap bm(64, 48);
    bm.CreateChannels(e->GBufferChannelsRequired(0));
    return bm;
  };
  // Channels are stored row by row: 24 rows of 64 pixels plus 32 gives index 1568.
  const size_t centre = 24 * 64 + 32;
  Bitmap bm = frame();
  e->Apply(0, &bm, &rc, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(bm.GetChannel(GB_CHAN_MTL_ID))[centre], 5);
  EXPECT_EQ(bm.CoverageChannel()[centre], 255);
  EXPECT_EQ(bm.ZChannel()[centre], depth);
  // No ray was shaded at pixel 0, so nothing may be tagged there.
  EXPECT_EQ(bm.CoverageChannel()[0], 0);

  // A switched-off fire keeps the records of its last frame; they are not used.
  fire->SetDisabled(true);
  Bitmap off = frame();
  e->Apply(0, &off, &rc, nullptr);
  EXPECT_EQ(off.CoverageChannel()[centre], 0);
  // Nor are those of a fire that has left the environment.
  fire->SetDisabled(false);
  ip->DeleteAtmosphere(0);  // the effect's reference keeps it alive
  Bitmap gone = frame();
  e->Apply(0, &gone, &rc, nullptr);
  EXPECT_EQ(gone.CoverageChannel()[centre], 0);
}

TEST_F(MtlEffectTest, SavedWithTheSceneItsListAndParametersComeBack) {
  Fire* fire = addFire();
  fire->SetInstanceName("Campfire");
  Fire* other = addFire();
  other->SetInstanceName("Torch");
  IgnirexMaterialIDEffect* e = addEffect();
  e->SetInstanceName("Tags");
  // Listed in the reverse of the scene's order, so a loader that rebuilt the list from the scene
  // instead of the saved references would fail the checks below.
  e->appendFire(other);
  e->appendFire(fire);
  // Doesn't fit in eight bits, so the test also notices an id cut down to a byte: 300 would come
  // back as 44.
  e->paramBlock()->SetValueByID(MP_G_ID, 0, 300);
  e->paramBlock()->SetValueByID(MP_UV_DENSITY, 0, 0.75f);
  e->paramBlock()->SetValueByID(ParamID(MP_CLR_FIRST + int(MTL_ROW_UV)), 0, 1);
  const std::vector<uint8_t> bytes = WriteSceneBytes(ip->GetScene(), {});
  // From here on fire, other and e belong to the discarded scene and must not be used; the checks
  // go through loaded.
  ip->NewScene();
  ReadSceneBytes(bytes.data(), bytes.size(), "effect.irs");
  ASSERT_EQ(ip->NumEffects(), 1);
  ASSERT_EQ(ip->GetEffect(0)->ClassID(), MTL_EFFECT_CLASS_ID);
  auto* loaded = static_cast<IgnirexMaterialIDEffect*>(ip->GetEffect(0));
  EXPECT_EQ(loaded->GetInstanceName(), "Tags");
  ASSERT_EQ(loaded->fireCount(), 2);
  EXPECT_EQ(loaded->fire(0)->GetInstanceName(), "Torch");
  EXPECT_EQ(loaded->fire(1)->GetInstanceName(), "Campfire");
  // The entry must be the scene's own fire, not a second copy with the same name.
  EXPECT_EQ(loaded->fire(1), ip->GetAtmospheric(0));
  Interval valid = FOREVER;
  loaded->Update(0, valid);
  EXPECT_EQ(loaded->settings().objectId, 300);
  EXPECT_FLOAT_EQ(loaded->settings().rows[MTL_ROW_UV].density, 0.75f);
  EXPECT_TRUE(loaded->settings().rows[MTL_ROW_UV].clear);
}

// The rollout of an effect, open while the test runs.
struct MtlRolloutTest : MtlEffectTest {
  // Opens the rollout and keeps it in map for the helpers below. A failed assertion leaves only
  // this function, not the test.
  void open(IgnirexMaterialIDEffect* e) {
    map = e->CreateParamDialog(nullptr);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->GetHWnd(), nullptr);
  }
  // The rollout is closed before the base fixture is torn down. A test that closes it itself has
  // to set map to null, or it would be destroyed twice.
  void TearDown() override {
    DestroyParamMap2(map);
    MtlEffectTest::TearDown();
  }
  HWND item(int id) const { return GetDlgItem(map->GetHWnd(), id); }
  void click(int id) const { SendMessage(item(id), BM_CLICK, 0, 0); }
  struct Button {
    CustButtonType type;
    bool pressed;
    std::string caption, tooltip;
    COLORREF highlight;
  };
  // Copies the button's state so that the control interface can be released before returning. For
  // an id without such a button the test fails, but goes on with an empty result.
  Button button(int id) const {
    ICustButton* b = GetICustButton(item(id));
    EXPECT_NE(b, nullptr) << id;
    if (!b) return {};
    char caption[64], tooltip[64];
    b->GetText(caption, sizeof caption);
    b->GetTooltip(tooltip, sizeof tooltip);
    Button out{b->GetType(), b->IsChecked(), caption, tooltip, b->GetHighlightColor()};
    ReleaseICustButton(b);
    return out;
  }
  // The spinners' edit fields and arrows of a row, and its id where it has one.
  static std::vector<int> rowSpinners(int row) {
    const MtlRowControls& c = MTL_ROW_CONTROLS[row];
    std::vector<int> ids = {c.brightEdit, c.brightSpinner, c.densityEdit, c.densitySpinner};
    if (row == MTL_ROW_MATERIAL)
      ids.insert(ids.end(), {IDC_MTL_MAT_ID_EDIT, IDC_MTL_MAT_ID_SPINNER});
    if (row == MTL_ROW_OBJECT) ids.insert(ids.end(), {IDC_MTL_G_ID_EDIT, IDC_MTL_G_ID_SPINNER});
    return ids;
  }
  // The lines in the order shown, which is sorted by name and differs from the order of the
  // effect's entries.
  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    for (LRESULT i = 0, n = SendMessage(item(IDC_MTL_FIRES), LB_GETCOUNT, 0, 0); i < n; ++i) {
      char text[128];
      SendMessage(item(IDC_MTL_FIRES), LB_GETTEXT, WPARAM(i), LPARAM(text));
      names.push_back(text);
    }
    return names;
  }
  IParamMap2* map = nullptr;
};

TEST_F(MtlRolloutTest, ButtonsAreSetUpAndARowIsEnabledWhileItsUseSwitchIsOn) {
  IgnirexMaterialIDEffect* e = addEffect();
  e->paramBlock()->SetValueByID(MP_G_DENSITY, 0, 0.25f);
  open(e);
  // The effect knows its open rollout and the rollout its effect; both links have to be cut when
  // either side goes.
  EXPECT_EQ(e->rollout() ? e->rollout()->effect() : nullptr, e);
  const COLORREF active = GetColorManagerColor(COLORMAN_ACTIVE_COMMAND);
  const COLORREF second = GetColorManagerColor(COLORMAN_SECOND_COMMAND);
  for (int r = 0; r < MTL_ROW_COUNT; ++r) {
    const MtlRowControls& c = MTL_ROW_CONTROLS[r];
    // The same three buttons in each row, all unpressed because the defaults leave their switches
    // at 0.
    const struct {
      int id;
      const char* caption;
      const char* tooltip;
      COLORREF highlight;
    } expected[] = {
        {c.combine, "AND", "Both brightness and density", active},
        {c.rays, "RT", "Apply to Raytrace material", second},
        {c.clear, "CLR", "Clear channel before applying", RGB(255, 192, 192)},
    };
    for (const auto& x : expected) {
      const Button b = button(x.id);
      EXPECT_EQ(b.type, CBT_CHECK) << x.id;
      EXPECT_FALSE(b.pressed) << x.id;
      EXPECT_EQ(b.caption, x.caption) << x.id;
      EXPECT_EQ(b.tooltip, x.tooltip) << x.id;
      EXPECT_EQ(b.highlight, x.highlight) << x.id;
    }
    // No use switch is on yet, so all spinners and edit fields start disabled.
    for (int id : rowSpinners(r))
      EXPECT_FALSE(IsWindowEnabled(item(id))) << "row " << r << " control " << id;
  }
  const Button copy = button(IDC_MTL_COPY_RGB);
  EXPECT_EQ(copy.type, CBT_CHECK);
  EXPECT_EQ(copy.tooltip, "Copy RGBA channel to Color channel");
  EXPECT_EQ(copy.highlight, active);
  char text[32];
  GetWindowText(item(MTL_ROW_CONTROLS[MTL_ROW_OBJECT].densityEdit), text, sizeof text);
  EXPECT_STREQ(text, "0.25") << "the edit fields show the block";

  // The Z row's check box switches it on: only its spinners come alive.
  click(MTL_ROW_CONTROLS[MTL_ROW_Z].use);
  Interval valid = FOREVER;
  EXPECT_EQ(e->paramBlock()->GetInt(ParamID(MP_USE_FIRST + int(MTL_ROW_Z)), 0, valid), 1);
  for (int r = 0; r < MTL_ROW_COUNT; ++r)
    for (int id : rowSpinners(r))
      EXPECT_EQ(IsWindowEnabled(item(id)), r == MTL_ROW_Z) << "row " << r;
  // A switch set elsewhere (a script, an undo) shows too.
  e->paramBlock()->SetValueByID(ParamID(MP_USE_FIRST + int(MTL_ROW_MATERIAL)), 0, 1);
  EXPECT_EQ(SendMessage(item(MTL_ROW_CONTROLS[MTL_ROW_MATERIAL].use), BM_GETCHECK, 0, 0),
            LRESULT(BST_CHECKED));
  EXPECT_TRUE(IsWindowEnabled(item(IDC_MTL_MAT_ID_EDIT)));
  // A second click switches the row off again, and its fields have to follow.
  click(MTL_ROW_CONTROLS[MTL_ROW_Z].use);
  EXPECT_FALSE(IsWindowEnabled(item(MTL_ROW_CONTROLS[MTL_ROW_Z].brightEdit)));
}

TEST_F(MtlRolloutTest, CombineButtonsSwitchBetweenAndAndOr) {
  IgnirexMaterialIDEffect* e = addEffect();
  // Set before the rollout opens, so the button's state can only come from reading the block.
  e->paramBlock()->SetValueByID(ParamID(MP_MOD_FIRST + int(MTL_ROW_OBJECT)), 0, 1);
  open(e);
  // A stored "OR" shows as such when the rollout opens.
  EXPECT_TRUE(button(MTL_ROW_CONTROLS[MTL_ROW_OBJECT].combine).pressed);
  EXPECT_EQ(button(MTL_ROW_CONTROLS[MTL_ROW_OBJECT].combine).caption, "OR");
  const int z = MTL_ROW_CONTROLS[MTL_ROW_Z].combine;
  const ParamID modZ = ParamID(MP_MOD_FIRST + int(MTL_ROW_Z));
  // A click turns the stored 0 into 1, and caption and tooltip change with it; the next click
  // takes all three back.
  click(z);
  Interval valid = FOREVER;
  EXPECT_EQ(e->paramBlock()->GetInt(modZ, 0, valid), 1);
  EXPECT_EQ(button(z).caption, "OR");
  EXPECT_EQ(button(z).tooltip, "Any of brightness or density");
  click(z);
  EXPECT_EQ(e->paramBlock()->GetInt(modZ, 0, valid), 0);
  EXPECT_EQ(button(z).caption, "AND");
  EXPECT_EQ(button(z).tooltip, "Both brightness and density");
  // A disabled button takes no click.
  EnableWindow(item(z), false);
  // The click message is sent straight to the window, so the control itself has to refuse it while
  // disabled.
  click(z);
  EXPECT_EQ(e->paramBlock()->GetInt(modZ, 0, valid), 0);
  // The ray and clear buttons set their switches.
  click(MTL_ROW_CONTROLS[MTL_ROW_UV].clear);
  EXPECT_EQ(e->paramBlock()->GetInt(ParamID(MP_CLR_FIRST + int(MTL_ROW_UV)), 0, valid), 1);
  click(IDC_MTL_COPY_RGB);
  EXPECT_EQ(e->paramBlock()->GetInt(MP_COPY_RGB, 0, valid), 1);
}

TEST_F(MtlRolloutTest, TheListShowsTheFiresAndAddAndDeleteChangeIt) {
  Fire* torch = addFire();
  torch->SetInstanceName("Torch");
  Fire* camp = addFire();
  camp->SetInstanceName("Campfire");
  IgnirexMaterialIDEffect* e = addEffect();
  e->appendFire(torch);
  open(e);
  EXPECT_EQ(listed(), std::vector<std::string>{"Torch"});
  // Each line carries its fire as item data, which links the sorted lines to the effect's entries.
  EXPECT_EQ(SendMessage(item(IDC_MTL_FIRES), LB_GETITEMDATA, 0, 0), LPARAM(torch));
  // A store from elsewhere refills the list.
  e->appendFire(camp);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Campfire", "Torch"}));
  // Entry 1 is now empty. It gets no line in the list, but still counts in the checks below.
  e->removeFire(camp);
  EXPECT_EQ(listed(), std::vector<std::string>{"Torch"});

  // "Add" runs the list of the scene's fires; the chosen one joins.
  PickFires picker;
  picker.select = {0};  // Campfire, first in the sorted list
  SetUIPresenter(&picker);
  click(IDC_MTL_ADD);
  SetUIPresenter(nullptr);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Campfire", "Torch"}));
  // The entries are Torch, empty, Campfire: a fire that is added goes to the end and doesn't fill
  // the gap at 1.
  ASSERT_EQ(e->fireCount(), 3);
  EXPECT_EQ(e->fire(2), camp);

  // "Delete" empties the last entry of each selected fire.
  e->appendFire(torch);  // listed twice
  // An index of -1 addresses all lines, so this clears whatever selection the refills left.
  SendMessage(item(IDC_MTL_FIRES), LB_SETSEL, 0, -1);
  // Looked up by text because sorting decides the line; -1 starts the search at the top.
  const LRESULT torchItem =
      SendMessage(item(IDC_MTL_FIRES), LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Torch"));
  ASSERT_NE(torchItem, LB_ERR);
  SendMessage(item(IDC_MTL_FIRES), LB_SETSEL, 1, torchItem);
  click(IDC_MTL_DELETE);
  EXPECT_EQ(e->fire(3), nullptr);
  EXPECT_EQ(e->fire(0), torch) << "only the last entry of the fire goes";
  EXPECT_EQ(e->fire(2), camp);

  // A rename refills the list.
  camp->SetInstanceName("Bonfire");
  // The list learns of a new name through this message, which travels from the fire to its
  // dependents.
  camp->NotifyDependents(FOREVER, PART_ALL, REFMSG_NODE_NAMECHANGE);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Bonfire", "Torch"}));
}

TEST_F(MtlRolloutTest, ClosingTheRolloutOrDeletingTheEffectLeavesNothingBehind) {
  IgnirexMaterialIDEffect* e = addEffect();
  open(e);
  DestroyParamMap2(map);
  map = nullptr;
  EXPECT_EQ(e->rollout(), nullptr);
  // Changing the block and the list after closing would reach a destroyed dialog if the effect
  // still held on to it.
  e->paramBlock()->SetValueByID(ParamID(MP_USE_FIRST), 0, 1);  // nothing left to refresh
  e->appendFire(addFire());

  open(e);
  // Fetched before the effect is deleted, since e can't be asked afterwards. The dialog procedure
  // stays alive as long as the map is open.
  MaterialIDEffectDlgProc* proc = e->rollout();
  ASSERT_NE(proc, nullptr);
  ip->DeleteEffect(0);  // the effect goes while its rollout is open
  EXPECT_EQ(proc->effect(), nullptr);
  // The window is still there and takes the click, so the handler has to cope with having no
  // effect.
  click(IDC_MTL_ADD);  // a click then does nothing
}

TEST_F(MtlRolloutTest, ABlockOfAnotherClassIsAProgrammingError) {
  // A holder of the effect's block that is not the effect.
  class Holder : public ReferenceMaker {
   public:
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return block; }
    // Anything that is not a parameter block, null included, leaves the slot empty.
    void SetReference(int, RefTargetHandle t) override { block = dynamic_cast<IParamBlock2*>(t); }
    Class_ID ClassID() override { return Class_ID(0x7E57, 9); }
    IParamBlock2* block = nullptr;
  } holder;
  holder.ReplaceReference(0, CreateParameterBlock2(GetMtlEffectDesc()->GetParamBlockDesc(0)));
  SetAssertionsQuiet(true);
  // Counting from zero lets the check below demand exactly one assertion.
  ResetAssertionCount();
  map = CreateParamMap2(holder.block, GetMtlEffectDesc()->HInstance(), IDD_MTL_EFFECT, "", nullptr);
  ASSERT_NE(map, nullptr);
  auto* proc = new MaterialIDEffectDlgProc;
  // Attaching the procedure makes it look for the block's owner. The owner is a Holder, so the
  // procedure reports it and keeps a null effect instead of casting to the wrong class.
  map->SetUserDlgProc(proc);
  EXPECT_EQ(AssertionCount(), 1);
  EXPECT_NE(LastAssertion().find("MtlEffect"), std::string::npos) << LastAssertion();
  EXPECT_EQ(proc->effect(), nullptr);
  // The quiet setting outlives this test, so it has to be switched back for those that follow.
  SetAssertionsQuiet(false);
  DestroyParamMap2(map);
  map = nullptr;
  // The holder lives on the stack, so it has to give up its reference to the block before it goes
  // out of scope.
  holder.DeleteAllRefsFromMe();
}

}  // namespace
