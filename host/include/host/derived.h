#pragma once
/// \file Derived objects: a base object with a stack of object-space
/// modifiers, and the space-warp derived object that holds a node's
/// space-warp bindings.
///
/// The pipeline never changes the scene's objects: before a modifier runs,
/// the object it receives is converted to the modifier's input type or, when
/// it already is one and belongs to the scene, shallow-copied. An object that
/// can neither be converted nor copied skips the modifier.

#include <memory>
#include <mutex>
#include <vector>

#include "host/object.h"

/// Disposes of a temporary the pipeline made: frees its channels, cleans it
/// up for time t and deletes it.
void DiscardPipelineTemp(Object* obj, TimeValue t);

/// Evaluates `obj` at t for a pipeline. A base object that evaluates to
/// another object hands that object over (`owned` true: the caller disposes
/// of it); a derived object, and the editable surface, keep their results.
ObjectState EvalForPipeline(Object* obj, TimeValue t, bool& owned);

/// The modifier list shared by both kinds of derived object. References:
/// 0 the object derived from (unused by the space-warp kind), 1 + i modifier i.
/// Modifier 0 is the top of the stack (applied last).
class ModifierStack : public IDerivedObject {
 public:
  ~ModifierStack() override;

  int NumModifiers() override;
  Modifier* GetModifier(int i) override;
  ModContext* GetModContext(int i) override;
  Object* GetObjRef() override { return obj_; }

  /// Inserts a modifier at stack index `at` (0 the top, NumModifiers() just
  /// above the base; other values are clamped). The stack refers to it.
  void AddModifier(Modifier* mod, int at, const ModContext& mc);
  /// Removes modifier i; a modifier nobody else refers to is deleted.
  void DeleteModifier(int i);
  /// Index of a modifier in the stack, -1 when absent.
  int FindModifier(Modifier* mod);

  int NumRefs() override { return 1 + int(mods_.size()); }
  RefTargetHandle GetReference(int i) override;
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;
  int NumSubs() override { return NumModifiers(); }
  Animatable* SubAnim(int i) override { return GetModifier(i); }
  std::string SubAnimName(int i) override;
  /// The modifier count and each modifier's context; the modifiers
  /// themselves are references.
  IOResult Save(ISave* isave) override;
  /// Sizes the stack to the saved count of empty slots for the references.
  IOResult Load(ILoad* iload) override;

 protected:
  /// Runs modifier i on `os`: prepares the object for the modifier's input
  /// type, readies `channels` and modifies. `owned` says whether os.obj is a
  /// pipeline temporary (in and out); `valid` narrows by the modifier's validity.
  void RunModifier(int i, TimeValue t, ObjectState& os, bool& owned, Interval& valid, INode* node,
                   ChannelMask channels);
  /// Called when the stack or anything it refers to changed.
  virtual void StackChanged() {}
  Object* obj_ = nullptr;

 private:
  // Drops slots whose modifier went away (a deleted target clears its slot).
  void Compact();
  std::vector<Modifier*> mods_;
  std::vector<std::unique_ptr<ModContext>> contexts_;
};

/// A base object and its object-space modifiers (super class
/// GEN_DERIVOB_CLASS_ID, class DERIVOB_CLASS_ID). Eval runs the stack bottom
/// up and keeps the result for as long as it is valid.
class DerivedObject : public ModifierStack {
 public:
  explicit DerivedObject(Object* base = nullptr);
  ~DerivedObject() override;

  /// Makes `obj` the object this one derives from (possibly another derived object).
  void SetObjRef(Object* obj);
  /// Inserts a modifier at stack index `at` (0 the top). Its context gets the
  /// identity transform and the deformed box of the object that reaches it at t.
  void AddModifier(Modifier* mod, int at = 0, TimeValue t = 0);
  using ModifierStack::AddModifier;

  ObjectState Eval(TimeValue t) override;
  Interval ObjectValidity(TimeValue t) override;
  Object* FindBaseObject() override;
  Class_ID ClassID() override { return DERIVOB_CLASS_ID; }
  SClass_ID SuperClassID() override { return GEN_DERIVOB_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "Derived object"; }

 protected:
  void StackChanged() override;

 private:
  /// The object at t after modifiers [level, NumModifiers()), bottom first.
  ObjectState EvalFrom(int level, TimeValue t, bool& owned, Interval& valid);
  void FreeCache();
  std::recursive_mutex mutex_;
  ObjectState cache_;
  bool cacheOwned_ = false;
  Interval cacheValid_ = NEVER;
  TimeValue cacheTime_ = TIME_NegInfinity;
};

/// The space warps bound to one node (super class WSM_DERIVOB_CLASS_ID, class
/// WSM_DERIVOB_CLASS_ID_CID). It has no object of its own: the node hands it
/// its evaluated object.
class WSMDerivedObject : public ModifierStack {
 public:
  /// Whether at least one binding is enabled.
  bool HasEnabledWarps();
  /// Applies the enabled warps, bottom first, to `os` (the node's object and
  /// its object transform). Before the first warp the object is taken into
  /// world space: converted to a deformable object when it can be, its points
  /// moved by os.tm and its transform reset. Channels are readied with
  /// OBJ_CHANNELS. `owned` and `valid` as for RunModifier.
  void ApplyWarps(TimeValue t, ObjectState& os, bool& owned, Interval& valid, INode* node);

  Class_ID ClassID() override { return WSM_DERIVOB_CLASS_ID_CID; }
  SClass_ID SuperClassID() override { return WSM_DERIVOB_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "World space modifier binding"; }
  void SetReference(int i, RefTargetHandle target) override;
};
