#include "host/reference.h"

#include <algorithm>

namespace {
// Targets whose notification is under way on this thread: a change that
// comes back around a cycle of references stops there.
thread_local std::vector<const ReferenceTarget*> notifying;

bool Propagates(RefMessage message) {
  return message == REFMSG_CHANGE || message == REFMSG_SUBANIM_STRUCTURE_CHANGED;
}

void ReleaseTarget(ReferenceTarget* target) {
  if (target && !target->HasDependents() && !target->Locked()) target->DeleteMe();
}
}  // namespace

ReferenceMaker::~ReferenceMaker() {
  // A maker that goes away without clearing its references leaves no
  // dangling dependent behind; the targets stay (their owner decides).
  for (ReferenceTarget* t : held_) t->RemoveDependent(this);
}

void ReferenceMaker::Hold(ReferenceTarget* target) {
  if (std::find(held_.begin(), held_.end(), target) == held_.end()) held_.push_back(target);
  target->AddDependent(this);
}

void ReferenceMaker::Release(ReferenceTarget* target) {
  held_.erase(std::remove(held_.begin(), held_.end(), target), held_.end());
  target->RemoveDependent(this);
}

RefResult ReferenceMaker::MakeRefByID(const Interval&, int which, RefTargetHandle target) {
  if (which < 0) return REF_FAIL;
  return ReplaceReference(which, target, true);
}

RefResult ReferenceMaker::ReplaceReference(int which, RefTargetHandle target, bool deleteOld) {
  if (which < 0) return REF_FAIL;
  RefTargetHandle old = which < NumRefs() ? GetReference(which) : nullptr;
  if (old == target) {
    // A maker whose table already names the target (it filled the slot
    // before asking) has not been made a dependent yet: do that now.
    if (!target || std::find(held_.begin(), held_.end(), target) != held_.end()) return REF_SUCCEED;
    Hold(target);
    SetReference(which, target);
    return REF_SUCCEED;
  }
  if (target) Hold(target);
  SetReference(which, target);
  if (old) {
    // The maker may still refer to the old target through another index.
    if (FindRef(old) < 0) {
      Release(old);
      old->NotifyDependents(FOREVER, PART_ALL, REFMSG_REF_DELETED, false);
    }
    if (deleteOld) ReleaseTarget(old);
  }
  return REF_SUCCEED;
}

RefResult ReferenceMaker::DeleteReference(int which) {
  if (which < 0 || which >= NumRefs()) return REF_FAIL;
  return ReplaceReference(which, nullptr, true);
}

RefResult ReferenceMaker::DeleteAllRefsFromMe() {
  for (int i = NumRefs() - 1; i >= 0; --i) DeleteReference(i);
  return REF_SUCCEED;
}

int ReferenceMaker::FindRef(RefTargetHandle target) {
  if (!target) return -1;
  for (int i = 0, n = NumRefs(); i < n; ++i)
    if (GetReference(i) == target) return i;
  return -1;
}

ReferenceTarget::~ReferenceTarget() {
  // Deleted without DeleteMe: still make sure no maker keeps a stale pointer.
  if (!deleting_) {
    deleting_ = true;
    auto makers = dependents_;
    for (ReferenceMaker* m : makers) {
      for (int i = 0, n = m->NumRefs(); i < n; ++i)
        if (m->GetReference(i) == this) m->SetReference(i, nullptr);
      m->Release(this);
    }
  }
  dependents_.clear();
}

void ReferenceTarget::AddDependent(ReferenceMaker* maker) {
  if (std::find(dependents_.begin(), dependents_.end(), maker) == dependents_.end())
    dependents_.push_back(maker);
}

void ReferenceTarget::RemoveDependent(ReferenceMaker* maker) {
  dependents_.erase(std::remove(dependents_.begin(), dependents_.end(), maker), dependents_.end());
}

RefResult ReferenceTarget::NotifyDependents(const Interval& changeInt, PartID partID,
                                            RefMessage message, bool propagate) {
  if (std::find(notifying.begin(), notifying.end(), this) != notifying.end()) return REF_SUCCEED;
  notifying.push_back(this);
  auto makers = dependents_;  // a dependent may drop its reference while notified
  for (ReferenceMaker* m : makers) {
    if (std::find(dependents_.begin(), dependents_.end(), m) == dependents_.end()) continue;
    PartID part = partID;
    RefResult r = m->NotifyRefChanged(changeInt, this, part, message);
    if (r == REF_STOP) continue;
    if (propagate && Propagates(message) && m->IsRefTarget())
      static_cast<ReferenceTarget*>(m)->NotifyDependents(changeInt, part, message, true);
  }
  notifying.pop_back();
  return REF_SUCCEED;
}

void ReferenceTarget::DeleteMe() {
  if (deleting_) return;
  deleting_ = true;
  NotifyDependents(FOREVER, PART_ALL, REFMSG_TARGET_DELETED, false);
  auto makers = dependents_;
  for (ReferenceMaker* m : makers) {
    for (int i = 0, n = m->NumRefs(); i < n; ++i)
      if (m->GetReference(i) == this) m->SetReference(i, nullptr);
    m->Release(this);
  }
  // Targets this one refers to lose a dependent; those left alone go too.
  for (int i = NumRefs() - 1; i >= 0; --i) {
    RefTargetHandle t = GetReference(i);
    if (!t) continue;
    SetReference(i, nullptr);
    if (FindRef(t) < 0) {
      Release(t);
      ReleaseTarget(t);
    }
  }
  DeleteThis();
}
