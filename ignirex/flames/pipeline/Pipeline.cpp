#include "flames/pipeline/Pipeline.h"

#include <new>

#include "host/derived.h"
#include "host/node.h"

namespace {

/// The derived object behind `ref` when it is one of the given class.
IDerivedObject* derivedOfClass(ReferenceTarget* ref, const Class_ID& id) {
  if (!ref || ref->ClassID() != id) return nullptr;
  return dynamic_cast<IDerivedObject*>(ref);
}

void appendEnabled(IDerivedObject* d, ModifierList& list) {
  for (int i = 0, n = d->NumModifiers(); i < n; ++i) {
    Modifier* m = d->GetModifier(i);
    ModContext* mc = d->GetModContext(i);
    if (m && mc && m->IsEnabled()) list.push_back({m, mc});
  }
}

bool isForceWarp(Modifier* m) {
  const Class_ID c = m->ClassID();
  return c == GRAVITY_MOD_CLASS_ID || c == WIND_MOD_CLASS_ID;
}

// Converts os.obj to `type` when it can; a new object replaces the old one,
// which is disposed of when it was ours. False when it cannot convert.
bool convertInPlace(ObjectState& os, const Class_ID& type, TimeValue t, bool& owned) {
  if (!os.obj || !os.obj->CanConvertToType(type)) return false;
  Object* converted = os.obj->ConvertToType(t, type);
  if (!converted) return false;
  if (converted != os.obj) {
    if (owned) discardTemp(os.obj, t);
    os.obj = converted;
    owned = true;
  }
  return true;
}

// One modifier of the walk. A modifier only ever sees a temporary of ours:
// when the object still belongs to the scene (it could be neither converted
// nor copied) the modifier is skipped, so the scene's object never changes.
void runModifier(const ModifierEntry& e, TimeValue t, ObjectState& os, bool& owned,
                 ChannelMask channels, INode* node) {
  if (!convertInPlace(os, e.modifier->InputType(), t, owned) || !owned) return;
  os.obj->ReadyChannelsForMod(channels);
  Object* before = os.obj;
  e.modifier->ModifyObject(t, *e.context, &os, node);
  if (os.obj != before) {
    discardTemp(before, t);
    owned = os.obj != nullptr;
  }
}

}  // namespace

void collectSpaceWarps(INode* node, ModifierList& list) {
  list.clear();
  if (!node) return;
  for (int r = 0, n = node->NumRefs(); r < n; ++r)
    if (IDerivedObject* d = derivedOfClass(node->GetReference(r), WSM_DERIVOB_CLASS_ID_CID))
      appendEnabled(d, list);
}

void collectObjectModifiers(INode* node, ModifierList& list) {
  list.clear();
  if (!node) return;
  Object* o = node->GetObjectRef();
  while (o && o->SuperClassID() == GEN_DERIVOB_CLASS_ID) {
    auto* d = dynamic_cast<IDerivedObject*>(o);
    if (!d) break;
    appendEnabled(d, list);
    o = d->GetObjRef();
  }
}

void collectForceFields(INode* node, ForceFieldList& list, TimeValue t) {
  freeForceFields(list);
  ModifierList warps;
  collectSpaceWarps(node, warps);
  for (const ModifierEntry& e : warps) {
    if (!isForceWarp(e.modifier)) continue;
    auto* binding = dynamic_cast<SimpleWSMMod*>(e.modifier);
    if (!binding) continue;
    WSMObject* w = binding->GetWSMObject(t);
    if (!w) continue;
    if (ForceField* f = w->GetForceField(binding->GetWSMNode())) list.push_back(f);
  }
}

void freeForceFields(ForceFieldList& list) {
  for (ForceField* f : list) f->DeleteThis();
  list.clear();
}

Point3 sumForces(Point3 p, Point3 v, TimeValue t, const ForceFieldList& list) {
  Point3 s;
  for (ForceField* f : list) s += f->Force(t, p, v, 0);
  return s * 1000000.0f;
}

Point3 deformPoint(Point3 p, TimeValue t, const ModifierList& list) {
  FlamePointObject point(p);
  ObjectState os(&point);
  for (size_t k = list.size(); k-- > 0;) {
    const ModifierEntry& e = list[k];
    if (e.modifier->InputType() == defObjectClassID) e.modifier->ModifyObject(t, *e.context, &os, nullptr);
  }
  return point.GetPoint(0);
}

ObjectState* evalNodePipeline(INode* node, TimeValue t, bool& owned) {
  owned = false;
  Object* ref = node ? node->GetObjectRef() : nullptr;
  Object* base = ref ? ref->FindBaseObject() : nullptr;
  if (!base) return nullptr;
  auto* os = new (std::nothrow) ObjectState(base->Eval(t));
  if (!os) return nullptr;
  if (!os->obj) {
    delete os;
    return nullptr;
  }

  // A procedural result is ours; the scene's own object is worked on as a copy.
  if (os->obj != base && base->ClassID() != EDITABLE_SURF_CLASS_ID) {
    owned = true;
  } else if (Object* copy = os->obj->ShallowCopy(ALL_CHANNELS)) {
    os->obj = copy;
    copy->LockChannels(OBJ_CHANNELS);
    owned = true;
  } else {
    os->obj->LockChannels(OBJ_CHANNELS);
  }

  ModifierList mods;
  collectObjectModifiers(node, mods);
  for (size_t k = mods.size(); k-- > 0;) runModifier(mods[k], t, *os, owned, ALL_CHANNELS, nullptr);
  convertInPlace(*os, defObjectClassID, t, owned);

  // Into world space. An object that cannot be moved point by point keeps
  // the transform in its state.
  Interval valid = FOREVER;
  const Matrix3 m = node->GetObjTMBeforeWSM(t, &valid);
  os->SetTM(m, valid);
  Object* o = os->obj;
  if (o && owned && o->IsDeformable()) {
    o->ReadyChannelsForMod(GEOM_CHANNEL);
    for (int i = 0, n = o->NumPoints(); i < n; ++i) o->SetPoint(i, o->GetPoint(i) * m);
    o->PointsWereChanged();
    os->SetIdentityTM();
  }

  ModifierList warps;
  collectSpaceWarps(node, warps);
  for (size_t k = warps.size(); k-- > 0;) runModifier(warps[k], t, *os, owned, OBJ_CHANNELS, node);
  return os;
}

void discardTemp(Object*& obj, TimeValue t) {
  // Frees the channels, cleans up for t and deletes, as the host disposes of
  // its own pipeline temporaries.
  DiscardPipelineTemp(obj, t);
  obj = nullptr;
}
