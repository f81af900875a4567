#pragma once
/// \file The reference system: makers hold numbered references to targets;
/// targets tell their dependents about changes with message codes.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/class_id.h"
#include "host/stream.h"
#include "host/time.h"

class ReferenceTarget;
class RemapDir;
using RefTargetHandle = ReferenceTarget*;
using RefMessage = uint32_t;
/// A part mask; queries carry the address of their answer in it.
using PartID = uintptr_t;

enum RefResult : int { REF_FAIL = 0, REF_SUCCEED = 1, REF_DONTCARE = 2, REF_STOP = 3 };

// Message codes sent to dependents.
constexpr RefMessage REFMSG_TARGET_DELETED = 0x20;     ///< the target is being deleted
constexpr RefMessage REFMSG_CHANGE = 0x50;             ///< the target changed (part mask says what)
constexpr RefMessage REFMSG_NODE_NAMECHANGE = 0xF7;    ///< a node's name changed
constexpr RefMessage REFMSG_GET_PARAM_NAME = 0xFB;     ///< query: name of a parameter (GetParamName)
constexpr RefMessage REFMSG_GET_PARAM_DIM = 0xFC;      ///< query: dimension of a parameter
constexpr RefMessage REFMSG_GET_PARAM_LIMITS = 0x1FB;  ///< query: limits and choices of a parameter (GetParamLimits)
constexpr RefMessage REFMSG_REF_DELETED = 0x103;       ///< a reference to the target was removed
constexpr RefMessage REFMSG_WANT_SHOWPARAMLEVEL = 0x108;  ///< query: show the parameter level
/// A shape starts an interactive change; the node's next world-state rebuild
/// (REFMSG_NODE_WSCACHE_UPDATE) ends it.
constexpr RefMessage REFMSG_SHAPE_START_CHANGE = 0x10F;
constexpr RefMessage REFMSG_NODE_WSCACHE_UPDATE = 0x150;  ///< a node's world-state cache was rebuilt
constexpr RefMessage REFMSG_SUBANIM_STRUCTURE_CHANGED = 0x170;

// Part masks of a change message.
constexpr PartID PART_TOPO = 1 << 0;
constexpr PartID PART_GEOM = 1 << 1;
constexpr PartID PART_TEXMAP = 1 << 2;
constexpr PartID PART_MTL = 1 << 3;
constexpr PartID PART_SELECT = 1 << 4;
constexpr PartID PART_SUBSEL_TYPE = 1 << 5;
constexpr PartID PART_DISPLAY = 1 << 6;
constexpr PartID PART_VERTCOLOR = 1 << 7;
constexpr PartID PART_GFX_DATA = 1 << 8;
constexpr PartID PART_DISP_APPROX = 1 << 9;
constexpr PartID PART_EXTENSION = 1 << 10;
constexpr PartID PART_TM_CHAN = 1 << 12;
constexpr PartID PART_MTL_CHAN = 1 << 13;
constexpr PartID PART_OBJECT_TYPE = 1u << 31;
/// Every part: the mask a generic "everything changed" message carries.
constexpr PartID PART_ALL = 0x800037FF;

/// Filled by a parameter owner in answer to REFMSG_GET_PARAM_NAME: the
/// parameter block asks its dependents for the name of its parameter `index`.
struct GetParamName {
  std::string name;
  int index = 0;
};
/// Answer to REFMSG_GET_PARAM_DIM; the host's default dimension is 3.
struct GetParamDim {
  int dimension = 0;
  int index = 0;
};
constexpr int DEFAULT_DIM = 3;
/// Filled by a parameter owner in answer to REFMSG_GET_PARAM_LIMITS: what the
/// control of parameter `index` offers. An owner that does not know leaves
/// `known` false.
struct GetParamLimits {
  int index = 0;
  bool known = false;       ///< `low` and `high` hold the control's limits
  double low = 0, high = 0;
  /// Values outside cannot be used at all (the object would clamp them);
  /// otherwise only the panel keeps to the limits and files may go past them.
  bool binding = false;
  bool time = false;  ///< the value is a time in ticks
  /// A choice (a radio group or a drop-down): value k is named choices[k].
  std::vector<std::string> choices;
  /// Values below `adjustedBelow` are not used as they stand, although the
  /// limits admit them: `adjustment` says what the object does with them
  /// (a warning where a file sets such a value). Empty when there are none.
  double adjustedBelow = 0;
  std::string adjustment;
};
/// Colours shown as 0..255 per channel.
constexpr int COLOR255_DIM = 4;

/// Anything the host can animate or list: class identity and sub-animations.
class Animatable {
 public:
  virtual ~Animatable() = default;
  /// Destroys the object; the host never calls `delete` directly.
  virtual void DeleteThis() { delete this; }
  virtual Class_ID ClassID() { return Class_ID(0, 0); }
  virtual SClass_ID SuperClassID() { return 0; }
  virtual void GetClassName(std::string& name) { name.clear(); }
  virtual int NumSubs() { return 0; }
  virtual Animatable* SubAnim(int i) { return nullptr; }
  virtual std::string SubAnimName(int i) { return {}; }
  /// Interface query by number; null when not offered.
  virtual void* GetInterface(uint32_t id) { return nullptr; }
};

/// An object that holds references.
class ReferenceMaker : public Animatable {
 public:
  ~ReferenceMaker() override;

  virtual int NumRefs() { return 0; }
  virtual RefTargetHandle GetReference(int i) { return nullptr; }
  /// Stores a reference; called by the host's reference operations only.
  virtual void SetReference(int i, RefTargetHandle target) {}
  /// A target this maker refers to sent a message.
  virtual RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target,
                                     PartID& partID, RefMessage message) {
    return REF_SUCCEED;
  }
  virtual bool IsRefTarget() { return false; }

  virtual IOResult Save(ISave* isave) { return IO_OK; }
  virtual IOResult Load(ILoad* iload) { return IO_OK; }

  /// Makes reference `which` point at `target` (the old one, if any, is released).
  RefResult MakeRefByID(const Interval& refInterval, int which, RefTargetHandle target);
  /// Replaces reference `which`; with `deleteOld` an old target left without
  /// dependents is deleted.
  RefResult ReplaceReference(int which, RefTargetHandle target, bool deleteOld = true);
  /// Clears reference `which`; a target left without dependents is deleted.
  RefResult DeleteReference(int which);
  /// Clears every reference of this maker.
  RefResult DeleteAllRefsFromMe();
  /// Index of the reference that points at `target`, or -1.
  int FindRef(RefTargetHandle target);

 private:
  friend class ReferenceTarget;
  void Hold(ReferenceTarget* target);
  void Release(ReferenceTarget* target);
  std::vector<ReferenceTarget*> held_;  // the targets this maker is a dependent of
};

/// An object that can be referred to.
class ReferenceTarget : public ReferenceMaker {
 public:
  ~ReferenceTarget() override;

  bool IsRefTarget() override { return true; }
  /// A copy of this target for the host's clone request; `remap` knows the
  /// copies already made in this request. Null when the class cannot be copied.
  virtual ReferenceTarget* Clone(RemapDir& remap) { return nullptr; }
  /// Sends a message to every dependent. Change messages travel on to the
  /// dependents' dependents unless one answers REF_STOP.
  RefResult NotifyDependents(const Interval& changeInt, PartID partID, RefMessage message,
                             bool propagate = true);
  /// The makers that hold references to this target.
  const std::vector<ReferenceMaker*>& Dependents() const { return dependents_; }
  bool HasDependents() const { return !dependents_.empty(); }
  /// Tells the dependents that this target goes away, clears their references
  /// to it and deletes it.
  void DeleteMe();
  /// When set, the target is not deleted when its last reference goes away.
  void SetLocked(bool locked) { locked_ = locked; }
  bool Locked() const { return locked_; }

 private:
  friend class ReferenceMaker;
  void AddDependent(ReferenceMaker* maker);
  void RemoveDependent(ReferenceMaker* maker);
  std::vector<ReferenceMaker*> dependents_;
  bool locked_ = false;
  bool deleting_ = false;
};

/// The originals and their copies of one clone request, so a target shared
/// by several copied objects is copied once.
class RemapDir {
 public:
  /// The copy made of `from` in this request, or null.
  RefTargetHandle FindMapping(RefTargetHandle from) const {
    for (const auto& [original, copy] : map_)
      if (original == from) return copy;
    return nullptr;
  }
  void AddEntry(RefTargetHandle from, RefTargetHandle to) { map_.emplace_back(from, to); }
  /// The copy of `from`: the one made already, else a new clone.
  RefTargetHandle CloneRef(RefTargetHandle from) {
    if (!from) return nullptr;
    if (RefTargetHandle done = FindMapping(from)) return done;
    RefTargetHandle copy = from->Clone(*this);
    if (copy) AddEntry(from, copy);
    return copy;
  }

 private:
  std::vector<std::pair<RefTargetHandle, RefTargetHandle>> map_;
};
