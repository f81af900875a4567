/*
 * Fills in a parameter's type, default and dialog binding in one of five ways, according to the
 * control that edits it. Every public constructor first delegates to the private one, which sets
 * the id, name, type and a default dimension, and then adds its own control fields. Defaults are
 * held as floats whatever the type, and components a constructor does not set stay 0.
 */
#include "frame/MBParamDesc.h"

// The UI description's parameter index and the block entry's id hold the
// parameter id until a block description copies them with positions.
MBParamDesc::MBParamDesc(int id, const char* name, ParamType type, bool animatable)
    : descId_{type, nullptr, animatable, uint32_t(id)}, name_(name), id_(id) {
  ui_.param = id;
  ui_.dimension = DEFAULT_DIM;
}

MBParamDesc::MBParamDesc(int id, const char* name, ParamType type, bool animatable,
                         EditSpinnerType spin, int editId, int spinId, float low, float high,
                         float scale, float def)
    : MBParamDesc(id, name, type, animatable) {
  ui_.ctrlType = TYPE_SPINNER;
  ui_.spinType = spin;
  ui_.ctrlIds = {editId, spinId};
  ui_.low = low;
  ui_.high = high;
  ui_.scale = scale;
  default_[0] = def;
}

MBParamDesc::MBParamDesc(int id, const char* name, ParamType type, bool animatable,
                         ControlType radio, const int* ctrlIds, const char* const* captions,
                         int count, float def)
    : MBParamDesc(id, name, type, animatable) {
  ui_.ctrlType = radio;
  // Ids and captions are copied in parallel, so both arrays need `count` entries.
  // MultiBlock::answerLimits takes the range of the radio value from the number of captions.
  ui_.ctrlIds.assign(ctrlIds, ctrlIds + count);
  captions_.assign(captions, captions + count);
  default_[0] = def;
}

MBParamDesc::MBParamDesc(int id, const char* name, ParamType type, bool animatable,
                         ControlType check, int ctrlId, float def)
    : MBParamDesc(id, name, type, animatable) {
  ui_.ctrlType = check;
  ui_.ctrlIds = {ctrlId};
  default_[0] = def;
}

MBParamDesc::MBParamDesc(int id, const char* name, ParamType type, bool animatable,
                         ControlType swatch, int ctrlId, float r, float g, float b)
    : MBParamDesc(id, name, type, animatable) {
  ui_.ctrlType = swatch;
  ui_.ctrlIds = {ctrlId};
  default_[0] = r;
  default_[1] = g;
  default_[2] = b;
}

MBParamDesc::MBParamDesc(int id, const char* name, ParamType type, bool animatable,
                         EditSpinnerType spin, int editX, int spinX, int editY, int spinY,
                         int editZ, int spinZ, float low, float high, float scale, float defX,
                         float defY, float defZ)
    : MBParamDesc(id, name, type, animatable) {
  ui_.ctrlType = TYPE_POINT3_SPINNERS;
  ui_.spinType = spin;
  // Edit and spinner ids alternate, X then Y then Z, and one range and scale serve all three axes.
  ui_.ctrlIds = {editX, spinX, editY, spinY, editZ, spinZ};
  ui_.low = low;
  ui_.high = high;
  ui_.scale = scale;
  default_[0] = defX;
  default_[1] = defY;
  default_[2] = defZ;
}
