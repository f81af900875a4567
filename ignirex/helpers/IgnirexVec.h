#pragma once
/// \file The vector helper: an arrow whose orientation sets the flame
/// direction of a fire and whose "Length" sets the flame length. The arrow
/// runs along the helper's local +Y axis, "Icon size" long.

#include "frame/MultiBlock.h"
#include "helpers/FlameVector.h"
#include "host/creation.h"
#include "host/object.h"

/// Parameter ids of the vector helper.
enum VecParamId : int {
  VEC_ICON_SIZE = 0,  ///< "Icon size" (block "Display")
  VEC_LENGTH = 256,   ///< "Length" (block "Parameters")
};

constexpr int VEC_BLOCK_COUNT = 2;
constexpr int VEC_PARAM_VERSION = 1;
/// Reference slots: the two blocks; every other slot stays empty.
enum VecRef : int { VEC_REF_DISPLAY = 10, VEC_REF_PARAMETERS = 11, VEC_REF_COUNT = 20 };
/// Points of the arrow: the shaft, then four barbs each going out and back to the tip.
constexpr int VEC_ARROW_POINTS = 10;

/// The block descriptions of the helper, "Display" and "Parameters".
extern MBBlockDesc* const VecBlockDescs[VEC_BLOCK_COUNT];

class IgnirexVec : public Object, public MultiBlock, public IFlameVector {
 public:
  IgnirexVec();
  ~IgnirexVec() override;

  // Class identity.
  Class_ID ClassID() override;
  SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "IgnirexVec"; }
  std::string NodeNameBase() override { return "IgnirexVec_"; }
  void* GetInterface(uint32_t id) override;

  // The object in the viewports.
  ObjectState Eval(TimeValue) override { return ObjectState(this); }
  void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
  void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
  int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
  int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p,
              ViewExp* vpt) override;
  CreateMouseCallBack* GetCreateMouseCallBack() override;
  ReferenceTarget* Clone(RemapDir& remap) override;

  // References and sub-animations: both blocks.
  int NumRefs() override { return refs.size(); }
  RefTargetHandle GetReference(int i) override { return refs.target(i); }
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;
  int NumSubs() override { return VEC_BLOCK_COUNT; }
  Animatable* SubAnim(int i) override;
  std::string SubAnimName(int i) override;

  // MultiBlock owner hooks.
  int GetVersion() override { return VEC_PARAM_VERSION; }
  void MakeBlockRef(int refIndex, IParamBlock* block) override;
  void ReplaceBlockRef(int refIndex, IParamBlock* block) override;

  // What the fire reads.
  /// (0, cached "Icon size", 0) turned and scaled by the node's transform at
  /// t (without object offset or translation). Uses the cache as it is.
  Point3 vectorOf(INode* node, TimeValue t);
  /// Refreshes the cached "Length" at t and returns it.
  float lengthAt(TimeValue t);
  void setLength(float v, TimeValue t);
  void setIconSize(float v, TimeValue t);
  float iconSize() const { return iconSize_; }
  float length() const { return length_; }

  // IFlameVector
  Point3 flameDirection(INode* node, TimeValue t) override { return vectorOf(node, t); }
  float flameLength(INode*, TimeValue t) override { return lengthAt(t); }

  /// Refreshes both cached values at t.
  void refreshCache(TimeValue t);
  /// The arrow from the cached "Icon size", and the local box around it.
  void rebuildArrow();
  const Point3* arrow() const { return arrow_; }
  /// The node of the last display or box call, null before one.
  INode* lastNode() const { return node_; }

 private:
  float iconSize_ = 10.0f;
  float length_ = 10.0f;
  Point3 arrow_[VEC_ARROW_POINTS];
  Box3 localBox_;
  INode* node_ = nullptr;
  bool settingValues_ = false;
};

/// Creates a vector helper for the class descriptor.
Animatable* CreateIgnirexVec(bool loading);
