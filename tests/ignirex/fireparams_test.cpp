/*
 * Checks the table of Fire parameters without a Fire: a BlockOwner is built from the same block
 * descriptions and reset to the defaults before each test. The tests look at the table from
 * several sides, namely the layout of the six blocks, the way from an id to block and position,
 * default values, limits and names. The last test creates rollouts from the templates, works their
 * controls as a user would and reads the results back through the owner. Ids, positions within a
 * block and control numbers are three separate numberings, and a change to the table has to keep
 * them in step.
 */
#include <gtest/gtest.h>

#include <set>

#include "BlockOwner.h"
#include "fire/FireParams.h"
#include "host/diag.h"

namespace {
struct FireParamsTest : ::testing::Test {
  void SetUp() override {
    // Created anew for each test and released with DeleteMe in TearDown, so values set by one test
    // do not reach the next.
    owner = new BlockOwner(FireBlockDescs, FIRE_BLOCK_COUNT, FIRE_PARAM_VERSION);
    owner->ResetParamsToDefaults();
  }
  void TearDown() override { owner->DeleteMe(); }
  BlockOwner* owner = nullptr;
};
}  // namespace

TEST_F(FireParamsTest, SixBlocksAtReferencesFiveToTen) {
  const int counts[] = {7, 7, 11, 17, 22, 11};
  const char* names[] = {"Appearance", "Topology and dynamics", "Particles and viewports",
                         "Fractals", "Color fractal mapping", "Miscellaneous"};
  int total = 0;
  for (int b = 0; b < FIRE_BLOCK_COUNT; ++b) {
    // The references before 5 do not belong to the parameter blocks, so block b is found at 5 + b.
    EXPECT_EQ(FireBlockDescs[b]->refIndex(), 5 + b);
    EXPECT_EQ(FireBlockDescs[b]->count(), counts[b]);
    EXPECT_STREQ(FireBlockDescs[b]->name(), names[b]);
    EXPECT_EQ(owner->GetReference(5 + b), owner->GetBlock(b));
    EXPECT_EQ(owner->GetBlock(b)->NumParams(), counts[b]);
    total += counts[b];
  }
  EXPECT_EQ(total, 75);
  EXPECT_EQ(FIRE_PARAM_COUNT, 75);
  // A set drops duplicates, so its size falls below 75 as soon as two parameters share an id.
  std::set<int> unique(FireParamIds, FireParamIds + FIRE_PARAM_COUNT);
  EXPECT_EQ(unique.size(), 75u) << "ids are unique across the blocks";
}

TEST_F(FireParamsTest, IdsThatSitOutsideTheirHundred) {
  // Start values that no found parameter has, so outputs left unset would be noticed.
  int block = -1, position = -1;
  ASSERT_TRUE(owner->findId(PB_FLAMMABILITY, block, position));
  EXPECT_EQ(block, 1);
  EXPECT_EQ(position, 5);
  // 1285 comes before 1284 in this block, so a position cannot be worked out from the id and has
  // to be looked up.
  ASSERT_TRUE(owner->findId(1285, block, position));
  EXPECT_EQ(block, 3);
  EXPECT_EQ(position, 15);
  ASSERT_TRUE(owner->findId(1284, block, position));
  EXPECT_EQ(block, 3);
  EXPECT_EQ(position, 16);
}

// Every id answers its default after a reset, through the getter of its type.
TEST_F(FireParamsTest, AllIdsAnswerTheirDefaults) {
  struct Case {
    int id;
    float value;
  };
  // Together with the integer table and Direction this covers all parameters: 52 + 22 + 1 = 75. A
  // new parameter needs an entry here as well as a new total.
  const Case floats[] = {{0, 1},      {2, 0.2f},   {3, 0.1f},   {5, 1},      {6, 0},
                         {256, 0.3f}, {257, 0.3f}, {517, 15},   {513, 55},   {514, 1},
                         {515, 1},    {520, 1000}, {521, 0.2f}, {522, 2},    {523, 0},
                         {768, 5},    {769, 3},    {770, 2},    {771, 0.8f}, {772, 10},
                         {773, 10},   {774, 40},   {775, 5},    {776, 3},    {777, 2},
                         {778, 0.8f}, {779, 18},   {780, 80},   {781, 0},    {1024, 4},
                         {1025, 2},   {1026, 0},   {1027, 0},   {1028, 0},   {1029, 0},
                         {1030, 1},   {1031, 1},   {1032, 2},   {1033, 2},   {1034, 1},
                         {1035, 0.2f}, {1036, 1},  {1037, 1},   {1038, 0},   {1039, 0},
                         {1040, 1},   {1041, 1},   {1042, 1},   {1043, 1},   {1044, 1},
                         {1045, 1},   {1289, 5}};
  struct IntCase {
    int id;
    int value;
  };
  const IntCase ints[] = {{1, 5},       {4, 0},       {258, 40},    {259, -32000}, {260, 15},
                          {261, 0},     {516, 2400},  {518, 0},     {519, 25},     {782, 0},
                          {1284, 0},    {1285, 0},    {1280, 1},    {1281, 1},     {1282, 1},
                          {1283, 1},    {1286, 1},    {1287, 0},    {1288, 1},     {1290, 15},
                          {1291, 5},    {1292, 8}};
  int checked = 1;  // Direction, below
  for (const Case& c : floats) {
    // -99 is nobody's default, so a getter that reports success without writing the value is
    // caught.
    float v = -99;
    Interval valid = FOREVER;
    EXPECT_EQ(owner->GetPBValue(c.id, 0, v, valid), 1) << c.id;
    EXPECT_FLOAT_EQ(v, c.value) << c.id;
    ++checked;
  }
  for (const IntCase& c : ints) {
    int v = -99;
    Interval valid = FOREVER;
    EXPECT_EQ(owner->GetPBValue(c.id, 0, v, valid), 1) << c.id;
    EXPECT_EQ(v, c.value) << c.id;
    ++checked;
  }
  Point3 dir;
  Interval valid = FOREVER;
  EXPECT_EQ(owner->GetPBValue(PB_DIRECTION, 0, dir, valid), 1);
  EXPECT_EQ(dir, Point3(0, 0, 1));
  EXPECT_EQ(checked, 75);
}

TEST_F(FireParamsTest, UndeclaredIdsAnswerZeroAndLeaveTheOutput) {
  // Numbers next to the used ranges, such as 7 after 6, 255 before 256 and 1293 after 1292, where
  // a wrong bound would show first.
  for (int id : {7, 255, 262, 524, 783, 1046, 1293, -1}) {
    float f = 42;
    int i = 42;
    // Three different components, so that a partial write to the point would be seen.
    Point3 p(4, 2, 0);
    Interval valid = FOREVER;
    EXPECT_EQ(owner->GetPBValue(id, 0, f, valid), 0);
    EXPECT_EQ(owner->GetPBValue(id, 0, i, valid), 0);
    EXPECT_EQ(owner->GetPBValue(id, 0, p, valid), 0);
    EXPECT_EQ(f, 42);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(p, Point3(4, 2, 0));
    EXPECT_EQ(owner->SetPBValue(id, 0, 1.0f), 0);
  }
}

TEST_F(FireParamsTest, SpinnerLimitsAndBindings) {
  const MBParamDesc* flames = owner->paramDesc(PB_NUMBER_OF_FLAMES);
  const MBParamDesc* segments = owner->paramDesc(PB_NUMBER_OF_SEGMENTS);
  EXPECT_EQ(flames->ui()->high, 10000000.0f);
  EXPECT_EQ(segments->ui()->high, 500.0f);
  const MBParamDesc* atTime = owner->paramDesc(PB_AT_TIME);
  EXPECT_EQ(atTime->ui()->spinType, EDITTYPE_TIME);
  EXPECT_EQ(owner->paramDesc(PB_FOLLOW_MOVEMENT)->ui()->spinType, EDITTYPE_TIME);
  // This is -2 to the power 31, which a float holds exactly, so the comparison needs no tolerance.
  EXPECT_EQ(atTime->ui()->low, -2147483648.0f);
  const MBParamDesc* type = owner->paramDesc(PB_COLOR_FRACTAL_TYPE);
  EXPECT_EQ(type->ui()->ctrlType, TYPE_RADIO);
  // The order of the buttons gives the value: 1033 stands for 0 and 1604 for 1.
  EXPECT_EQ(type->ui()->ctrlIds, (std::vector<int>{1033, 1604}));
  EXPECT_STREQ(owner->paramName(PB_FOLLOW_STRENGTH), "Follow stregth");
  EXPECT_STREQ(owner->paramName(9999), "<PARAMETER NAME NOT FOUND>");
  // The block's copies are positional.
  const MBBlockDesc* b2 = FireBlockDescs[2];
  // Within the block's own descriptions a parameter goes by its position, 4 here; ids() leads from
  // there to the id used by the owner.
  EXPECT_EQ(b2->uiDescs()[4].param, 4);
  EXPECT_EQ(b2->descIds()[4].id, 4u);
  EXPECT_EQ(b2->ids()[4], PB_FOLLOW_MOVEMENT);
  EXPECT_FALSE(b2->descIds()[5].animatable);  // "Update type"
}

TEST_F(FireParamsTest, HostAsksParameterNamesByPosition) {
  EXPECT_EQ(owner->GetBlock(1)->GetLocalName(5), "Flammability");
  EXPECT_EQ(owner->GetBlock(0)->GetLocalName(0), "Step size");
}

// A Fire rollout edited as a user would: spinners keep to their limits, time
// spinners hold whole ticks, radio buttons select their position.
TEST_F(FireParamsTest, RolloutControlsWriteThroughTheirLimits) {
  IParamMap* map = owner->createRenderRollout(1, nullptr, FireRolloutTemplates[1], 0);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Title(), "Topology and dynamics");
  EXPECT_EQ(map->Panel(), RolloutPanel::RenderSettings);
  EXPECT_EQ(map->TemplateId(), 114);
  // The call succeeds although 900 is too high, because the value is cut to the limit and then
  // written.
  EXPECT_TRUE(map->SetSpinnerValue(1529, 900, 0));  // "Number of segments" stops at 500
  int segments = 0;
  Interval valid = FOREVER;
  owner->GetPBValue(PB_NUMBER_OF_SEGMENTS, 0, segments, valid);
  EXPECT_EQ(segments, 500);
  // 1528 is another control of the same parameter and has to show the limited value, not the one
  // typed.
  EXPECT_EQ(map->ControlValue(1528), 500);
  EXPECT_TRUE(map->SetSpinnerValue(1548, 2000000, 0));  // "Number of flames" takes it
  int flames = 0;
  owner->GetPBValue(PB_NUMBER_OF_FLAMES, 0, flames, valid);
  EXPECT_EQ(flames, 2000000);
  EXPECT_TRUE(map->SetCheck(1738, true, 0));
  int perEmitter = 0;
  owner->GetPBValue(PB_PER_EMITTER, 0, perEmitter, valid);
  EXPECT_EQ(perEmitter, 1);
  // A button the rollout does not have is reported as false.
  EXPECT_FALSE(map->ClickRadio(9999, 0));
  DestroyParamMap(map);

  IParamMap* particles = owner->createRenderRollout(2, nullptr, FireRolloutTemplates[2], 0);
  EXPECT_TRUE(particles->ClickRadio(1014, 0));  // "Automatic update"
  int update = 0;
  owner->GetPBValue(PB_UPDATE_TYPE, 0, update, valid);
  EXPECT_EQ(update, 1);
  EXPECT_EQ(particles->ControlValue(1013), 0);
  // 250 is cut to 100. X and Z keep their defaults 0 and 1, which shows that a spinner writes its
  // own component alone.
  EXPECT_TRUE(particles->SetSpinnerValue(1524, 250, 0));  // Direction Y, limited to 100
  Point3 dir;
  owner->GetPBValue(PB_DIRECTION, 0, dir, valid);
  EXPECT_EQ(dir, Point3(0, 100, 1));
  // The fraction is dropped, not rounded: 480.7 becomes 480.
  EXPECT_TRUE(particles->SetSpinnerValue(1538, 480.7f, 0));  // "Follow movement", ticks
  int follow = 0;
  owner->GetPBValue(PB_FOLLOW_MOVEMENT, 0, follow, valid);
  EXPECT_EQ(follow, 480);
  DestroyParamMap(particles);
}
