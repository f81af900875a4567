#pragma once
/// \file Version-1 parameter blocks: positional parameters, each a constant
/// or an animation controller.

#include <memory>
#include <vector>

#include "host/control.h"
#include "host/math.h"
#include "host/reference.h"

enum ParamType : int {
  TYPE_FLOAT = 0,
  TYPE_INT = 1,
  TYPE_RGBA = 2,
  TYPE_POINT3 = 3,
  TYPE_BOOL = 4,
};

/// One entry of a block declaration.
struct ParamBlockDescID {
  ParamType type;
  void* user;        ///< always null here
  bool animatable;   ///< animatable parameters can take a controller
  uint32_t id;       ///< the entry's id; the position in the block is what counts
};

/// Whether setting values creates animation keys (the host's animate button).
bool AnimateOn();
void SetAnimateOn(bool on);

/// A version-1 parameter block. Its references are the parameters'
/// controllers (reference i belongs to parameter i, null while constant).
class IParamBlock : public ReferenceTarget {
 public:
  IParamBlock(const ParamBlockDescID* desc, int count, int version);
  ~IParamBlock() override;

  int NumParams() const { return int(params_.size()); }
  ParamType GetParameterType(int i) const;
  bool IsAnimatable(int i) const;
  int GetVersion() const { return version_; }

  // Value at time t; `valid` narrows to where the value holds. False for a
  // position outside the block.
  bool GetValue(int i, TimeValue t, float& v, Interval& valid);
  bool GetValue(int i, TimeValue t, int& v, Interval& valid);
  bool GetValue(int i, TimeValue t, Point3& v, Interval& valid);
  bool GetValue(int i, TimeValue t, Color& v, Interval& valid);
  // Sets the value at time t: a key when animating (or when the parameter is
  // already animated), otherwise the constant. Notifies the dependents.
  bool SetValue(int i, TimeValue t, float v);
  bool SetValue(int i, TimeValue t, int v);
  bool SetValue(int i, TimeValue t, const Point3& v);
  bool SetValue(int i, TimeValue t, const Color& v);

  /// The controller of parameter i, or null while it is constant.
  Control* GetController(int i);
  /// Gives parameter i a controller (null makes it constant again, keeping
  /// its value at time 0). The block makes a reference to the controller.
  void SetController(int i, Control* c);
  /// Position of the parameter the block notified about last, -1 before any.
  int LastNotifyParamNum() const { return lastNotify_; }
  /// Name of parameter i, asked of the block's owner (REFMSG_GET_PARAM_NAME).
  virtual std::string GetLocalName(int i);
  /// The limits and choices of parameter i, asked of the block's owner
  /// (REFMSG_GET_PARAM_LIMITS); `known` is false when no owner answers.
  virtual GetParamLimits GetLimits(int i);

  int NumRefs() override { return NumParams(); }
  RefTargetHandle GetReference(int i) override;
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;
  int NumSubs() override { return NumParams(); }
  Animatable* SubAnim(int i) override;
  std::string SubAnimName(int i) override { return GetLocalName(i); }
  Class_ID ClassID() override { return Class_ID(0x3F, 0); }
  SClass_ID SuperClassID() override { return PARAMETER_BLOCK_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "Parameters"; }
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;

 protected:
  /// Replaces the declaration (every value 0, no controllers); only for a
  /// block whose controllers are all gone.
  void SetLayout(const ParamBlockDescID* desc, int count, int version);

 private:
  struct Param {
    ParamType type;
    bool animatable;
    float value[3] = {0, 0, 0};
    int32_t whole = 0;  ///< the constant of an integer or switch, exactly
    Control* control = nullptr;
  };
  static int Dim(ParamType t) { return t == TYPE_RGBA || t == TYPE_POINT3 ? 3 : 1; }
  bool Get(int i, TimeValue t, float* v, Interval& valid);
  /// `exact`: the whole value of an integer, when the caller has one.
  bool Set(int i, TimeValue t, const float* v, const int32_t* exact = nullptr);
  std::vector<Param> params_;
  int version_;
  int lastNotify_ = -1;
};

/// Creates a parameter block from its declaration; every value starts at 0.
IParamBlock* CreateParameterBlock(const ParamBlockDescID* desc, int count, int version);
