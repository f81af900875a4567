// The Fire's parameter descriptions: one block per rollout, positions in
// table order (the saved layout table and the version conversion rely on it).
#include "fire/FireParams.h"

namespace {
// Time spinners span the whole 32-bit tick range, written as floats.

// Block 0, "Appearance".
MBParamDesc p0(PB_STEP_SIZE, "Step size", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1494, 1500, 0.0f,
               1000.0f, 0.25f, 1.0f);
// The minimum of 1 keeps the spinner from reaching zero steps. Bounds, increment and default are
// passed as floats for integer parameters too, so 5.0f stands for the integer 5.
MBParamDesc p1(PB_SMOOTH_STEPS, "Smooth steps", TYPE_INT, true, EDITTYPE_INT, 1576, 1577, 1.0f,
               1000.0f, 1.0f, 5.0f);
MBParamDesc p2(PB_BRIGHTNESS, "Brightness", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1490, 1496, 0.0f,
               100.0f, 0.1f, 0.2f);
// Position 3 of the block. The version conversion copies values by position, not by id, so a
// parameter inserted above this one would shift what older scenes load into everything below it.
MBParamDesc p3(PB_DENSITY, "Density", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1509, 1547, 0.0f, 100.0f,
               0.1f, 0.1f);
// Control ids and captions run in parallel, and the index is the stored value: 0 is "Emitted", 1
// is "Subtracted". Swapping the entries would turn the meaning of saved scenes around.
const int p4Ids[] = {1605, 1032};
const char* const p4Captions[] = {"Emitted", "Subtracted"};
// Fire::fieldMode and setFieldMode read and write this same value, and the assertion beside them
// ties 1 to the subtracted mode. A third choice needs the count here, both arrays and
// FIRE_FIELD_MODE_COUNT changed together.
MBParamDesc p4(PB_SUB_ADD_COLOR, "Sub/Add color", TYPE_INT, false, TYPE_RADIO, p4Ids, p4Captions, 2,
               0.0f);
MBParamDesc p5(PB_ALPHA_MULTIPLIER, "Alpha multiplier", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1060,
               1061, 0.0f, 100.0f, 0.1f, 1.0f);
// Position 6, the other slot that the conversion of blocks below version 9 fills by number, with
// 0.0. Moving it would put that value into another parameter.
MBParamDesc p6(PB_ALPHA_BASE_LEVEL, "Alpha base level", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1578,
               1579, 0.0f, 100.0f, 0.1f, 0.0f);
// The order of this list defines the positions, which are what block code indexes by. For this
// block position and id agree, 0 to 6, but that does not hold for every block.
MBParamDesc* const block0Params[] = {&p0, &p1, &p2, &p3, &p4, &p5, &p6};
// The count is given by hand and has to match the list above. Objects in one source file are
// constructed in order of definition, so the descriptions exist before the block that points at
// them; keep the block last.
MBBlockDesc block0("Appearance", block0Params, 7, 5);

// Block 1, "Topology and dynamics".
MBParamDesc p256(PB_SPAWN_RATE, "Spawn Rate", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1536, 1544, 0.0f,
                 100000.0f, 1.0f, 0.3f);
MBParamDesc p257(PB_KILL_RATE, "Kill Rate", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1516, 1519, 0.0f,
                 100000.0f, 1.0f, 0.3f);
// The bounds of an integer parameter stay exact as floats up to 16777216, so 10000000 loses
// nothing. A larger limit could be rounded.
MBParamDesc p258(PB_NUMBER_OF_FLAMES, "Number of flames", TYPE_INT, false, EDITTYPE_INT, 1548, 1578,
                 0.0f, 10000000.0f, 1.0f, 40.0f);
// 2147483647 has no exact float, so the upper bound is the nearest one, 2147483648, which is one
// past the largest int. The default of -32000 lies well before time 0.
MBParamDesc p259(PB_AT_TIME, "...at time", TYPE_INT, false, EDITTYPE_TIME, 1579, 1580,
                 -2147483648.0f, 2147483648.0f, -1.0f, -32000.0f);
MBParamDesc p260(PB_NUMBER_OF_SEGMENTS, "Number of segments", TYPE_INT, false, EDITTYPE_INT, 1528,
                 1529, 0.0f, 500.0f, 1.0f, 15.0f);
// The id belongs to the 512 series of block 2, yet the parameter lives here at position 5. Before
// version 11 it sat in block 2, and the conversion fetches it from there. The id stayed the same,
// so a block cannot be worked out from an id by dividing by 256.
MBParamDesc p517(PB_FLAMMABILITY, "Flammability", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1505, 1549,
                 0.0f, 1000000000.0f, 1.0f, 15.0f);
MBParamDesc p261(PB_PER_EMITTER, "Per emitter", TYPE_INT, false, TYPE_SINGLECHEKBOX, 1738, 0.0f);
// Position 5 has to remain "Flammability": the conversion tests for block 1, position 5 by number
// when it redirects the read to block 2.
MBParamDesc* const block1Params[] = {&p256, &p257, &p258, &p259, &p260, &p517, &p261};
MBBlockDesc block1("Topology and dynamics", block1Params, 7, 6);

// Block 2, "Particles and viewports".
MBParamDesc p512(PB_DIRECTION, "Direction", TYPE_POINT3, true, EDITTYPE_FLOAT, 1522, 1527, 1524,
                 1541, 1526, 1542, -100.0f, 100.0f, 0.1f, 0.0f, 0.0f, 1.0f);
// Blocks below version 10 and the oldest format stored this in larger units, so loading multiplies
// by 15: a stored 4 becomes 60. The default of 55 is in the present units and must not be scaled.
// Negative lengths are within the range.
MBParamDesc p513(PB_LENGTH, "Length", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1507, 1550, -1000000000.0f,
                 1000000000.0f, 1.0f, 55.0f);
MBParamDesc p514(PB_INITIAL_SPEED, "Initial speed", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1520, 1521,
                 -1000.0f, 1000.0f, 0.1f, 1.0f);
MBParamDesc p515(PB_CLOSE_TO_EMITTER, "Close to emitter", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1534,
                 1543, 0.0f, 100.0f, 0.1f, 1.0f);
// A time like "...at time", with the same bounds and increment, but held as an integer and flagged
// true where that one is flagged false.
MBParamDesc p516(PB_FOLLOW_MOVEMENT, "Follow movement", TYPE_INT, true, EDITTYPE_TIME, 1538, 1545,
                 -2147483648.0f, 2147483648.0f, -1.0f, 2400.0f);
// The index is the stored value again: 0 is "Manual update", which is also the default, and 1 is
// "Automatic update".
const int p518Ids[] = {1013, 1014};
const char* const p518Captions[] = {"Manual update", "Automatic update"};
// Position 5 now, but position 6 in blocks before version 11, when "Flammability" stood in front
// of it. The conversion adds one to the source position from here on.
MBParamDesc p518(PB_UPDATE_TYPE, "Update type", TYPE_INT, false, TYPE_RADIO, p518Ids, p518Captions,
                 2, 0.0f);
// A whole percentage, not a fraction: the default 25 means a quarter of the flames.
MBParamDesc p519(PB_PERCENT_OF_FLAMES_IN_VIEWPORTS, "Percent of flames in viewports", TYPE_INT,
                 false, EDITTYPE_INT, 1518, 1551, 0.0f, 100.0f, 1.0f, 25.0f);
// The oldest format kept the inverse square of this range. A stored 0.0001 turns into 1 /
// sqrt(0.0001) = 100, and a stored 0 or less into 1000, which equals the default.
MBParamDesc p520(PB_FLAME_ATTRACTION_RANGE, "Flame attraction range", TYPE_FLOAT, true,
                 EDITTYPE_FLOAT, 1566, 1567, 0.0f, 1000000.0f, 1.0f, 1000.0f);
MBParamDesc p521(PB_FLAME_ATTRACTION_STRENGTH, "Flame attraction strength", TYPE_FLOAT, true,
                 EDITTYPE_FLOAT, 1568, 1569, -100.0f, 100.0f, 0.1f, 0.2f);
// The minimum lies just above zero, so the spinner cannot produce an exact 0.
MBParamDesc p522(PB_FOLLOW_STRENGTH, "Follow stregth", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1552, 1553,
                 0.000001f, 100.0f, 1.0f, 2.0f);
// The last position, 10, is absent from blocks before version 11. The conversion copies ten values
// and sets this one to 0, the same as the default, so older flames keep an unvaried length.
MBParamDesc p523(PB_LENGTH_VARIATION, "Length variation (%)", TYPE_FLOAT, true, EDITTYPE_FLOAT,
                 1096, 1097, 0.0f, 1000000000.0f, 1.0f, 0.0f);
// Ids and positions part after the fifth entry, since 517 is missing: id 518 is at position 5 and
// id 523 at position 10. For a block before version 11, new position 9 is read from old position
// 10.
MBParamDesc* const block2Params[] = {&p512, &p513, &p514, &p515, &p516, &p518,
                                     &p519, &p520, &p521, &p522, &p523};
MBBlockDesc block2("Particles and viewports", block2Params, 11, 7);

// Block 3, "Fractals".
MBParamDesc p768(PB_DISTORTION_SIZE, "Distortion size", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1535,
                 1540, 0.0f, 1000.0f, 0.1f, 5.0f);
// Levels are a float, so fractional counts such as 2.5 are valid values and can be animated
// through without jumps in the parameter itself.
MBParamDesc p769(PB_DISTORTION_LEVELS, "Distortion levels", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1556,
                 1557, 0.0f, 100.0f, 1.0f, 3.0f);
MBParamDesc p770(PB_DISTORTION_LEVEL_GAP, "Distortion level gap", TYPE_FLOAT, true, EDITTYPE_FLOAT,
                 1558, 1559, -100.0f, 100.0f, 0.1f, 2.0f);
MBParamDesc p771(PB_DISTORTION_LEVEL_SMOOTH, "Distortion level smooth", TYPE_FLOAT, true,
                 EDITTYPE_FLOAT, 1560, 1561, -100.0f, 100.0f, 0.1f, 0.8f);
MBParamDesc p772(PB_DISTORTION_SPEED, "Distortion speed", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1517,
                 1523, -1000.0f, 1000.0f, 1.0f, 10.0f);
MBParamDesc p773(PB_DISTORTION_STRENGTH, "Distortion strength", TYPE_FLOAT, true, EDITTYPE_FLOAT,
                 1537, 1539, 0.0f, 1000.0f, 1.0f, 10.0f);
MBParamDesc p774(PB_DISTORTION_SHRINK, "Distortion shrink", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1501,
                 1506, 0.0f, 100000.0f, 1.0f, 40.0f);
// The colour fractal repeats the distortion fractal's size, levels, gap and smooth with equal
// ranges and defaults. Only its speed (18 against 10) and shrink (80 against 40) start out
// differently, and it has no strength.
MBParamDesc p775(PB_COLOR_SIZE, "Color size", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1532, 1533, 0.0f,
                 1000.0f, 0.1f, 5.0f);
MBParamDesc p776(PB_COLOR_LEVELS, "Color levels", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1530, 1531,
                 0.0f, 100.0f, 1.0f, 3.0f);
MBParamDesc p777(PB_COLOR_LEVEL_GAP, "Color level gap", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1562,
                 1563, -100.0f, 100.0f, 0.1f, 2.0f);
MBParamDesc p778(PB_COLOR_LEVEL_SMOOTH, "Color level smooth", TYPE_FLOAT, true, EDITTYPE_FLOAT,
                 1564, 1565, -100.0f, 100.0f, 0.1f, 0.8f);
MBParamDesc p779(PB_COLOR_SPEED, "Color speed", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1514, 1515,
                 -1000.0f, 1000.0f, 1.0f, 18.0f);
MBParamDesc p780(PB_COLOR_SHRINK, "Color shrink", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1493, 1499,
                 0.0f, 100000.0f, 1.0f, 80.0f);
// Control ids 1588 and 1589 occur again in block 4. That works because each block has its own
// dialog template; an id has to be unique only within one block.
MBParamDesc p781(PB_MAPPING_BIAS, "Mapping bias", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1588, 1589,
                 -100.0f, 100.0f, 0.5f, 0.0f);
MBParamDesc p782(PB_RANDOMIZE, "Randomize", TYPE_INT, false, TYPE_SINGLECHEKBOX, 1737, 0.0f);
const int p1285Ids[] = {1039, 1040};
const char* const p1285Captions[] = {"By flame origin", "By value"};
// Ids 1285 and 1284 come from the series used by block 5, and 1285 stands first. Sorting by id
// would swap positions 15 and 16 and mix up the two radio values in saved scenes.
MBParamDesc p1285(PB_INTERPOLATION_OF_COLOR_FRACTAL, "Interpolation of color fractal", TYPE_INT,
                  false, TYPE_RADIO, p1285Ids, p1285Captions, 2, 0.0f);
const int p1284Ids[] = {1033, 1604};
const char* const p1284Captions[] = {"Turbulence", "Plasmatic"};
MBParamDesc p1284(PB_COLOR_FRACTAL_TYPE, "Color fractal type", TYPE_INT, false, TYPE_RADIO,
                  p1284Ids, p1284Captions, 2, 0.0f);
// Positions 0 to 14 follow ids 768 to 782; the last two entries break that run, so code must look
// a position up rather than subtract 768.
MBParamDesc* const block3Params[] = {&p768, &p769, &p770, &p771, &p772, &p773, &p774,  &p775, &p776,
                                     &p777, &p778, &p779, &p780, &p781, &p782, &p1285, &p1284};
MBBlockDesc block3("Fractals", block3Params, 17, 8);

// Block 4, "Color fractal mapping".
MBParamDesc p1024(PB_START_FLAME_WIDTH, "Start flame width", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1503,
                  1504, -100000.0f, 100000.0f, 0.1f, 4.0f);
MBParamDesc p1025(PB_END_FLAME_WIDTH, "End flame width", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1495,
                  1502, -100000.0f, 100000.0f, 0.1f, 2.0f);
MBParamDesc p1026(PB_START_FLAME_VARIATION, "Start flame variation", TYPE_FLOAT, true,
                  EDITTYPE_FLOAT, 1554, 1555, -100000.0f, 100000.0f, 1.0f, 0.0f);
MBParamDesc p1027(PB_END_FLAME_VARIATION, "End flame variation", TYPE_FLOAT, true, EDITTYPE_FLOAT,
                  1512, 1525, -100000.0f, 100000.0f, 1.0f, 0.0f);
// Low and high bounds share the range -1000 to 1000 and are limited separately. Nothing in these
// descriptions keeps a low bound under its high bound, so code using them has to cope with equal
// or reversed values.
MBParamDesc p1028(PB_START_FRACTAL_LOW_BOUND, "Start fractal low bound", TYPE_FLOAT, true,
                  EDITTYPE_FLOAT, 1491, 1497, -1000.0f, 1000.0f, 0.1f, 0.0f);
MBParamDesc p1029(PB_END_FLAME_FRACTAL_BOUND, "End flame fractal bound", TYPE_FLOAT, true,
                  EDITTYPE_FLOAT, 1508, 1510, -1000.0f, 1000.0f, 0.1f, 0.0f);
MBParamDesc p1030(PB_START_FRACTAL_HIGH_BOUND, "Start fractal high bound", TYPE_FLOAT, true,
                  EDITTYPE_FLOAT, 1583, 1584, -1000.0f, 1000.0f, 0.1f, 1.0f);
MBParamDesc p1031(PB_END_FRACTAL_HIGH_BOUND, "End fractal high bound", TYPE_FLOAT, true,
                  EDITTYPE_FLOAT, 1511, 1585, -1000.0f, 1000.0f, 0.1f, 1.0f);
MBParamDesc p1032(PB_START_FRACTAL_CLAMP_LEVEL, "Start fractal clamp level", TYPE_FLOAT, true,
                  EDITTYPE_FLOAT, 1574, 1575, -1000.0f, 1000.0f, 0.1f, 2.0f);
MBParamDesc p1033(PB_END_FRACTAL_CLAMP_LEVEL, "End fractal clamp level", TYPE_FLOAT, true,
                  EDITTYPE_FLOAT, 1581, 1582, -1000.0f, 1000.0f, 0.1f, 2.0f);
MBParamDesc p1034(PB_START_FRACTAL_TIGHTNESS, "Start fractal tightness", TYPE_FLOAT, true,
                  EDITTYPE_FLOAT, 1492, 1498, 0.0f, 100.0f, 0.1f, 1.0f);
// Start and end defaults differ for this pair, 1.0 against 0.2, as they do for the flame widths, 4
// against 2. The remaining pairs in the block begin with equal values.
MBParamDesc p1035(PB_END_FRACTAL_TIGHTNESS, "End fractal tightness", TYPE_FLOAT, true,
                  EDITTYPE_FLOAT, 1590, 1591, 0.0f, 100.0f, 0.1f, 0.2f);
MBParamDesc p1036(PB_START_COLOR_FLAME_EDGE, "Start color flame edge", TYPE_FLOAT, true,
                  EDITTYPE_FLOAT, 1572, 1573, -100.0f, 100.0f, 0.5f, 1.0f);
MBParamDesc p1037(PB_END_COLOR_FLAME_EDGE, "End color flame edge", TYPE_FLOAT, true, EDITTYPE_FLOAT,
                  1592, 1593, -100.0f, 100.0f, 0.5f, 1.0f);
MBParamDesc p1038(PB_START_CROP_FLAME, "Start crop flame", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1586,
                  1587, -100.0f, 100.0f, 0.5f, 0.0f);
MBParamDesc p1039(PB_END_CROP_FLAME, "End crop flame", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1594, 1595,
                  -100.0f, 100.0f, 0.5f, 0.0f);
MBParamDesc p1040(PB_FADE_START, "Fade start", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1570, 1571,
                  -1000.0f, 1000.0f, 0.1f, 1.0f);
MBParamDesc p1041(PB_FADE_END, "Fade end", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1513, 1546, -1000.0f,
                  1000.0f, 0.1f, 1.0f);
MBParamDesc p1042(PB_START_AFFECT_BRIGHTNESS, "Start affect brightness", TYPE_FLOAT, true,
                  EDITTYPE_FLOAT, 1588, 1589, -100.0f, 100.0f, 0.1f, 1.0f);
MBParamDesc p1043(PB_END_AFFECT_BRIGHTNESS, "End affect brightness", TYPE_FLOAT, true,
                  EDITTYPE_FLOAT, 1596, 1597, -100.0f, 100.0f, 0.1f, 1.0f);
MBParamDesc p1044(PB_START_AFFECT_COLOR_POS, "Start affect color pos", TYPE_FLOAT, true,
                  EDITTYPE_FLOAT, 1598, 1600, -100.0f, 100.0f, 0.1f, 1.0f);
MBParamDesc p1045(PB_END_AFFECT_COLOR_POS, "End affect color pos", TYPE_FLOAT, true, EDITTYPE_FLOAT,
                  1599, 1601, -100.0f, 100.0f, 0.1f, 1.0f);
// Start and end values alternate, and each id is its position plus 1024: 1045 is at position 21.
// New entries belong at the end so that saved positions stay valid.
MBParamDesc* const block4Params[] = {&p1024, &p1025, &p1026, &p1027, &p1028, &p1029, &p1030, &p1031,
                                     &p1032, &p1033, &p1034, &p1035, &p1036, &p1037, &p1038, &p1039,
                                     &p1040, &p1041, &p1042, &p1043, &p1044, &p1045};
MBBlockDesc block4("Color fractal mapping", block4Params, 22, 9);

// Block 5, "Miscellaneous".
MBParamDesc p1280(PB_TRACE_EMITTER, "Trace emitter", TYPE_INT, false, TYPE_SINGLECHEKBOX, 1035,
                  1.0f);
MBParamDesc p1281(PB_USE_ORIGINAL_OBJECT, "Use original object", TYPE_INT, false,
                  TYPE_SINGLECHEKBOX, 1036, 1.0f);
MBParamDesc p1282(PB_USE_PASS_1_DATA, "Use pass 1 data", TYPE_INT, false, TYPE_SINGLECHEKBOX, 1037,
                  1.0f);
MBParamDesc p1283(PB_CLIP_AGAINST_EMITTER, "Clip against emitter", TYPE_INT, false,
                  TYPE_SINGLECHEKBOX, 1038, 1.0f);
// Id 1286 is at position 4, because 1284 and 1285 went to block 3.
MBParamDesc p1286(PB_SHOW_PROGRESS_WINDOW, "Show progress window", TYPE_INT, false,
                  TYPE_SINGLECHEKBOX, 1025, 1.0f);
const int p1287Ids[] = {1041, 1043};
const char* const p1287Captions[] = {"Smart", "None (always raytrace)"};
MBParamDesc p1287(PB_RAYTRACING_DETECTION, "Raytracing detection", TYPE_INT, false, TYPE_RADIO,
                  p1287Ids, p1287Captions, 2, 0.0f);
// Position 6 is the last one taken over from a version 7 block, for which the conversion copies
// seven values.
MBParamDesc p1288(PB_RENDER_ATMOSPHERE, "Render atmosphere", TYPE_INT, false, TYPE_SINGLECHEKBOX,
                  1026, 1.0f);
// From this entry to the end of the block, a version 7 scene gets the defaults: 5.0, 15, 5 and 8.
// Changing one of them changes how such scenes load. The minimum above zero keeps the leaf size
// positive.
MBParamDesc p1289(PB_MINIMUM_LEAF_SIZE, "Minimum leaf size", TYPE_FLOAT, false, EDITTYPE_FLOAT,
                  1104, 1105, 0.0001f, 100.0f, 0.01f, 5.0f);
MBParamDesc p1290(PB_SEGMENTS_IN_LEAF, "Segments in leaf", TYPE_INT, false, EDITTYPE_INT, 1611,
                  1548, 1.0f, 10000000.0f, 1.0f, 15.0f);
// The limit of 32000 MB is about 33.5 thousand million bytes, so a conversion to bytes needs
// 64-bit arithmetic.
MBParamDesc p1291(PB_STRUCTURE_MEMORY_MB, "Structure memory (MB)", TYPE_INT, false, EDITTYPE_INT,
                  1511, 1549, 1.0f, 32000.0f, 1.0f, 5.0f);
MBParamDesc p1292(PB_DATA_MEMORY_MB, "Data memory (MB)", TYPE_INT, false, EDITTYPE_INT, 1106, 1550,
                  1.0f, 32000.0f, 1.0f, 8.0f);
MBParamDesc* const block5Params[] = {&p1280, &p1281, &p1282, &p1283, &p1286, &p1287,
                                     &p1288, &p1289, &p1290, &p1291, &p1292};
MBBlockDesc block5("Miscellaneous", block5Params, 11, 10);
}  // namespace

// The index is the block number that the conversion compares with literals (0, 1, 2 and 5), so the
// order is fixed. The header's extern declaration gives these const arrays external linkage;
// without that include they would be private to this source file.
MBBlockDesc* const FireBlockDescs[FIRE_BLOCK_COUNT] = {&block0, &block1, &block2,
                                                       &block3, &block4, &block5};
// Same index as the block list. The last number leaves the run 113 to 117, so a template cannot be
// computed from the block number.
const int FireRolloutTemplates[FIRE_BLOCK_COUNT] = {113, 114, 115, 116, 117, 124};
// Repeats the ids of the six block lists in the same order, 7 + 7 + 11 + 17 + 22 + 11 = 75. The
// array takes its size from the entries, so the compiler does not compare it with
// FIRE_PARAM_COUNT; a new parameter needs its enum value, description, block list and count, an
// entry here and a new total.
const int FireParamIds[] = {PB_STEP_SIZE,
                            PB_SMOOTH_STEPS,
                            PB_BRIGHTNESS,
                            PB_DENSITY,
                            PB_SUB_ADD_COLOR,
                            PB_ALPHA_MULTIPLIER,
                            PB_ALPHA_BASE_LEVEL,
                            PB_SPAWN_RATE,
                            PB_KILL_RATE,
                            PB_NUMBER_OF_FLAMES,
                            PB_AT_TIME,
                            PB_NUMBER_OF_SEGMENTS,
                            PB_FLAMMABILITY,
                            PB_PER_EMITTER,
                            PB_DIRECTION,
                            PB_LENGTH,
                            PB_INITIAL_SPEED,
                            PB_CLOSE_TO_EMITTER,
                            PB_FOLLOW_MOVEMENT,
                            PB_UPDATE_TYPE,
                            PB_PERCENT_OF_FLAMES_IN_VIEWPORTS,
                            PB_FLAME_ATTRACTION_RANGE,
                            PB_FLAME_ATTRACTION_STRENGTH,
                            PB_FOLLOW_STRENGTH,
                            PB_LENGTH_VARIATION,
                            PB_DISTORTION_SIZE,
                            PB_DISTORTION_LEVELS,
                            PB_DISTORTION_LEVEL_GAP,
                            PB_DISTORTION_LEVEL_SMOOTH,
                            PB_DISTORTION_SPEED,
                            PB_DISTORTION_STRENGTH,
                            PB_DISTORTION_SHRINK,
                            PB_COLOR_SIZE,
                            PB_COLOR_LEVELS,
                            PB_COLOR_LEVEL_GAP,
                            PB_COLOR_LEVEL_SMOOTH,
                            PB_COLOR_SPEED,
                            PB_COLOR_SHRINK,
                            PB_MAPPING_BIAS,
                            PB_RANDOMIZE,
                            PB_INTERPOLATION_OF_COLOR_FRACTAL,
                            PB_COLOR_FRACTAL_TYPE,
                            PB_START_FLAME_WIDTH,
                            PB_END_FLAME_WIDTH,
                            PB_START_FLAME_VARIATION,
                            PB_END_FLAME_VARIATION,
                            PB_START_FRACTAL_LOW_BOUND,
                            PB_END_FLAME_FRACTAL_BOUND,
                            PB_START_FRACTAL_HIGH_BOUND,
                            PB_END_FRACTAL_HIGH_BOUND,
                            PB_START_FRACTAL_CLAMP_LEVEL,
                            PB_END_FRACTAL_CLAMP_LEVEL,
                            PB_START_FRACTAL_TIGHTNESS,
                            PB_END_FRACTAL_TIGHTNESS,
                            PB_START_COLOR_FLAME_EDGE,
                            PB_END_COLOR_FLAME_EDGE,
                            PB_START_CROP_FLAME,
                            PB_END_CROP_FLAME,
                            PB_FADE_START,
                            PB_FADE_END,
                            PB_START_AFFECT_BRIGHTNESS,
                            PB_END_AFFECT_BRIGHTNESS,
                            PB_START_AFFECT_COLOR_POS,
                            PB_END_AFFECT_COLOR_POS,
                            PB_TRACE_EMITTER,
                            PB_USE_ORIGINAL_OBJECT,
                            PB_USE_PASS_1_DATA,
                            PB_CLIP_AGAINST_EMITTER,
                            PB_SHOW_PROGRESS_WINDOW,
                            PB_RAYTRACING_DETECTION,
                            PB_RENDER_ATMOSPHERE,
                            PB_MINIMUM_LEAF_SIZE,
                            PB_SEGMENTS_IN_LEAF,
                            PB_STRUCTURE_MEMORY_MB,
                            PB_DATA_MEMORY_MB};
