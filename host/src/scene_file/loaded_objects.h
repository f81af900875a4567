#pragma once
// The objects a scene load has made, kept alive and locked while it runs.

#include <vector>

#include "host/reference.h"

namespace scene_file {

/// Holds a reference to every object the load created, so that none goes
/// while the load runs, and lets the load undo itself. The objects are
/// locked meanwhile: a target released by a conversion stays until the
/// load ends and then goes if nothing refers to it.
class LoadedObjects : public ReferenceMaker {
 public:
  ~LoadedObjects() override { Discard(); }

  void Add(ReferenceTarget* obj) {
    obj->SetLocked(true);
    slots_.push_back(nullptr);
    MakeRefByID(FOREVER, int(slots_.size()) - 1, obj);
  }
  int Count() const { return int(slots_.size()); }
  /// Object i, null when it has gone.
  ReferenceTarget* Get(int i) const { return slots_[size_t(i)]; }
  const std::vector<ReferenceTarget*>& All() const { return slots_; }

  /// Deletes every object still alive, newest first (a failed load).
  void Discard() {
    for (size_t i = slots_.size(); i-- > 0;)
      if (ReferenceTarget* obj = slots_[i]) obj->DeleteMe();
    slots_.clear();
  }
  /// Lets the objects go to the scene (a finished load): each is unlocked
  /// and released; one that nothing else refers to is deleted.
  void Release() {
    for (ReferenceTarget* obj : slots_)
      if (obj) obj->SetLocked(false);
    DeleteAllRefsFromMe();
    slots_.clear();
  }

  int NumRefs() override { return int(slots_.size()); }
  RefTargetHandle GetReference(int i) override {
    return i >= 0 && i < int(slots_.size()) ? slots_[size_t(i)] : nullptr;
  }
  void SetReference(int i, RefTargetHandle target) override {
    if (i >= 0 && i < int(slots_.size())) slots_[size_t(i)] = target;
  }

 private:
  std::vector<ReferenceTarget*> slots_;
};

}  // namespace scene_file
