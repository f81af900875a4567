// The generator helper's parameter descriptions: block 0 "General" (display)
// at reference 10, block 1 "Parameters" (the flames) at reference 11.
#include "helpers/IgnirexGen.h"

namespace {
// Sets up the static tables that describe a generator helper's two parameter blocks. Each
// descriptor ties a parameter id to its caption, value type, control and, where it has them,
// numeric limits. An array puts the descriptors in order, a block description joins the array to
// its count and reference slot, and the table at the end gathers both blocks. The descriptors sit
// in an unnamed namespace, so other files reach them through that table. A new parameter needs a
// descriptor, a place in the array and a higher count.
constexpr float BIG = 1e6f;

MBParamDesc g0(GEN_ICON_SIZE, "Icon size", TYPE_FLOAT, false, EDITTYPE_FLOAT, 1063, 1093, -1e9f,
               1e9f, 1.0f, 10.0f);
MBParamDesc g1(GEN_SHOW_GIZMO, "Show gizmo", TYPE_INT, false, TYPE_SINGLECHEKBOX, 1096, 1.0f);
MBParamDesc g2(GEN_SMART_UPDATE, "Smart update", TYPE_INT, false, TYPE_SINGLECHEKBOX, 1095, 1.0f);
MBParamDesc g3(GEN_DISPLAY_FLAMES, "Display flames", TYPE_INT, false, EDITTYPE_INT, 1064, 1094,
               0.0f, 100.0f, 1.0f, 100.0f);
// The order here fixes each parameter's position in the block. The 4 passed below must equal the
// number of entries, because the pointer to the array carries no length.
MBParamDesc* const generalParams[] = {&g0, &g1, &g2, &g3};
MBBlockDesc general("General", generalParams, 4, GEN_REF_GENERAL);

// These two arrays run in parallel: 1096 goes with "Original spline" and 1097 with "Sub-splines".
// The 2 in the descriptor below must match the length of both.
const int typeIds[] = {1096, 1097};
const char* const typeCaptions[] = {"Original spline", "Sub-splines"};
MBParamDesc p256(GEN_GENERATION_TYPE, "Generation type", TYPE_INT, false, TYPE_RADIO, typeIds,
                 typeCaptions, 2, 1.0f);
MBParamDesc p257(GEN_SWAP_NORMALS, "Swap normals", TYPE_INT, false, TYPE_SINGLECHEKBOX, 1072, 0.0f);
MBParamDesc p258(GEN_PHASE, "Phase", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1495, 1501, -BIG, BIG, 0.01f,
                 0.0f);
MBParamDesc p259(GEN_NUMBER_OF_FLAMES, "Number of flames", TYPE_INT, true, EDITTYPE_INT, 1493, 1499,
                 1.0f, BIG, 1.0f, 10.0f);
MBParamDesc p260(GEN_NUMBER_OF_SEGMENTS, "Number of segments", TYPE_INT, false, EDITTYPE_INT, 1494,
                 1500, 1.0f, BIG, 1.0f, 5.0f);
MBParamDesc p261(GEN_LENGTH, "Length", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1091, 1092, -BIG, BIG, 1.0f,
                 10.0f);
MBParamDesc p262(GEN_FLAME_LENGTH_STEP, "Flame length step", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1496,
                 1502, -BIG, BIG, 0.1f, 0.0f);
MBParamDesc p263(GEN_SPLINE_LENGTH_STEP, "Spline length step", TYPE_FLOAT, true, EDITTYPE_FLOAT,
                 1491, 1497, -BIG, BIG, 0.1f, 0.0f);
// Holds a place between "Spline length step" and "Bend U": taking it out would move the later
// parameters up one position and require a count of 18.
MBParamDesc p264(GEN_NOT_USED, "<not used>", TYPE_INT, false, EDITTYPE_INT, 1492, 1498, -BIG, BIG,
                 1.0f, 123456.0f);
MBParamDesc p265(GEN_BEND_U, "Bend U", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1067, 1068, -BIG, BIG, 0.1f,
                 0.0f);
MBParamDesc p266(GEN_BEND_V, "Bend V", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1073, 1074, -BIG, BIG, 0.1f,
                 0.0f);
MBParamDesc p267(GEN_FLAME_BEND_U_STEP, "Flame bend U step", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1077,
                 1078, -BIG, BIG, 0.1f, 0.0f);
MBParamDesc p268(GEN_FLAME_BEND_V_STEP, "Flame bend V step", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1079,
                 1080, -BIG, BIG, 0.1f, 0.0f);
MBParamDesc p269(GEN_SPLINE_BEND_U_STEP, "Spline bend U step", TYPE_FLOAT, true, EDITTYPE_FLOAT,
                 1081, 1082, -BIG, BIG, 0.1f, 0.0f);
MBParamDesc p270(GEN_SPLINE_BEND_V_STEP, "Spline bend V step", TYPE_FLOAT, true, EDITTYPE_FLOAT,
                 1083, 1084, -BIG, BIG, 0.1f, 0.0f);
MBParamDesc p271(GEN_ROTATE_U, "Rotate U", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1075, 1076, -BIG, BIG,
                 0.1f, 0.0f);
MBParamDesc p272(GEN_ROTATE_V, "Rotate V", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1093, 1094, -BIG, BIG,
                 0.1f, 0.0f);
MBParamDesc p273(GEN_U_TURNS, "U turns", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1085, 1086, -BIG, BIG,
                 0.1f, 0.0f);
MBParamDesc p274(GEN_V_TURNS, "V turns", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1095, 1098, -BIG, BIG,
                 0.1f, 0.0f);
MBParamDesc* const flameParams[] = {&p256, &p257, &p258, &p259, &p260, &p261, &p262,
                                    &p263, &p264, &p265, &p266, &p267, &p268, &p269,
                                    &p270, &p271, &p272, &p273, &p274};
// The count covers p256 to p274: 274 - 256 + 1 = 19.
MBBlockDesc parameters("Parameters", flameParams, 19, GEN_REF_PARAMETERS);
}  // namespace

MBBlockDesc* const GenBlockDescs[GEN_BLOCK_COUNT] = {&general, &parameters};
