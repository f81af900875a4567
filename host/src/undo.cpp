/*
 * Groups restore records into named operations and replays them for undo and redo. Begin and
 * Accept nest through depth_, and the outermost Accept moves the collected records onto the undo
 * stack. Undo and Redo then pass whole operations between the two stacks.
 */
#include "host/undo.h"

#include <utility>

Hold theHold;

namespace {

/// Keeps recording off while restore records run, so that records they might
/// Put are dropped instead of growing the list being walked.
class SuspendScope {
 public:
  explicit SuspendScope(Hold& hold) : hold_(hold) { hold_.Suspend(); }
  ~SuspendScope() { hold_.Resume(); }
  SuspendScope(const SuspendScope&) = delete;
  SuspendScope& operator=(const SuspendScope&) = delete;

 private:
  Hold& hold_;
};

}  // namespace

void Hold::Begin() { ++depth_; }

void Hold::Put(RestoreObj* rec) {
  if (!rec) return;
  if (!Holding()) {
    // Put takes ownership even when nothing is being recorded, so the caller must not use or free
    // rec afterwards.
    delete rec;
    return;
  }
  current_.records.emplace_back(rec);
}

void Hold::Accept(const std::string& name) {
  if (depth_ == 0) return;
  // After Begin, Begin, Accept the depth is 1 and the records stay in current_ for the outer
  // Accept.
  if (--depth_ > 0) return;
  Operation done = std::move(current_);
  current_ = Operation{};
  if (done.records.empty()) return;
  done.name = name;
  undo_.push_back(std::move(done));
  // Undone operations assume the state before this new one, so they can no longer be redone.
  redo_.clear();
}

void Hold::Cancel() {
  // Ends all nested levels at once; an outer Accept that follows finds depth 0 and does nothing.
  depth_ = 0;
  Operation dropped = std::move(current_);
  current_ = Operation{};
  SuspendScope scope(*this);
  for (auto it = dropped.records.rbegin(); it != dropped.records.rend(); ++it) (*it)->Restore(0);
}

bool Hold::Undo() {
  if (undo_.empty()) return false;
  Operation op = std::move(undo_.back());
  undo_.pop_back();
  {
    SuspendScope scope(*this);
    // Newest first, so each record finds the state it was made in; Redo walks forwards.
    for (auto it = op.records.rbegin(); it != op.records.rend(); ++it) (*it)->Restore(1);
  }
  redo_.push_back(std::move(op));
  return true;
}

bool Hold::Redo() {
  if (redo_.empty()) return false;
  Operation op = std::move(redo_.back());
  redo_.pop_back();
  {
    SuspendScope scope(*this);
    for (auto& rec : op.records) rec->Redo();
  }
  undo_.push_back(std::move(op));
  return true;
}

std::string Hold::UndoName() const { return undo_.empty() ? std::string() : undo_.back().name; }

void Hold::Reset() {
  depth_ = 0;
  suspended_ = 0;
  current_ = Operation{};
  undo_.clear();
  redo_.clear();
}
