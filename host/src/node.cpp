/*
 * Implements the scene node: its place in the hierarchy, its transform and a cached world state of
 * its object. EvalWorldState fills the cache on demand together with the interval over which it
 * holds, and InvalidateWorldState drops it when the object, the warps, the offset or a transform
 * above changes. Controller, object, material and warp stack are held as references, with typed
 * pointers that SetReference keeps in step. wsMutex_ guards the cache and has to be recursive,
 * because EvalWorldState calls InvalidateWorldState with the lock held.
 */
#include "host/node.h"

#include <algorithm>

#include "host/core.h"
#include "host/derived.h"
#include "host/paramblock.h"
#include "host/texmap.h"

namespace {

// Sets a value as it stands, never as a key: attaching and detaching keep a
// node where it is without animating it.
class AnimateOffScope {
 public:
  // The old state is read before the body switches animation off, so nested scopes each restore
  // what they found.
  AnimateOffScope() : was_(AnimateOn()) { SetAnimateOn(false); }
  ~AnimateOffScope() { SetAnimateOn(was_); }
  AnimateOffScope(const AnimateOffScope&) = delete;
  AnimateOffScope& operator=(const AnimateOffScope&) = delete;

 private:
  bool was_;
};

}  // namespace

INode::INode() { MakeRefByID(FOREVER, TM_REF, new TransformController()); }

INode::~INode() {
  // Gives back a pipeline result the cache may own, while the node's members are still intact.
  InvalidateWorldState();
  if (parent_) std::erase(parent_->children_, this);
  // Children stay in the hierarchy, one level up, with their local transforms.
  for (INode* child : children_) {
    child->parent_ = parent_;
    if (parent_) parent_->children_.push_back(child);
  }
  children_.clear();
}

void INode::SetName(const std::string& name) {
  name_ = name;
  NotifyDependents(FOREVER, PART_ALL, REFMSG_NODE_NAMECHANGE);
}

// ---- Hierarchy -------------------------------------------------------------------

INode* INode::GetChildNode(int i) {
  return i >= 0 && i < NumberOfChildren() ? children_[i] : nullptr;
}

// The walk starts at the parent, so a node is not its own ancestor; a null node gives false.
bool INode::IsAncestorOf(INode* node) {
  for (INode* p = node ? node->parent_ : nullptr; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

// Gives null when the parent chain ends without a root, as for a node that was never attached.
INode* INode::FindRoot() {
  INode* n = this;
  while (n && !n->isRoot_) n = n->parent_;
  return n;
}

// Refuses null, itself, a root and one of its own ancestors, since the last would close a loop
// that the upward walks never leave. A refused call changes nothing.
bool INode::AttachChild(INode* child, bool keepTM) {
  if (!child || child == this || child->isRoot_ || child->IsAncestorOf(this)) return false;
  const TimeValue t = GetCOREInterface()->GetTime();
  // Read before relinking, because GetNodeTM goes through parent_. With translations only, a child
  // at world x = 15 moved under a parent at x = 100 ends up with a local x of -85.
  const Matrix3 world = child->GetNodeTM(t);
  if (child->parent_) std::erase(child->parent_->children_, child);
  child->parent_ = this;
  children_.push_back(child);
  if (keepTM) {
    AnimateOffScope off;
    child->SetNodeTM(t, world);
  }
  child->TransformChanged(true);
  return true;
}

// Moves the node directly under the root. A node that is already there, has no parent or is the
// root itself is left alone; if the chain has no root, the node ends up without a parent.
void INode::Detach(TimeValue t, bool keepTM) {
  INode* root = FindRoot();
  if (isRoot_ || !parent_ || parent_ == root) return;
  const Matrix3 world = GetNodeTM(t);
  std::erase(parent_->children_, this);
  parent_ = root;
  if (root) root->children_.push_back(this);
  if (keepTM) {
    AnimateOffScope off;
    SetNodeTM(t, world);
  }
  TransformChanged(true);
}

// ---- Transforms ------------------------------------------------------------------

bool INode::SetTMController(TransformController* controller) {
  if (!controller) return false;
  ReplaceReference(TM_REF, controller);
  TransformChanged(true);
  return true;
}

Matrix3 INode::ParentTM(TimeValue t, Interval* valid) {
  return parent_ ? parent_->GetNodeTM(t, valid) : Matrix3();
}

// The caller's interval is only narrowed, so it has to be initialised before the call. The root is
// the identity at all times and leaves the interval as it was.
Matrix3 INode::GetNodeTM(TimeValue t, Interval* valid) {
  if (isRoot_) return Matrix3();
  Interval v = FOREVER;
  const Matrix3 parentTM = ParentTM(t, &v);
  const Matrix3 tm = controller_ ? controller_->GetWorldTM(t, parentTM, v) : parentTM;
  if (valid) *valid &= v;
  return tm;
}

// The controller is given the parent's matrix as well, so that it can turn the world matrix into
// its own local values.
void INode::SetNodeTM(TimeValue t, const Matrix3& tm) {
  if (isRoot_ || !controller_) return;
  controller_->SetWorldTM(t, ParentTM(t, nullptr), tm);
}

// Only the node itself is refused as a target; null is passed on to the controller.
bool INode::SetLookAtTarget(INode* target) {
  if (target == this || !controller_) return false;
  controller_->SetLookAtTarget(target);
  return true;
}

INode* INode::GetLookAtTarget() { return controller_ ? controller_->GetLookAtTarget() : nullptr; }

void INode::SetObjOffsetPos(const Point3& p) {
  offsetPos_ = p;
  OffsetChanged();
}

void INode::SetObjOffsetRot(const Quat& q) {
  // Kept at unit length, so GetObjOffsetTM can convert it to a matrix as it stands.
  offsetRot_ = q.Normalized();
  OffsetChanged();
}

void INode::SetObjOffsetScale(const Point3& s) {
  offsetScale_ = s;
  OffsetChanged();
}

void INode::OffsetChanged() {
  // Children do not inherit the offset: only this node's object moves.
  InvalidateWorldState();
  NotifyDependents(FOREVER, PART_TM_CHAN, REFMSG_CHANGE);
}

// Points multiply from the left, so the scale acts first and then the rotation. The translation is
// set afterwards and is therefore neither scaled nor rotated.
Matrix3 INode::GetObjOffsetTM() const {
  Matrix3 m = ScaleMatrix(offsetScale_) * offsetRot_.ToMatrix();
  m.SetTrans(offsetPos_);
  m.ValidateFlags();
  return m;
}

Matrix3 INode::GetObjectTM(TimeValue t, Interval* valid) {
  return GetObjOffsetTM() * GetNodeTM(t, valid);
}

Matrix3 INode::GetObjTMBeforeWSM(TimeValue t, Interval* valid) { return GetObjectTM(t, valid); }

Matrix3 INode::GetObjTMAfterWSM(TimeValue t, Interval* valid) {
  if (!wsm_ || !wsm_->HasEnabledWarps()) return GetObjectTM(t, valid);
  // Held until the return, since `os` refers to the cache itself and another thread could
  // otherwise reset it between the reads.
  std::lock_guard lock(wsMutex_);
  const ObjectState& os = EvalWorldState(t);
  // A state without a transform gives the identity, good for as long as the whole cached state.
  if (!os.hasTM) {
    if (valid) *valid &= wsValid_;
    return Matrix3();
  }
  if (valid) *valid &= os.tmValid;
  return os.tm;
}

// Drops the cached state of this node and of its whole subtree. `notifySelf` is false when the
// controller's own message is already on its way to this node's dependents.
void INode::TransformChanged(bool notifySelf) {
  InvalidateWorldState();
  if (notifySelf) NotifyDependents(FOREVER, PART_TM_CHAN, REFMSG_CHANGE);
  // Loops over a copy of the list, because a dependent reacting to the message may change the
  // hierarchy.
  for (INode* child : std::vector<INode*>(children_)) child->TransformChanged(true);
}

// ---- Object and world state --------------------------------------------------------

void INode::SetObjectRef(Object* obj) {
  if (obj == object_) return;
  ReplaceReference(OBJ_REF, obj);
  InvalidateWorldState();
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

void INode::InvalidateWorldState() {
  std::lock_guard lock(wsMutex_);
  // Only an owned result is discarded; a borrowed one belongs to the object. This has to come
  // before ws_ is reset, which loses the pointer.
  if (wsOwned_) DiscardPipelineTemp(ws_.obj, wsTime_);
  ws_ = ObjectState();
  wsOwned_ = false;
  wsValid_ = NEVER;
  wsTime_ = TIME_NegInfinity;
}

// The reference points into the cache, so the next invalidation, or an evaluation outside the
// cached interval, overwrites what the caller sees.
const ObjectState& INode::EvalWorldState(TimeValue t) {
  std::lock_guard lock(wsMutex_);
  if (wsValid_.InInterval(t)) {
    // A state that borrows a derived object's result is good only while the
    // derived object still answers with it (it may have been evaluated elsewhere).
    if (wsOwned_ || !object_ || object_->SuperClassID() != GEN_DERIVOB_CLASS_ID ||
        object_->Eval(t).obj == ws_.obj)
      return ws_;
  }
  InvalidateWorldState();

  ObjectState os;
  bool owned = false;
  Interval valid = FOREVER;
  if (object_) {
    os = EvalForPipeline(object_, t, owned);
    valid &= object_->ObjectValidity(t);
  }
  Interval tmValid = FOREVER;
  os.SetTM(GetObjectTM(t, &tmValid), tmValid);
  valid &= tmValid;
  // Comes after SetTM, so the warps receive the object already placed; they may still change the
  // state, its ownership and its validity.
  if (wsm_) wsm_->ApplyWarps(t, os, owned, valid, this);
  // The intersected intervals may miss t, yet the state just built does hold at t. At t = 100 the
  // interval becomes that instant alone, and a second call at 100 can use the cache.
  if (!valid.InInterval(t)) valid.SetInstant(t);

  ws_ = os;
  wsOwned_ = owned;
  wsValid_ = valid;
  wsTime_ = t;
  // Sent once the cache is filled, so a dependent that calls back at t finds the new state.
  NotifyDependents(FOREVER, PART_ALL, REFMSG_NODE_WSCACHE_UPDATE, false);
  return ws_;
}

// ---- Space warps -------------------------------------------------------------------

bool INode::BindSpaceWarp(INode* warpNode, SimpleWSMMod* binding) {
  // The binding must already refer to `warpNode`; a node cannot be bound to itself.
  if (!warpNode || warpNode == this || !binding || binding->GetWSMNode() != warpNode) return false;
  if (!wsm_) MakeRefByID(FOREVER, WSM_REF, new WSMDerivedObject());
  // The stack's change message reaches this node and its dependents.
  wsm_->AddModifier(binding, 0, ModContext());
  return true;
}

int INode::NumWSMBindings() { return wsm_ ? wsm_->NumModifiers() : 0; }

SimpleWSMMod* INode::GetWSMBinding(int i) {
  return wsm_ ? dynamic_cast<SimpleWSMMod*>(wsm_->GetModifier(i)) : nullptr;
}

void INode::UnbindSpaceWarp(int i) {
  if (!wsm_ || i < 0 || i >= wsm_->NumModifiers()) return;
  wsm_->DeleteModifier(i);
  // An emptied stack is removed, so the node again takes the path without warps.
  if (wsm_->NumModifiers() == 0) {
    DeleteReference(WSM_REF);
    InvalidateWorldState();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  }
}

// ---- Editing state -----------------------------------------------------------------

void INode::SetTransformLock(int kind, int axis, bool on) {
  if (kind < INODE_LOCKPOS || kind > INODE_LOCKSCL || axis < INODE_LOCK_X || axis > INODE_LOCK_Z)
    return;
  // Three bits per kind, one per axis: kind 1 with axis 2 uses bit 3 * 1 + 2 = 5, mask 0x20.
  const uint16_t bit = uint16_t(1u << (3 * kind + axis));
  locks_ = on ? uint16_t(locks_ | bit) : uint16_t(locks_ & ~bit);
}

bool INode::GetTransformLock(int kind, int axis) const {
  if (kind < INODE_LOCKPOS || kind > INODE_LOCKSCL || axis < INODE_LOCK_X || axis > INODE_LOCK_Z)
    return false;
  return locks_ & (1u << (3 * kind + axis));
}

// Changes the controller's own position value, not the world position; locked axes keep theirs.
void INode::Move(TimeValue t, const Point3& delta) {
  if (!controller_) return;
  Interval valid = FOREVER;
  Point3 p = controller_->GetPosition(t, valid);
  for (int a = 0; a < 3; ++a)
    if (!GetTransformLock(INODE_LOCKPOS, a)) p[a] += delta[a];
  controller_->SetPosition(t, p);
}

// Adds to each angle separately and does not wrap: 350 plus 20 is stored as 370.
void INode::Rotate(TimeValue t, const Point3& degrees) {
  if (!controller_) return;
  Interval valid = FOREVER;
  Point3 r = controller_->GetRotation(t, valid);
  for (int a = 0; a < 3; ++a)
    if (!GetTransformLock(INODE_LOCKROT, a)) r[a] += degrees[a];
  controller_->SetRotation(t, r);
}

// Multiplies, so a factor of 1 changes nothing, and a factor of 0 leaves a zero that no later
// factor can undo.
void INode::Scale(TimeValue t, const Point3& factor) {
  if (!controller_) return;
  Interval valid = FOREVER;
  Point3 s = controller_->GetScale(t, valid);
  for (int a = 0; a < 3; ++a)
    if (!GetTransformLock(INODE_LOCKSCL, a)) s[a] *= factor[a];
  controller_->SetScale(t, s);
}

// ---- References --------------------------------------------------------------------

void INode::SetMtl(Mtl* mtl) { ReplaceReference(MTL_REF, mtl); }

RefTargetHandle INode::GetReference(int i) { return i >= 0 && i < REF_COUNT ? refs_[i] : nullptr; }

// A target of the wrong type leaves the typed pointer null while refs_ still holds it. A new
// controller does not invalidate the world state here; SetTMController does that through
// TransformChanged.
void INode::SetReference(int i, RefTargetHandle target) {
  if (i < 0 || i >= REF_COUNT) return;
  refs_[i] = target;
  switch (i) {
    case MTL_REF:
      mtl_ = dynamic_cast<Mtl*>(target);
      break;
    case TM_REF:
      controller_ = dynamic_cast<TransformController*>(target);
      break;
    case OBJ_REF:
      object_ = dynamic_cast<Object*>(target);
      InvalidateWorldState();
      break;
    case WSM_REF:
      wsm_ = dynamic_cast<WSMDerivedObject*>(target);
      InvalidateWorldState();
      break;
  }
}

RefResult INode::NotifyRefChanged(const Interval&, RefTargetHandle target, PartID& partID,
                                  RefMessage message) {
  // The material changes how the node renders, not its geometry.
  if (target && target == refs_[MTL_REF]) return REF_STOP;
  if (message == REFMSG_CHANGE) {
    // A controller change is relabelled as a transform change and spread to the children. The
    // incoming message itself goes on to this node's dependents, hence the false.
    if (target && target == refs_[TM_REF]) {
      partID = PART_TM_CHAN;
      TransformChanged(false);
    } else {
      InvalidateWorldState();
    }
  } else if (message == REFMSG_TARGET_DELETED) {
    if (target && (target == refs_[OBJ_REF] || target == refs_[WSM_REF])) {
      InvalidateWorldState();
      NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    }
  }
  return REF_SUCCEED;
}

Animatable* INode::SubAnim(int i) {
  if (i == 0) return controller_;
  return i == 1 ? object_ : nullptr;
}

std::string INode::SubAnimName(int i) {
  if (i == 0) return "Transform";
  return i == 1 ? "Object" : "";
}
