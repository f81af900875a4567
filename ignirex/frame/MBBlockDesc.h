#pragma once
/// \file One block of a MultiBlock owner: its parameters, the reference
/// index it lives at, and the positional copies the host block is made from.

#include "frame/MBParamDesc.h"

class MBBlockDesc {
 public:
  /// `params` holds `count` descriptions in block order.
  MBBlockDesc(const char* name, MBParamDesc* const* params, int count, int refIndex);
  virtual ~MBBlockDesc();
  MBBlockDesc(const MBBlockDesc&) = delete;
  MBBlockDesc& operator=(const MBBlockDesc&) = delete;

  virtual const char* name() const { return name_; }
  virtual MBParamDesc* const* params() const { return params_; }
  virtual int refIndex() const { return refIndex_; }
  virtual int count() const { return count_; }
  /// ids()[k] is the parameter id at position k.
  virtual const int* ids() const { return ids_; }
  /// UI descriptions with their parameter index set to the position.
  virtual const ParamUIDesc* uiDescs() const { return uiDescs_; }
  /// Block entries with their id set to the position.
  virtual const ParamBlockDescID* descIds() const { return descIds_; }

  /// Position of a parameter id in this block, -1 when absent (the last
  /// description wins when an id is declared twice).
  int find(int id) const;

 private:
  const char* name_;
  MBParamDesc* const* params_;
  int refIndex_;
  int count_;
  int* ids_;
  ParamUIDesc* uiDescs_;
  ParamBlockDescID* descIds_;
};
