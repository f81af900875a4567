// The material-ID effect as the host sees it: its class and block, its fire
// list as references, the fire's update finding it, Apply on a shaded fire,
// and the effect saved and loaded with a scene.
#include <gtest/gtest.h>

#include "FireFixture.h"
#include "TestGenerator.h"
#include "effects/MtlEffect.h"
#include "frame/ClassIds.h"
#include "host/bitmap.h"
#include "host/effect_lists.h"
#include "host/render.h"
#include "host/scene_file.h"
#include "host/dialog.h"
#include "host/ui_presenter.h"

namespace {

class Lump : public GeomObject {
 public:
  Class_ID ClassID() override { return Class_ID(0x7E57, 2); }
};

struct MtlEffectTest : FireFixture {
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
    fire->SetPBValue(PB_SPAWN_RATE, 0, 0.0f);
    fire->SetPBValue(PB_KILL_RATE, 0, 0.0f);
    fire->SetPBValue(PB_NUMBER_OF_FLAMES, 0, 10);
    fire->adoptGenerator(new TestGenerator(ip->CreateObjectNode(new Lump), fire));
    return fire;
  }
  void shade(Fire* fire) {
    Interval valid = FOREVER;
    fire->Update(0, valid);
    Matrix3 camToWorld(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), Point3(4.5f, -30, 3));
    rc.camToWorld = camToWorld;
    rc.worldToCam = Inverse(camToWorld);
    rc.devWidth = 64, rc.devHeight = 48;
    rc.xc = 32, rc.yc = 24, rc.xscale = -40, rc.yscale = 40;
    ShadeContext sc;
    sc.globContext = &rc;
    sc.screen = {32, 24};
    fire->RenderBegin(0, 0);
    Color color(0, 0, 0), trans(1, 1, 1);
    fire->Shade(sc, Point3(0, 0, 0), Point3(0, 0, -60), color, trans, false);
    ASSERT_GT(color.r, 0.0f);
  }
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
  std::vector<int> order;
  for (int i = 0; i < pbd->Count(); ++i) order.push_back(pbd->Def(i).id);
  std::vector<int> expected;
  for (int id = 0; id <= 15; ++id) expected.push_back(id);
  for (int id = 23; id <= 43; ++id) expected.push_back(id);
  for (int id = 16; id <= 22; ++id) expected.push_back(id);
  expected.push_back(44);
  EXPECT_EQ(order, expected);
  EXPECT_STREQ(pbd->Def(pbd->IndexOf(ParamID(MP_USE_FIRST + int(MTL_ROW_NONCLAMPED)))).internalName, "UseNonClamp");
  EXPECT_EQ(pbd->LocalName(pbd->IndexOf(ParamID(MP_Z_DENSITY))), "Z-Buffer density threshold");

  IgnirexMaterialIDEffect* e = addEffect();
  ASSERT_NE(e->paramBlock(), nullptr);
  EXPECT_EQ(e->GetReference(MTL_REF_BLOCK), e->paramBlock());
  EXPECT_EQ(e->SubAnim(0), e->paramBlock());
  EXPECT_EQ(e->SubAnimName(0), "Ignirex Effect");
  EXPECT_EQ(e->SubAnimName(1), "");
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
  EXPECT_EQ(e->GBufferChannelsRequired(0), 0u);
  e->paramBlock()->SetValueByID(ParamID(MP_USE_FIRST + int(MTL_ROW_Z)), 0, 1);
  e->paramBlock()->SetValueByID(ParamID(MP_USE_FIRST + int(MTL_ROW_COVERAGE)), 0, 1);
  EXPECT_EQ(e->GBufferChannelsRequired(0), GB_CHAN_Z | GB_CHAN_COVERAGE);
}

TEST_F(MtlEffectTest, FiresAreReferencesFromTen) {
  IgnirexMaterialIDEffect* e = addEffect();
  Fire* a = addFire();
  Fire* b = addFire();
  EXPECT_EQ(e->NumRefs(), 100);
  e->appendFire(a);
  e->SetReference(5, b);  // 1 to 9 hold nothing
  EXPECT_EQ(e->GetReference(5), nullptr);
  e->appendFire(b);
  EXPECT_EQ(e->GetReference(10), a);
  EXPECT_EQ(e->GetReference(11), b);
  EXPECT_TRUE(e->listsFire(a));
  e->removeFire(a);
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
  EXPECT_FALSE(lists->AddEffect("shadows", c, reason));
  class Fog : public Atmospheric {};
  Fog fog;
  EXPECT_FALSE(lists->AcceptsEffect("fires", &fog, reason));
  EXPECT_EQ(reason, "it is not a fire");
  EXPECT_EQ(lists->Effects("fires"), (std::vector<Atmospheric*>{c}));
}

// Answers the list of fires once it shows: selects lines, then presses a button.
class PickFires : public UIPresenter {
 public:
  std::vector<int> select;
  int button = IDOK;
  std::vector<std::string> lines;
  void WindowCreated(HWND w) override {
    HWND list = GetDlgItem(w, 1003);
    if (!list) return;
    lines.clear();
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      char text[128];
      SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
      lines.push_back(text);
    }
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
  ip->AddAtmosphere(new Fog);
  Fire* camp = addFire();
  camp->SetInstanceName("Campfire");
  IgnirexMaterialIDEffect* e = addEffect();
  PickFires picker;
  SetUIPresenter(&picker);
  picker.button = IDCANCEL;
  picker.select = {0};
  EXPECT_EQ(e->addFromDialog(), 2);
  EXPECT_EQ(e->fireCount(), 0);
  picker.button = IDOK;
  picker.select = {0, 1};
  EXPECT_EQ(e->addFromDialog(), 1);
  SetUIPresenter(nullptr);
  EXPECT_EQ(picker.lines, (std::vector<std::string>{"[Tarvo Ignirex]\tCampfire", "[Tarvo Ignirex]\tTorch"}));
  ASSERT_EQ(e->fireCount(), 2);
  EXPECT_EQ(e->fire(0), camp);  // in the list's sorted order
  EXPECT_EQ(e->fire(1), torch);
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
  pb->SetValueByID(MP_COV_BRIGHT, 0, 0.05f);
  pb->SetValueByID(MP_Z_BRIGHT, 0, 0.05f);
  pb->SetValueByID(MP_MAT_ID, 0, 5);
  shade(fire);
  ASSERT_TRUE(fire->pixelRecords().hasDepth());
  const float depth = fire->pixelRecords().depth(32, 24);
  ASSERT_GT(depth, -1e29f);

  auto frame = [&] {
    Bitmap bm(64, 48);
    bm.CreateChannels(e->GBufferChannelsRequired(0));
    return bm;
  };
  const size_t centre = 24 * 64 + 32;
  Bitmap bm = frame();
  e->Apply(0, &bm, &rc, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(bm.GetChannel(GB_CHAN_MTL_ID))[centre], 5);
  EXPECT_EQ(bm.CoverageChannel()[centre], 255);
  EXPECT_EQ(bm.ZChannel()[centre], depth);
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
  e->appendFire(other);
  e->appendFire(fire);
  e->paramBlock()->SetValueByID(MP_G_ID, 0, 300);
  e->paramBlock()->SetValueByID(MP_UV_DENSITY, 0, 0.75f);
  e->paramBlock()->SetValueByID(ParamID(MP_CLR_FIRST + int(MTL_ROW_UV)), 0, 1);
  const std::vector<uint8_t> bytes = WriteSceneBytes(ip->GetScene(), {});
  ip->NewScene();
  ReadSceneBytes(bytes.data(), bytes.size(), "effect.irs");
  ASSERT_EQ(ip->NumEffects(), 1);
  ASSERT_EQ(ip->GetEffect(0)->ClassID(), MTL_EFFECT_CLASS_ID);
  auto* loaded = static_cast<IgnirexMaterialIDEffect*>(ip->GetEffect(0));
  EXPECT_EQ(loaded->GetInstanceName(), "Tags");
  ASSERT_EQ(loaded->fireCount(), 2);
  EXPECT_EQ(loaded->fire(0)->GetInstanceName(), "Torch");
  EXPECT_EQ(loaded->fire(1)->GetInstanceName(), "Campfire");
  EXPECT_EQ(loaded->fire(1), ip->GetAtmospheric(0));
  Interval valid = FOREVER;
  loaded->Update(0, valid);
  EXPECT_EQ(loaded->settings().objectId, 300);
  EXPECT_FLOAT_EQ(loaded->settings().rows[MTL_ROW_UV].density, 0.75f);
  EXPECT_TRUE(loaded->settings().rows[MTL_ROW_UV].clear);
}

}  // namespace
