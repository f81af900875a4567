/*
 * Evaluates an object through a stack of modifiers and caches the result. The highest index runs
 * first and index 0 last, each modifier receiving what the one before it left. An `owned` flag
 * travels with the ObjectState and says whether its object is a temporary the pipeline must
 * discard or one that belongs to someone else; a modifier works only on an owned object.
 * DerivedObject keeps its final result until the stack changes or a time outside its validity is
 * asked for, while WSMDerivedObject works on a state its caller passes in.
 */
#include "host/derived.h"

#include <algorithm>

#include "host/diag.h"

namespace {

// Makes os.obj fit a modifier of input type `type` without touching the
// scene: a converted object replaces it; an object of the type that belongs
// to the scene is replaced by its copy. False when neither works.
bool PrepareFor(const Class_ID& type, TimeValue t, ObjectState& os, bool& owned) {
  // On failure os.obj and owned stay as they were, so the caller can go on with the unmodified
  // object.
  if (!os.obj || !os.obj->CanConvertToType(type)) return false;
  Object* converted = os.obj->ConvertToType(t, type);
  if (!converted) return false;
  if (converted != os.obj) {
    // The old object goes only if it was a temporary; a scene object that was converted stays
    // untouched.
    if (owned) DiscardPipelineTemp(os.obj, t);
    os.obj = converted;
    owned = true;
    return true;
  }
  if (owned) return true;
  Object* copy = os.obj->ShallowCopy(ALL_CHANNELS);
  if (!copy) {
    DebugPrint("pipeline: an object that cannot be copied skips a modifier\n");
    return false;
  }
  os.obj = copy;
  owned = true;
  return true;
}

}  // namespace

// DeleteMe comes last because the two calls before it still need the object.
void DiscardPipelineTemp(Object* obj, TimeValue t) {
  if (!obj) return;
  obj->FreeChannels(OBJ_CHANNELS);
  obj->CleanupTemp(t);
  // Through the reference system, so targets the temporary refers to are released.
  obj->DeleteMe();
}

// The result is the caller's to discard only if Eval returned something other than obj itself. A
// derived object also returns a different object, but that one sits in its cache and would be
// freed twice if the caller took it over.
ObjectState EvalForPipeline(Object* obj, TimeValue t, bool& owned) {
  owned = false;
  if (!obj) return ObjectState();
  ObjectState os = obj->Eval(t);
  owned = os.obj && os.obj != obj && obj->SuperClassID() != GEN_DERIVOB_CLASS_ID &&
          obj->ClassID() != EDITABLE_SURF_CLASS_ID;
  return os;
}

// ---- ModifierStack -------------------------------------------------------------

ModifierStack::~ModifierStack() = default;

// mods_ and contexts_ are parallel, so both lose the same index. Going from the back keeps the
// indexes still to be visited valid after an erase.
void ModifierStack::Compact() {
  for (size_t i = mods_.size(); i-- > 0;) {
    if (mods_[i]) continue;
    mods_.erase(mods_.begin() + long(i));
    contexts_.erase(contexts_.begin() + long(i));
  }
}

// Compacts first, so indexes taken before this call may have shifted. Loops that start from its
// result find no empty slot and may use GetModifier(i) without a null check.
int ModifierStack::NumModifiers() {
  Compact();
  return int(mods_.size());
}

Modifier* ModifierStack::GetModifier(int i) {
  return i >= 0 && i < int(mods_.size()) ? mods_[i] : nullptr;
}

ModContext* ModifierStack::GetModContext(int i) {
  return i >= 0 && i < int(contexts_.size()) ? contexts_[i].get() : nullptr;
}

void ModifierStack::AddModifier(Modifier* mod, int at, const ModContext& mc) {
  if (!mod) return;
  Compact();
  at = std::clamp(at, 0, int(mods_.size()));
  // An empty slot and its context go in first, because SetReference fills only slots that exist.
  // Reference 0 is the object and reference 1 + i is modifier i.
  mods_.insert(mods_.begin() + at, nullptr);
  contexts_.insert(contexts_.begin() + at, std::make_unique<ModContext>(mc));
  MakeRefByID(FOREVER, 1 + at, mod);
  StackChanged();
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
}

void ModifierStack::DeleteModifier(int i) {
  Compact();
  if (i < 0 || i >= int(mods_.size())) return;
  // Clearing the reference leaves a null slot; the Compact after it removes the slot together with
  // its context.
  DeleteReference(1 + i);
  Compact();
  StackChanged();
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
}

int ModifierStack::FindModifier(Modifier* mod) {
  Compact();
  auto it = std::find(mods_.begin(), mods_.end(), mod);
  return mod && it != mods_.end() ? int(it - mods_.begin()) : -1;
}

RefTargetHandle ModifierStack::GetReference(int i) {
  if (i == 0) return obj_;
  return GetModifier(i - 1);
}

void ModifierStack::SetReference(int i, RefTargetHandle target) {
  if (i == 0) {
    obj_ = dynamic_cast<Object*>(target);
  } else if (i >= 1 && i <= int(mods_.size())) {
    mods_[i - 1] = dynamic_cast<Modifier*>(target);
  }
  StackChanged();
}

RefResult ModifierStack::NotifyRefChanged(const Interval&, RefTargetHandle, PartID&,
                                          RefMessage message) {
  if (message == REFMSG_CHANGE) {
    StackChanged();
  } else if (message == REFMSG_TARGET_DELETED) {
    // The slot is cleared next; whoever holds a result of this stack must drop it.
    StackChanged();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  }
  return REF_SUCCEED;
}

std::string ModifierStack::SubAnimName(int i) {
  std::string name;
  if (Modifier* m = GetModifier(i)) m->GetClassName(name);
  return name;
}

// Runs one modifier on os and narrows valid by that modifier's validity. A disabled modifier, or
// one whose input type the object cannot be made to fit, leaves os and valid alone. The order
// matters: PrepareFor first makes the object ours, then the channels are readied, and only then
// may ModifyObject write to them.
void ModifierStack::RunModifier(int i, TimeValue t, ObjectState& os, bool& owned, Interval& valid,
                                INode* node, ChannelMask channels) {
  Modifier* mod = GetModifier(i);
  if (!mod || !mod->IsEnabled()) return;
  if (!PrepareFor(mod->InputType(), t, os, owned)) return;
  os.obj->ReadyChannelsForMod(channels);
  Object* before = os.obj;
  mod->ModifyObject(t, *contexts_[i], &os, node);
  if (os.obj != before) {
    // The modifier made a new object; the one it received was ours.
    DiscardPipelineTemp(before, t);
    owned = os.obj != nullptr;
  }
  valid &= mod->LocalValidity(t);
}

// ---- DerivedObject -------------------------------------------------------------

DerivedObject::DerivedObject(Object* base) {
  if (base) SetObjRef(base);
}

DerivedObject::~DerivedObject() { FreeCache(); }

void DerivedObject::SetObjRef(Object* obj) {
  ReplaceReference(0, obj);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

// The context's box is that of the object as the new modifier will receive it, so the stack is
// evaluated down to `at` before the insertion. With two modifiers and at = 0 both run first; with
// at = 2 none does and the box is the base object's.
void DerivedObject::AddModifier(Modifier* mod, int at, TimeValue t) {
  if (!mod) return;
  at = std::clamp(at, 0, NumModifiers());
  ModContext mc;
  bool owned = false;
  Interval valid = FOREVER;
  ObjectState os = EvalFrom(at, t, owned, valid);
  if (os.obj) mc.box = os.obj->GetDeformBBox(t);
  if (owned) DiscardPipelineTemp(os.obj, t);
  ModifierStack::AddModifier(mod, at, mc);
}

// Runs the modifiers from the last index down to `level`, so level 0 gives the full result and
// level NumModifiers() the bare referenced object. A result that comes back owned must be
// discarded by the caller or stored, as Eval does.
ObjectState DerivedObject::EvalFrom(int level, TimeValue t, bool& owned, Interval& valid) {
  Object* ref = GetObjRef();
  ObjectState os = EvalForPipeline(ref, t, owned);
  if (!ref) return os;
  valid &= ref->ObjectValidity(t);
  for (int i = NumModifiers() - 1; i >= level; --i)
    RunModifier(i, t, os, owned, valid, nullptr, GetModifier(i)->ChannelsChanged());
  return os;
}

// Takes mutex_ although Eval calls it with the lock already held, so the mutex must be one that
// the same thread can lock again.
void DerivedObject::FreeCache() {
  std::lock_guard lock(mutex_);
  if (cacheOwned_) DiscardPipelineTemp(cache_.obj, cacheTime_);
  cache_ = ObjectState();
  cacheOwned_ = false;
  cacheValid_ = NEVER;
}

void DerivedObject::StackChanged() { FreeCache(); }

// The returned object stays the property of the cache: callers must not discard it or hold it past
// the next change of the stack.
ObjectState DerivedObject::Eval(TimeValue t) {
  std::lock_guard lock(mutex_);
  if (cache_.obj && cacheValid_.InInterval(t)) return cache_;
  FreeCache();
  bool owned = false;
  Interval valid = FOREVER;
  ObjectState os = EvalFrom(0, t, owned, valid);
  // If the collected validity misses t, it shrinks to that instant, so a second call for the same
  // t still finds the cache.
  if (!valid.InInterval(t)) valid.SetInstant(t);
  cache_ = os;
  cacheOwned_ = owned;
  cacheValid_ = valid;
  cacheTime_ = t;
  return cache_;
}

Interval DerivedObject::ObjectValidity(TimeValue t) {
  std::lock_guard lock(mutex_);
  // Evaluates first so that cacheValid_ belongs to t; the lock is held across both steps so no
  // other thread can replace the cache in between.
  Eval(t);
  return cache_.obj ? cacheValid_ : Interval(t, t);
}

Object* DerivedObject::FindBaseObject() {
  Object* ref = GetObjRef();
  return ref ? ref->FindBaseObject() : nullptr;
}

// ---- WSMDerivedObject ----------------------------------------------------------

bool WSMDerivedObject::HasEnabledWarps() {
  for (int i = 0, n = NumModifiers(); i < n; ++i)
    if (GetModifier(i)->IsEnabled()) return true;
  return false;
}

void WSMDerivedObject::ApplyWarps(TimeValue t, ObjectState& os, bool& owned, Interval& valid,
                                  INode* node) {
  // Without an enabled warp the state passes through unchanged and no copy is made.
  if (!os.obj || !HasEnabledWarps()) return;
  // Moves the points by the state's matrix and then resets it, so the warps see transformed points
  // and the matrix is not applied a second time. The points now depend on the matrix, hence its
  // validity joins the object's.
  if (os.hasTM && PrepareFor(defObjectClassID, t, os, owned) && os.obj->IsDeformable()) {
    os.obj->ReadyChannelsForMod(GEOM_CHANNEL);
    for (int i = 0, n = os.obj->NumPoints(); i < n; ++i)
      os.obj->SetPoint(i, os.obj->GetPoint(i) * os.tm);
    os.obj->PointsWereChanged();
    valid &= os.tmValid;
    os.SetIdentityTM();
  }
  for (int i = NumModifiers() - 1; i >= 0; --i)
    RunModifier(i, t, os, owned, valid, node, OBJ_CHANNELS);
}

void WSMDerivedObject::SetReference(int i, RefTargetHandle target) {
  if (i == 0) return;  // the node supplies the object
  ModifierStack::SetReference(i, target);
}
