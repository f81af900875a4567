// The Fire object: references, notifications, gizmos with undo, the frame
// snapshot and the small queries of the generators.
#include <gtest/gtest.h>

#include "FireFixture.h"
#include "TestGenerator.h"
#include "color/ColorField.h"
#include "host/undo.h"

namespace {
// Adds nothing to FireFixture; it just gives these tests a suite name of their own.
struct FireTest : FireFixture {};

// A plain geometric object to pick as an emitter.
class Lump : public GeomObject {
 public:
  // An id of its own, so that the object is not taken for one of the shapes used as gizmos.
  Class_ID ClassID() override { return Class_ID(0x7E57, 1); }
};

// Sets one parameter, takes a new snapshot for time 0 and returns the chosen member. The snapshot
// is a copy made by LoadFrameParams, so without that call the member would still show the previous
// value. Parameters set earlier stay in force, and the tests use this to combine two of them.
float snapshotAfter(Fire* fire, int id, float value, float FireFrameParams::*field) {
  fire->SetPBValue(id, 0, value);
  fire->LoadFrameParams(0, 1);
  return fire->frameParams().*field;
}
}  // namespace

TEST_F(FireTest, NewFireHasAColorFieldAndDefaults) {
  Fire* fire = addFire();
  EXPECT_NE(fire->GetReference(FIRE_REF_COLOR_FIELD), nullptr);
  EXPECT_EQ(static_cast<ReferenceTarget*>(fire->colorField()), fire->GetReference(FIRE_REF_COLOR_FIELD));
  int segments = 0;
  Interval valid = FOREVER;
  fire->GetPBValue(PB_NUMBER_OF_SEGMENTS, 0, segments, valid);
  EXPECT_EQ(segments, 15);
  // One colour field plus six blocks. The field comes first, which puts block b at sub-animation b
  // + 1: "Miscellaneous", block 5, is number 6.
  EXPECT_EQ(fire->NumSubs(), 7) << "the colour field and all six blocks";
  EXPECT_EQ(fire->SubAnimName(6), "Miscellaneous");
  EXPECT_EQ(fire->SubAnimName(0), "Color field");
  EXPECT_EQ(fire->SubAnimName(3), "Particles and viewports");
  EXPECT_EQ(fire->GetName(), "Tarvo Ignirex");
}

TEST_F(FireTest, LoadingFireGetsItsColorFieldAtUpdate) {
  // The argument true makes a fire for loading, which has no colour field yet, so that one from
  // the file could take the place. Update fills the gap if none came.
  auto* fire = new Fire(true);
  ip->AddAtmosphere(fire);
  EXPECT_EQ(fire->colorField(), nullptr);
  Interval valid = FOREVER;
  fire->Update(0, valid);
  EXPECT_NE(fire->colorField(), nullptr);
}

TEST_F(FireTest, OKGizmoRefusesEmittersAndAcceptsUnusedGizmos) {
  Fire* fire = addFire();
  INode* sphere = sphereGizmo(10);
  INode* emitter = ip->CreateObjectNode(new Lump, "Lump");
  std::string why;
  // Picked first, because being an emitter is what makes the node unfit as a gizmo.
  ASSERT_TRUE(fire->PickNode("emitters", emitter, why)) << why;
  EXPECT_FALSE(fire->OKGizmo(emitter));
  EXPECT_TRUE(fire->OKGizmo(sphere));
  fire->AppendGizmo(sphere);
  EXPECT_FALSE(fire->OKGizmo(sphere)) << "already used";
  // PickNode applies the same refusal and has to give a reason in why.
  EXPECT_FALSE(fire->PickNode("gizmos", emitter, why));
  EXPECT_FALSE(why.empty());
}

TEST_F(FireTest, UndoOfDeleteGizmoBringsTheNodeBackFirst) {
  Fire* fire = addFire();
  INode* a = sphereGizmo(5, "A");
  INode* b = boxGizmo(1, 1, 1, "B");
  fire->AppendGizmo(a);
  fire->AppendGizmo(b);
  ASSERT_EQ(fire->NumGizmos(), 2);
  // Changes between Begin and Accept form one undo step.
  theHold.Begin();
  fire->DeleteGizmo(0);
  theHold.Accept("Delete gizmo");
  EXPECT_EQ(fire->NumGizmos(), 1);
  // The later gizmo moves up to index 0, so undo has to insert the deleted one in front, not
  // append it.
  EXPECT_EQ(fire->GetGizmo(0), b);
  ASSERT_TRUE(theHold.Undo());
  ASSERT_EQ(fire->NumGizmos(), 2);
  EXPECT_EQ(fire->GetGizmo(0), a);
  EXPECT_EQ(fire->GetGizmo(1), b);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(fire->NumGizmos(), 1);
  // theHold is shared by all tests, so its steps are dropped before the scene they belong to goes
  // away.
  theHold.Reset();
}

TEST_F(FireTest, AppendGizmoUndoRemovesTheLastGizmo) {
  Fire* fire = addFire();
  INode* a = sphereGizmo(5, "A");
  std::string why;
  theHold.Begin();
  ASSERT_TRUE(fire->PickNode("gizmos", a, why)) << why;
  theHold.Accept("Pick Gizmo");
  // The name given to Accept is what the undo list reports.
  EXPECT_EQ(theHold.UndoName(), "Pick Gizmo");
  EXPECT_EQ(fire->NumGizmos(), 1);
  theHold.Undo();
  EXPECT_EQ(fire->NumGizmos(), 0);
  theHold.Reset();
}

// Covers three effects of a parameter change: the build stays valid, its mode is lowered so that a
// render rebuilds, or its time is reset to FIRE_NEVER_BUILT.
TEST_F(FireTest, ParameterChangesInvalidateByTheirIds) {
  Fire* fire = addFire();
  // Gives Prepare a generator to build without running a real one. The fire takes it over, so the
  // test does not delete it.
  fire->adoptGenerator(new TestGenerator(ip->CreateObjectNode(new Lump), fire));
  // The snapshot is loaded before Prepare, the order a frame needs, and sets the time that
  // builtTime reports below.
  fire->LoadFrameParams(0, 1);
  fire->Prepare(BUILD_RENDER);
  ASSERT_EQ(fire->builtTime(), 0);
  fire->SetPBValue(PB_COLOR_SIZE, 0, 7.0f);
  EXPECT_EQ(fire->builtTime(), 0) << "the colour size is read while shading only";
  EXPECT_FALSE(fire->NeedsRebuild(BUILD_RENDER, 0));
  fire->SetPBValue(PB_SPAWN_RATE, 0, 1.0f);
  EXPECT_EQ(fire->builtTime(), 0);
  EXPECT_EQ(fire->builtMode(), BUILD_VIEWPORT) << "forces the next build through the mode";
  EXPECT_TRUE(fire->NeedsRebuild(BUILD_RENDER, 0));
  // Builds again for rendering, so that the next change starts from a valid build and not from the
  // lowered mode.
  fire->Prepare(BUILD_RENDER);
  fire->SetPBValue(PB_LENGTH, 0, 30.0f);
  EXPECT_EQ(fire->builtTime(), FIRE_NEVER_BUILT);
}

TEST_F(FireTest, FrameSnapshotDerivations) {
  Fire* fire = addFire();
  // Stays set for the next line, where 10 levels with this gap come out as 6.
  fire->SetPBValue(PB_DISTORTION_LEVEL_GAP, 0, 10.0f);
  EXPECT_EQ(snapshotAfter(fire, PB_DISTORTION_LEVELS, 10, &FireFrameParams::distortionLevels), 6);
  // The ends of the range give reciprocal factors: -1 halves and 1 doubles.
  EXPECT_EQ(snapshotAfter(fire, PB_MAPPING_BIAS, -1, &FireFrameParams::mappingBias), 0.5f);
  EXPECT_EQ(snapshotAfter(fire, PB_MAPPING_BIAS, 1, &FireFrameParams::mappingBias), 2.0f);
  // The scale is 1 / (end - start). An end equal to the start would divide by zero and gives 0
  // instead; an end of 0.8 gives 1 / 0.5 = 2.
  fire->SetPBValue(PB_FADE_START, 0, 0.3f);
  EXPECT_EQ(snapshotAfter(fire, PB_FADE_END, 0.3f, &FireFrameParams::fadeScale), 0.0f);
  EXPECT_FLOAT_EQ(snapshotAfter(fire, PB_FADE_END, 0.8f, &FireFrameParams::fadeScale), 2.0f);
  // A negative step size is raised to 0.
  EXPECT_EQ(snapshotAfter(fire, PB_STEP_SIZE, -3, &FireFrameParams::stepSize), 0.0f);
  // Size 0 has no inverse, so 0 stands for it; size 4 gives 1 / 4.
  EXPECT_EQ(snapshotAfter(fire, PB_DISTORTION_SIZE, 0, &FireFrameParams::distortionInvSize), 0.0f);
  EXPECT_EQ(snapshotAfter(fire, PB_DISTORTION_SIZE, 4, &FireFrameParams::distortionInvSize), 0.25f);
  // History span: ticks per frame × flammability × 0.001, and 0 beyond 100000.
  EXPECT_FLOAT_EQ(snapshotAfter(fire, PB_FLAMMABILITY, 15, &FireFrameParams::historySpan), 2.4f);
  // 1e9 times 0.001 is already 1000000 before the ticks are counted, well over the limit. The 2.4
  // above follows from 160 ticks per frame: 160 * 15 * 0.001.
  EXPECT_EQ(snapshotAfter(fire, PB_FLAMMABILITY, 1e9f, &FireFrameParams::historySpan), 0.0f);
  // Zero steps are raised to 1, which keeps the inverse finite.
  fire->SetPBValue(PB_SMOOTH_STEPS, 0, 0);
  fire->LoadFrameParams(0, 1);
  EXPECT_EQ(fire->frameParams().smoothSteps, 1);
  EXPECT_EQ(fire->frameParams().invSmoothSteps, 1.0f);
}

TEST_F(FireTest, ColorPhaseIntegratesTheSpeed) {
  Fire* fire = addFire();
  fire->SetPBValue(PB_COLOR_SPEED, 0, 10.0f);
  // Fixes the time offset at 0, so that the phase depends on the speed alone.
  fire->SetPBValue(PB_AT_TIME, 0, 0);
  const int f = GetTicksPerFrame();
  // Four frames at speed 10 add 4 * 10 * 0.015 = 0.6 to the base of 200, so 200.6 is expected.
  fire->LoadFrameParams(4 * f, 1);
  EXPECT_FLOAT_EQ(fire->frameParams().colorPhase, 4 * 10 * 0.015f + 200);
}

TEST_F(FireTest, GeneratorSeedsFollowThePositionAmongEffects) {
  Fire* listed = addFire();
  // These two fires are not added to the scene, so they have no position among its effects.
  auto* loose = new Fire(false);
  auto* loose2 = new Fire(false);
  EXPECT_EQ(loose->GeneratorSeed(0), loose2->GeneratorSeed(0)) << "both seed from index -1";
  // Asking twice must give the same seed, or a rebuild would change the flames.
  EXPECT_EQ(listed->GeneratorSeed(2), listed->GeneratorSeed(2));
  EXPECT_NE(listed->GeneratorSeed(0), loose->GeneratorSeed(0));
  EXPECT_NE(listed->GeneratorSeed(0), listed->GeneratorSeed(1));
  // No scene owns these two, so the test has to delete them itself.
  loose->DeleteMe();
  loose2->DeleteMe();
}

TEST_F(FireTest, DirectionAndLengthWithoutAVectorNode) {
  Fire* fire = addFire();
  fire->SetPBValue(PB_DIRECTION, 0, Point3(1, 0, 0));
  EXPECT_EQ(fire->GetFlameDirection(0), Point3(1, 0, 0));
  // 55 is the default length, which is used as it stands when no vector node is picked.
  EXPECT_EQ(fire->GetFlameLength(0), 55.0f);
}

TEST_F(FireTest, DeletedEmitterTakesItsGeneratorAlong) {
  Fire* fire = addFire();
  INode* node = ip->CreateObjectNode(new Lump, "Lump");
  std::string why;
  ASSERT_TRUE(fire->PickNode("emitters", node, why)) << why;
  ASSERT_EQ(fire->PickedNodes("emitters").size(), 1u);
  // Remembered before the deletion, so the test works whether or not picking a Lump made a
  // generator.
  size_t generators = fire->generators().size();
  ip->DeleteNode(node);
  // Either form is accepted: the entry is gone or it has become null.
  EXPECT_TRUE(fire->PickedNodes("emitters").empty() || fire->PickedNodes("emitters")[0] == nullptr);
  // The size is unsigned, so the case of 0 is handled apart; 0 - 1 would wrap round to a huge
  // number.
  EXPECT_EQ(fire->generators().size(), generators == 0 ? 0u : generators - 1);
}

// What the host asks of a parameter's control: the spinner's limits (time
// spinners marked), a radio group's captions, 0 to 1 for a check box.
TEST_F(FireTest, HostAsksLimitsAndChoicesOfEveryParameter) {
  Fire* fire = addFire();
  // Turns an id into block and position and asks the block, as the host would. For an unknown id
  // it returns empty limits, so the test goes on instead of using index -1.
  auto limitsOf = [&](int id) {
    int b = -1, k = -1;
    EXPECT_TRUE(fire->findId(id, b, k)) << id;
    return b >= 0 ? fire->GetBlock(b)->GetLimits(k) : GetParamLimits();
  };
  // The limits are compared exactly. 0.000001f is written as a float because the nearest float and
  // the nearest double to that number differ. The upper time limit is 2147483648, since a float
  // cannot hold 2147483647.
  const struct {
    int id;
    double low, high;
    bool time;
    std::vector<std::string> choices;
  } cases[] = {
      {PB_STEP_SIZE, 0, 1000, false, {}},
      {PB_NUMBER_OF_FLAMES, 0, 10000000, false, {}},
      {PB_AT_TIME, -2147483648.0, 2147483648.0, true, {}},
      {PB_FOLLOW_STRENGTH, 0.000001f, 100, false, {}},
      {PB_DIRECTION, -100, 100, false, {}},
      {PB_PER_EMITTER, 0, 1, false, {}},
      {PB_SUB_ADD_COLOR, 0, 1, false, {"Emitted", "Subtracted"}},
      {PB_UPDATE_TYPE, 0, 1, false, {"Manual update", "Automatic update"}},
      {PB_INTERPOLATION_OF_COLOR_FRACTAL, 0, 1, false, {"By flame origin", "By value"}},
      {PB_COLOR_FRACTAL_TYPE, 0, 1, false, {"Turbulence", "Plasmatic"}},
      {PB_RAYTRACING_DETECTION, 0, 1, false, {"Smart", "None (always raytrace)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const GetParamLimits l = limitsOf(c.id);
    EXPECT_TRUE(l.known);
    EXPECT_FALSE(l.binding) << "values from files and keys are not limited";
    EXPECT_EQ(l.low, c.low);
    EXPECT_EQ(l.high, c.high);
    EXPECT_EQ(l.time, c.time);
    EXPECT_EQ(l.choices, c.choices);
  }
  // Sweeps all ids, so a parameter added without limits fails here even if the table above does
  // not list it.
  for (int i = 0; i < FIRE_PARAM_COUNT; ++i) EXPECT_TRUE(limitsOf(FireParamIds[i]).known) << FireParamIds[i];
}

// The palettes as lists of knots: set whole, in order of position, as
// constants; an index that names no palette changes nothing.
TEST_F(FireTest, PalettesAreSetAsWholeListsOfKnots) {
  Fire* fire = addFire();
  IFirePalettes* p = static_cast<IFirePalettes*>(fire->GetInterface(FIRE_PALETTES_INTERFACE));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->paletteKnots(FIELD_EMITTED_OUT, 0).size(), 4u) << "the default palette";
  // A kept knot that was animated becomes a constant.
  cKnot* first = fire->colorField()->palette(FIELD_EMITTED_OUT)->knot(0);
  SetAnimateOn(true);
  first->setPosition(1600, 0.3f);
  SetAnimateOn(false);
  // Makes sure the position really has a controller; otherwise the check for its removal below
  // would prove nothing.
  ASSERT_NE(first->GetBlock(0)->GetController(KNOT_PB_POSITION), nullptr);

  // A knot is its position followed by red, green and blue. The positions 1, 0, 0.5 are out of
  // order on purpose, so that the sorting is tested.
  const std::vector<PaletteKnot> given = {{1, 0, 0, 1}, {0, 1, 0, 0}, {0.5f, 0, 1, 0}};
  ASSERT_TRUE(p->setPaletteKnots(FIELD_EMITTED_OUT, given));
  const std::vector<PaletteKnot> sorted = {{0, 1, 0, 0}, {0.5f, 0, 1, 0}, {1, 0, 0, 1}};
  EXPECT_EQ(p->paletteKnots(FIELD_EMITTED_OUT, 0), sorted);
  // Time 1600 is where the key was set, so a leftover key would show here.
  EXPECT_EQ(p->paletteKnots(FIELD_EMITTED_OUT, 1600), sorted) << "no key is left";
  EXPECT_EQ(first->GetBlock(0)->GetController(KNOT_PB_POSITION), nullptr);
  // What rendering reads once the frame's palettes are evaluated.
  fire->colorField()->evaluate(0, PAL_RENDER_SLOT);
  // 0.75 lies halfway between the green knot at 0.5 and the blue knot at 1, so each contributes
  // one half.
  const Color mid = fire->colorField()->palette(FIELD_EMITTED_OUT)->getColor(0.75f, 0, PAL_RENDER_SLOT);
  EXPECT_EQ(mid, Color(0, 0.5f, 0.5f));

  EXPECT_TRUE(p->setPaletteKnots(FIELD_SUBTRACTED_UP, {{0, 1, 1, 1}, {1, 0, 0, 0}}));
  EXPECT_EQ(p->paletteKnots(FIELD_SUBTRACTED_UP, 0).size(), 2u) << "fewer knots than before";
  // The palette count is one past the last valid index, and -1 below is one before the first.
  EXPECT_FALSE(p->setPaletteKnots(FIRE_PALETTE_COUNT, given));
  EXPECT_TRUE(p->paletteKnots(-1, 0).empty());

  EXPECT_TRUE(p->setFieldMode(FIELD_MODE_SUBTRACTED));
  EXPECT_EQ(fire->colorField()->mode(), FIELD_MODE_SUBTRACTED) << "the fire hands its mode on";
  EXPECT_EQ(p->fieldMode(), 1);
  // Just 0 and 1 are modes. A refused value leaves the earlier mode in place, as the next line
  // checks.
  EXPECT_FALSE(p->setFieldMode(2));
  EXPECT_EQ(p->fieldMode(), 1);
}
