#pragma once
/// \file One parameter of a MultiBlock owner: stable id, name, type, default
/// and dialog binding.

#include <vector>

#include "host/paramblock.h"
#include "host/paramui.h"

/// A parameter description. Built once at module load by one of five
/// constructors, one per kind of dialog binding.
class MBParamDesc {
 public:
  /// A spinner.
  MBParamDesc(int id, const char* name, ParamType type, bool animatable, EditSpinnerType spin,
              int editId, int spinId, float low, float high, float scale, float def);
  /// A radio group: button k, captioned `captions[k]`, selects value k.
  MBParamDesc(int id, const char* name, ParamType type, bool animatable, ControlType radio,
              const int* ctrlIds, const char* const* captions, int count, float def);
  /// A single check box.
  MBParamDesc(int id, const char* name, ParamType type, bool animatable, ControlType check,
              int ctrlId, float def);
  /// A colour swatch.
  MBParamDesc(int id, const char* name, ParamType type, bool animatable, ControlType swatch,
              int ctrlId, float r, float g, float b);
  /// Three spinners editing a Point3.
  MBParamDesc(int id, const char* name, ParamType type, bool animatable, EditSpinnerType spin,
              int editX, int spinX, int editY, int spinY, int editZ, int spinZ, float low,
              float high, float scale, float defX, float defY, float defZ);
  virtual ~MBParamDesc() = default;

  virtual int id() const { return id_; }
  virtual const ParamUIDesc* ui() const { return &ui_; }
  virtual const ParamBlockDescID* descId() const { return &descId_; }
  virtual const char* name() const { return name_; }

  ParamType type() const { return descId_.type; }
  /// The default; integers and booleans truncate it toward zero when used.
  const float* defaultValue() const { return default_; }
  /// A radio group's button captions, in value order; empty for other controls.
  const std::vector<const char*>& captions() const { return captions_; }

 private:
  MBParamDesc(int id, const char* name, ParamType type, bool animatable);
  float default_[3] = {0, 0, 0};
  std::vector<const char*> captions_;
  ParamUIDesc ui_;
  ParamBlockDescID descId_;
  const char* name_;
  int id_;
};
