// The Fire's gizmo list: type-2 references in list order, with undo.
#include "fire/Fire.h"
#include "fire/FirePanelLink.h"
#include "fire/GizmoRestore.h"
#include "host/core.h"
#include "host/node.h"

namespace {
// Judges the object the node evaluates to at the current time, after its modifiers, not the base
// object.
bool hasGizmoClass(INode* node) {
  if (!node) return false;
  Object* o = node->EvalWorldState(GetCOREInterface()->GetTime()).obj;
  if (!o) return false;
  return IsGizmoClass(o->ClassID());
}
}  // namespace

int Fire::NumGizmos() { return refs.count(FIRE_TYPE_GIZMO); }

INode* Fire::GetGizmo(int k) { return static_cast<INode*>(refs.nth(FIRE_TYPE_GIZMO, k)); }

void Fire::AppendGizmo(INode* node) {
  // The hold is suspended so that adding the reference leaves no undo record of its own; the
  // single AppendGizmoRestore below stands for the whole step. It is put only after Resume, when
  // the hold accepts records again.
  theHold.Suspend();
  refs.addReference(node, FIRE_TYPE_GIZMO);
  theHold.Resume();
  NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
  if (theHold.Holding()) theHold.Put(new AppendGizmoRestore(this, node));
  Invalidate();
  automaticRebuild(SHAPE_REDRAW_COMPLETE);
}

void Fire::DeleteGizmo(int k) {
  INode* node = GetGizmo(k);
  // An index without a node ends here, before any undo record or notification is made.
  if (!node) return;
  // The record is made before the reference goes, while entry k still holds the node that undo has
  // to put back.
  if (theHold.Holding()) theHold.Put(new DeleteGizmoRestore(this, node, k));
  theHold.Suspend();
  refs.deleteNth(FIRE_TYPE_GIZMO, k);
  theHold.Resume();
  NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
  Invalidate();
  automaticRebuild(SHAPE_REDRAW_COMPLETE);
}

void Fire::InsertGizmo(int, INode* node) {
  // The list's add operation decides the entry: the first emptied one, else a new last.
  refs.addReference(node, FIRE_TYPE_GIZMO);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
  Invalidate();
  automaticRebuild(SHAPE_REDRAW_COMPLETE);
}

// Refuses null and nodes already in the list. The node is evaluated last, only once the cheaper
// tests have passed.
bool Fire::OKGizmo(INode* node) { return node && refs.indexOf(node) < 0 && hasGizmoClass(node); }

void Fire::EditGizmo(INode* node) {
  if (panel_) panel_->selectGizmo(node);
}

void AppendGizmoRestore::Restore(int) {
  int n = fire_->NumGizmos();
  if (n > 0) fire_->DeleteGizmo(n - 1);
}

void AppendGizmoRestore::Redo() { fire_->AppendGizmo(node_); }

void DeleteGizmoRestore::Restore(int) { fire_->InsertGizmo(index_, node_); }

void DeleteGizmoRestore::Redo() { fire_->DeleteGizmo(index_); }
