// The vector helper's parameter descriptions: block 0 "Display" at
// reference 10, block 1 "Parameters" at reference 11.
#include "helpers/IgnirexVec.h"

namespace {
MBParamDesc d0(VEC_ICON_SIZE, "Icon size", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1063, 1064, 0.0f,
               1000.0f, 1.0f, 10.0f);
MBParamDesc* const displayParams[] = {&d0};
MBBlockDesc display("Display", displayParams, 1, VEC_REF_DISPLAY);

MBParamDesc p256(VEC_LENGTH, "Length", TYPE_FLOAT, true, EDITTYPE_FLOAT, 1490, 1496, -1e9f, 1e9f,
                 1.0f, 10.0f);
MBParamDesc* const vectorParams[] = {&p256};
MBBlockDesc parameters("Parameters", vectorParams, 1, VEC_REF_PARAMETERS);
}  // namespace

MBBlockDesc* const VecBlockDescs[VEC_BLOCK_COUNT] = {&display, &parameters};
