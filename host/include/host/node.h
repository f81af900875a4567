#pragma once
/// \file Scene nodes: a named place in the hierarchy with an animated
/// transform, an object and the space warps bound to it.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/math.h"
#include "host/object.h"
#include "host/reference.h"
#include "host/transform_control.h"

class Mtl;
class WSMDerivedObject;

constexpr Class_ID NODE_CLASS_ID(0x0001, 0);

// Transform locks: a kind and an axis, nine in all.
constexpr int INODE_LOCKPOS = 0;
constexpr int INODE_LOCKROT = 1;
constexpr int INODE_LOCKSCL = 2;
constexpr int INODE_LOCK_X = 0;
constexpr int INODE_LOCK_Y = 1;
constexpr int INODE_LOCK_Z = 2;

/// A scene node (super class BASENODE_CLASS_ID). References: 0 the transform
/// controller, 1 the object (possibly a derived-object chain), 2 the
/// space-warp derived object while space warps are bound, 3 the material
/// (none: the renderer shades the surface in the wire colour).
///
/// Transforms: the node transform is the controller's transform in the
/// parent's space followed by the parent's node transform. The object
/// transform puts the object offset (scale, rotation, position, not
/// inherited by children) before the node transform.
///
/// Change messages to dependents: a transform change arrives with
/// PART_TM_CHAN (also at every descendant), an object change with the
/// object's part mask; a name change sends REFMSG_NODE_NAMECHANGE and a
/// rebuilt world state REFMSG_NODE_WSCACHE_UPDATE.
class INode : public ReferenceTarget {
 public:
  enum RefIndex { TM_REF = 0, OBJ_REF = 1, WSM_REF = 2, MTL_REF = 3, REF_COUNT = 4 };

  /// A node with a smooth transform controller at the origin and no object.
  INode();
  ~INode() override;

  // Name.
  const std::string& GetName() const { return name_; }
  /// Renames the node and tells its dependents (REFMSG_NODE_NAMECHANGE).
  void SetName(const std::string& name);

  // Hierarchy.
  INode* GetParentNode() { return parent_; }
  int NumberOfChildren() const { return int(children_.size()); }
  INode* GetChildNode(int i);
  /// True for the scene's root, which has no parent and no transform.
  bool IsRootNode() const { return isRoot_; }
  void SetRootNode(bool root) { isRoot_ = root; }
  /// Makes `child` a child of this node, detaching it from its old parent.
  /// With keepTM its world transform at the current time stays the same;
  /// without, its local transform does. A node cannot become a child of
  /// itself or of one of its descendants (false).
  bool AttachChild(INode* child, bool keepTM = true);
  /// Moves the node under the scene root (or out of any hierarchy when it has
  /// no root above it); with keepTM its world transform at t stays.
  void Detach(TimeValue t, bool keepTM = true);

  // Transforms.
  TransformController* GetTMController() { return controller_; }
  /// Replaces the transform controller; null is refused.
  bool SetTMController(TransformController* controller);
  /// World transform of the node (its pivot) at t, including its parents.
  Matrix3 GetNodeTM(TimeValue t, Interval* valid = nullptr);
  /// Sets the controller so that GetNodeTM(t) gives `tm`: a key while the
  /// animate button is on, else the current value. Transform locks do not
  /// apply (they guard interactive editing).
  void SetNodeTM(TimeValue t, const Matrix3& tm);
  /// The look-at target of the transform controller; the node itself is refused.
  bool SetLookAtTarget(INode* target);
  INode* GetLookAtTarget();

  // Object offset.
  void SetObjOffsetPos(const Point3& p);
  Point3 GetObjOffsetPos() const { return offsetPos_; }
  void SetObjOffsetRot(const Quat& q);
  Quat GetObjOffsetRot() const { return offsetRot_; }
  void SetObjOffsetScale(const Point3& s);
  Point3 GetObjOffsetScale() const { return offsetScale_; }
  /// The offset as a matrix: scale, then rotation, then position.
  Matrix3 GetObjOffsetTM() const;
  /// offset * node transform: where the object's own space lies at t.
  Matrix3 GetObjectTM(TimeValue t, Interval* valid = nullptr);
  /// The object transform, as the object-space pipeline ends with it.
  Matrix3 GetObjTMBeforeWSM(TimeValue t, Interval* valid = nullptr);
  /// The transform still to apply after the space warps: the identity when
  /// the warps have put the object into world space, else the object transform.
  Matrix3 GetObjTMAfterWSM(TimeValue t, Interval* valid = nullptr);

  // Object and world state.
  Object* GetObjectRef() { return object_; }
  /// Gives the node another object (null for none); the old one is released.
  void SetObjectRef(Object* obj);
  /// The node's object at t after its modifiers and space warps, with the
  /// transform still to apply (ObjectState::GetTM, null in world space).
  /// Kept until the node changes or is evaluated at a time outside the
  /// result's validity; the reference stays good until then.
  const ObjectState& EvalWorldState(TimeValue t);

  // Space warps.
  /// Binds a space warp: `binding` is the warp's modifier for this node and
  /// must refer to `warpNode` (GetWSMNode). It goes on top of the node's warps.
  bool BindSpaceWarp(INode* warpNode, SimpleWSMMod* binding);
  int NumWSMBindings();
  /// Binding i, 0 the top (applied last).
  SimpleWSMMod* GetWSMBinding(int i);
  /// Removes binding i; the space-warp derived object goes with the last one.
  void UnbindSpaceWarp(int i);
  /// The space-warp derived object (reference 2), null without bindings.
  WSMDerivedObject* GetWSMDerivedObject() { return wsm_; }

  // Material.
  Mtl* GetMtl() { return mtl_; }
  /// Gives the node a material (null for none), as a reference.
  void SetMtl(Mtl* mtl);

  // Display and editing state.
  /// Wire colour as 0x00BBGGRR.
  uint32_t GetWireColor() const { return wireColor_; }
  void SetWireColor(uint32_t bgr) { wireColor_ = bgr & 0x00FFFFFF; }
  bool Selected() const { return selected_; }
  void SetSelected(bool on) { selected_ = on; }
  bool IsFrozen() const { return frozen_; }
  void SetFrozen(bool on) { frozen_ = on; }
  bool IsHidden() const { return hidden_; }
  void SetHidden(bool on) { hidden_ = on; }
  /// Locks one component (INODE_LOCKPOS/ROT/SCL) on one axis (INODE_LOCK_X/Y/Z).
  void SetTransformLock(int kind, int axis, bool on);
  bool GetTransformLock(int kind, int axis) const;

  // Interactive editing at t, in the parent's space; locked axes do not move.
  void Move(TimeValue t, const Point3& delta);
  /// Adds Euler angles in degrees.
  void Rotate(TimeValue t, const Point3& degrees);
  /// Multiplies the scale per axis.
  void Scale(TimeValue t, const Point3& factor);

  int NumRefs() override { return REF_COUNT; }
  RefTargetHandle GetReference(int i) override;
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;
  int NumSubs() override { return 2; }
  Animatable* SubAnim(int i) override;
  std::string SubAnimName(int i) override;
  Class_ID ClassID() override { return NODE_CLASS_ID; }
  SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "Node"; }
  /// Name, object offset, wire colour, display flags and transform locks;
  /// the hierarchy is the scene file's.
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;

 private:
  void InvalidateWorldState();
  /// A transform of this node changed: drop cached states here and below and
  /// tell the dependents of every descendant (this node's own dependents hear
  /// of it by the message that caused it).
  void TransformChanged(bool notifySelf);
  void OffsetChanged();
  bool IsAncestorOf(INode* node);
  INode* FindRoot();
  Matrix3 ParentTM(TimeValue t, Interval* valid);

  std::string name_;
  INode* parent_ = nullptr;
  std::vector<INode*> children_;
  bool isRoot_ = false;

  ReferenceTarget* refs_[REF_COUNT] = {nullptr, nullptr, nullptr, nullptr};
  TransformController* controller_ = nullptr;
  Object* object_ = nullptr;
  WSMDerivedObject* wsm_ = nullptr;
  Mtl* mtl_ = nullptr;

  Point3 offsetPos_;
  Quat offsetRot_;
  Point3 offsetScale_{1.f, 1.f, 1.f};

  uint32_t wireColor_ = 0x00A0A0A0;
  bool selected_ = false, frozen_ = false, hidden_ = false;
  uint16_t locks_ = 0;  // bit 3 * kind + axis

  std::recursive_mutex wsMutex_;
  ObjectState ws_;
  bool wsOwned_ = false;  // ws_.obj is a temporary of this node
  Interval wsValid_ = NEVER;
  TimeValue wsTime_ = TIME_NegInfinity;
};
