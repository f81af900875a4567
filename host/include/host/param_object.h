#pragma once
/// \file Host objects whose parameters live in one version-1 parameter block
/// described by a static table of names, types and defaults. The block is the
/// object's reference 0 and sub-animation 0; the object answers the block's
/// parameter-name query from the table, so parameters can be set by name.

#include <span>
#include <string>

#include "host/paramblock.h"

/// One parameter of a table-described block.
struct ParamSpec {
  const char* name;  ///< the parameter's name, as scene files spell it
  ParamType type;
  float defaultValue;  ///< for TYPE_POINT3 / TYPE_RGBA every component
  bool animatable = true;
  /// The values the object can use (it clamps others), when low < high.
  double low = 0, high = 0;
  /// The names of a choice's values 0, 1, ...
  std::span<const char* const> choices = {};
};

/// A version-1 block for the table with every parameter at its default.
IParamBlock* CreateParamBlockFromTable(std::span<const ParamSpec> table);
/// Fills the REFMSG_GET_PARAM_NAME query carried by `partID` from the table;
/// false when the index is outside it.
bool AnswerParamName(std::span<const ParamSpec> table, PartID partID);
/// Fills the REFMSG_GET_PARAM_LIMITS query carried by `partID` from the table.
bool AnswerParamLimits(std::span<const ParamSpec> table, PartID partID);
/// Position of the parameter called `name` (compared without regard to case), or -1.
int FindParamByName(IParamBlock* block, const std::string& name);

/// `Base` (an Object or Modifier class) with a table-described parameter block.
template <class Base>
class ParamObject : public Base {
 public:
  ~ParamObject() override { this->DeleteAllRefsFromMe(); }

  IParamBlock* GetParamBlock() { return pblock_; }
  std::span<const ParamSpec> ParamTable() const { return table_; }

  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? pblock_ : nullptr; }
  void SetReference(int i, RefTargetHandle target) override {
    if (i == 0) pblock_ = dynamic_cast<IParamBlock*>(target);
  }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle target, PartID& partID,
                             RefMessage message) override {
    if (target != pblock_) return REF_SUCCEED;
    if (message == REFMSG_GET_PARAM_NAME) {
      AnswerParamName(table_, partID);
      return REF_STOP;
    }
    if (message == REFMSG_GET_PARAM_LIMITS) {
      AnswerParamLimits(table_, partID);
      return REF_STOP;
    }
    if (message == REFMSG_GET_PARAM_DIM) return REF_STOP;
    if (message == REFMSG_CHANGE) ParamsChanged();
    return REF_SUCCEED;
  }
  int NumSubs() override { return 1; }
  Animatable* SubAnim(int i) override { return i == 0 ? pblock_ : nullptr; }
  std::string SubAnimName(int i) override { return i == 0 ? "Parameters" : std::string(); }

 protected:
  explicit ParamObject(std::span<const ParamSpec> table) : table_(table) {
    this->MakeRefByID(FOREVER, 0, CreateParamBlockFromTable(table));
  }
  /// Called when a parameter changed (caches are dropped here).
  virtual void ParamsChanged() {}

  float FloatParam(int i, TimeValue t, Interval& valid) {
    float v = table_[i].defaultValue;
    if (pblock_) pblock_->GetValue(i, t, v, valid);
    return v;
  }
  int IntParam(int i, TimeValue t, Interval& valid) {
    int v = int(table_[i].defaultValue);
    if (pblock_) pblock_->GetValue(i, t, v, valid);
    return v;
  }
  Point3 Point3Param(int i, TimeValue t, Interval& valid) {
    float d = table_[i].defaultValue;
    Point3 v(d, d, d);
    if (pblock_) pblock_->GetValue(i, t, v, valid);
    return v;
  }

 private:
  std::span<const ParamSpec> table_;
  IParamBlock* pblock_ = nullptr;
};
