#pragma once
/// \file Parameter-UI descriptions: how a parameter of a version-1 block is
/// bound to dialog controls (the rows of a parameter map).

#include <vector>

#include "host/paramblock.h"

/// The kind of control a parameter is shown in.
enum ControlType : int {
  TYPE_SPINNER = 0,
  TYPE_RADIO = 1,
  TYPE_SINGLECHEKBOX = 2,
  TYPE_COLORSWATCH = 3,
  TYPE_POINT3_SPINNERS = 4,  ///< three spinners editing one Point3
};

/// What a spinner's edit field holds.
enum EditSpinnerType : int {
  EDITTYPE_INT = 0,
  EDITTYPE_FLOAT = 1,
  EDITTYPE_UNIVERSE = 2,  ///< world units
  EDITTYPE_TIME = 6,      ///< ticks shown in the host's time format
};

/// One parameter's binding. For spinners `ctrlIds` holds (edit, spinner)
/// pairs, one pair per component; for radio groups one id per button; for
/// check boxes and swatches the one control.
struct ParamUIDesc {
  int param = 0;  ///< position in the block
  ControlType ctrlType = TYPE_SPINNER;
  EditSpinnerType spinType = EDITTYPE_FLOAT;
  std::vector<int> ctrlIds;
  float low = 0, high = 0, scale = 0;
  int dimension = 3;  ///< the host's default dimension
};
