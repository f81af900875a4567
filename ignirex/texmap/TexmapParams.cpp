// "Fractal params": the fractal texture map's parameter descriptions, with
// the controls of the rollout they are bound to.
#include "texmap/TexmapParams.h"

namespace {
MBParamDesc p4(TX_START_LOW_BOUND, "Start fractal low bound", TYPE_FLOAT, true, EDITTYPE_FLOAT,
               1491, 1497, -1000.0f, 1000.0f, 0.1f, 0.0f);
MBParamDesc p5(TX_END_LOW_BOUND, "End flame fractal bound", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1508,
               1510, -1000.0f, 1000.0f, 0.1f, 0.0f);
// Update reads each "Start" parameter as the value at h = 0 and its "End" partner as the value at
// h = 1, so the two need the same meaning and unit.
MBParamDesc p6(TX_START_HIGH_BOUND, "Start fractal high bound", TYPE_FLOAT, true, EDITTYPE_FLOAT,
               1583, 1584, -1000.0f, 1000.0f, 0.1f, 1.0f);
MBParamDesc p7(TX_END_HIGH_BOUND, "End fractal high bound", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1511,
               1585, -1000.0f, 1000.0f, 0.1f, 1.0f);
// Caps the level after the bounds are applied; at 2 it leaves the default high bound of 1 uncut
// for g up to 1.
MBParamDesc p8(TX_START_CLAMP, "Start fractal clamp level", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1574,
               1575, -1000.0f, 1000.0f, 0.1f, 2.0f);
MBParamDesc p9(TX_END_CLAMP, "End fractal clamp level", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1581,
               1582, -1000.0f, 1000.0f, 0.1f, 2.0f);
MBParamDesc p10(TX_START_TIGHTNESS, "Start fractal tightness", TYPE_FLOAT, true, EDITTYPE_FLOAT,
                1492, 1498, 0.0f, 100.0f, 0.1f, 1.0f);
MBParamDesc p11(TX_END_TIGHTNESS, "End fractal tightness", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1590,
                1591, 0.0f, 100.0f, 0.1f, 0.2f);
// Multiplies |x|, so a larger value narrows the flame: 1 reaches the edge at |x| = 1, 2 already at
// 0.5.
MBParamDesc p12(TX_START_EDGE, "Start color flame edge", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1572,
                1573, -100.0f, 100.0f, 0.5f, 1.0f);
MBParamDesc p13(TX_END_EDGE, "End color flame edge", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1592, 1593,
                -100.0f, 100.0f, 0.5f, 1.0f);
MBParamDesc p18(TX_START_AFFECT_BRIGHTNESS, "Start affect brightness", TYPE_FLOAT, true,
                EDITTYPE_FLOAT, 1588, 1589, -100.0f, 100.0f, 0.1f, 1.0f);
MBParamDesc p19(TX_END_AFFECT_BRIGHTNESS, "End affect brightness", TYPE_FLOAT, true, EDITTYPE_FLOAT,
                1596, 1597, -100.0f, 100.0f, 0.1f, 1.0f);
MBParamDesc p20(TX_START_AFFECT_COLOR_POS, "Start affect color pos", TYPE_FLOAT, true,
                EDITTYPE_FLOAT, 1598, 1600, -100.0f, 100.0f, 0.1f, 1.0f);
MBParamDesc p21(TX_END_AFFECT_COLOR_POS, "End affect color pos", TYPE_FLOAT, true, EDITTYPE_FLOAT,
                1599, 1601, -100.0f, 100.0f, 0.1f, 1.0f);
// Used as its inverse: 5 scales x by 0.2, and 0 turns the fractal off.
MBParamDesc p22(TX_COLOR_SIZE, "Color size", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1532, 1533, 0.0f,
                1000.0f, 0.1f, 5.0f);
MBParamDesc p23(TX_COLOR_LEVELS, "Color levels", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1530, 1531, 0.0f,
                100.0f, 1.0f, 3.0f);
MBParamDesc p24(TX_COLOR_GAP, "Color level gap", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1562, 1563,
                -100.0f, 100.0f, 0.1f, 0.2f);
MBParamDesc p25(TX_COLOR_SMOOTH, "Color level smooth", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1564, 1565,
                -100.0f, 100.0f, 0.1f, 0.8f);
MBParamDesc p26(TX_COLOR_SPEED, "Color speed", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1514, 1515,
                -1000.0f, 1000.0f, 1.0f, 10.0f);
// The delay in phase between h = 0 and h = 1; 60 amounts to 6 units of the fractal's time after
// the factor 0.1.
MBParamDesc p27(TX_COLOR_SHRINK, "Color shrink", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1493, 1499, 0.0f,
                100000.0f, 1.0f, 60.0f);
// Becomes an exponent on h: 0 gives 1, and the range ends give 1/101 and 101.
MBParamDesc p28(TX_MAPPING_BIAS, "Mapping bias", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1602, 1603,
                -100.0f, 100.0f, 0.5f, 0.0f);
MBParamDesc p29(TX_BRIGHTNESS, "Brightness", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1604, 1605, 0.0f,
                1000.0f, 0.1f, 0.2f);
// Multiplied by 8 in patternColor, so 0.1 lets a full subtracted colour take away 0.8 of the
// background when the brightness factor is 1.
MBParamDesc p30(TX_OPACITY, "Opacity", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1606, 1607, 0.0f, 1000.0f,
                0.1f, 0.1f);
MBParamDesc p31(TX_BACKGROUND, "Background", TYPE_RGBA, true, TYPE_COLORSWATCH, 1101, 0.0f, 0.0f,
                0.0f);
// Ids and captions belong together by position, and the count 2 is passed by hand, so another
// button means changing all three.
const int fractalTypeIds[] = {1102, 1103};
const char* const fractalTypeCaptions[] = {"Turbulence", "Plasmatic"};
MBParamDesc p32(TX_FRACTAL_TYPE, "Fractal type", TYPE_INT, false, TYPE_RADIO, fractalTypeIds,
                fractalTypeCaptions, 2, 0.0f);
// Update does not read this one, so changing it leaves the colours as they are.
MBParamDesc p33(TX_BASE_TIME, "Base time", TYPE_INT, true, EDITTYPE_TIME, 1608, 1609, 0.0f, 1000.0f,
                0.1f, 0.0f);
const int showIds[] = {1104, 1032};
const char* const showCaptions[] = {"Emitted", "Subtracted"};
// Chooses what the editor displays; patternColor uses both pairs of palettes whatever it is set
// to. The map reads it at time 0.
MBParamDesc p34(TX_SHOW_COLORS, "Show colors", TYPE_INT, false, TYPE_RADIO, showIds, showCaptions,
                2, 0.0f);

// Objects in one file are constructed from top to bottom, so the descriptions must stay above the
// block that receives their addresses. A new description takes effect only once it is listed here;
// the count below follows by itself.
MBParamDesc* const params[] = {&p4,  &p5,  &p6,  &p7,  &p8,  &p9,  &p10, &p11, &p12,
                               &p13, &p18, &p19, &p20, &p21, &p22, &p23, &p24, &p25,
                               &p26, &p27, &p28, &p29, &p30, &p31, &p32, &p33, &p34};
MBBlockDesc block("Fractal params", params, int(sizeof params / sizeof params[0]), TX_REF_BLOCK);
}  // namespace

// The length 1 must match the count the map's constructor gives to MultiBlock, and this entry is
// the block that GetBlock(0) returns.
MBBlockDesc* const TexmapBlockDescs[1] = {&block};
