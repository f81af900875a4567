#pragma once
/// \file Undo: restore records collected between Begin and Accept.

#include <memory>
#include <string>
#include <vector>

/// One undoable change.
class RestoreObj {
 public:
  virtual ~RestoreObj() = default;
  /// Undoes the change; `isUndo` is 1 for a user's undo.
  virtual void Restore(int isUndo) = 0;
  virtual void Redo() = 0;
  virtual std::string Description() { return "RestoreObj"; }
};

/// The host's undo recorder.
class Hold {
 public:
  /// Starts recording an operation; calls nest.
  void Begin();
  /// Records a change while holding; otherwise the record is deleted.
  void Put(RestoreObj* rec);
  /// Ends the outermost operation and keeps it for undo under `name`.
  void Accept(const std::string& name);
  /// Ends the operation and undoes what it recorded.
  void Cancel();
  /// True between Begin and Accept while not suspended.
  bool Holding() const { return depth_ > 0 && suspended_ == 0; }
  void Suspend() { ++suspended_; }
  void Resume() { if (suspended_ > 0) --suspended_; }
  bool IsSuspended() const { return suspended_ > 0; }

  /// Undoes the last accepted operation; false when there is none.
  bool Undo();
  /// Redoes the last undone operation; false when there is none.
  bool Redo();
  /// Name of the operation Undo would undo ("" when none).
  std::string UndoName() const;
  /// Forgets every operation (a new scene).
  void Reset();

 private:
  struct Operation {
    std::string name;
    std::vector<std::unique_ptr<RestoreObj>> records;
  };
  int depth_ = 0;
  int suspended_ = 0;
  Operation current_;
  std::vector<Operation> undo_, redo_;
};

extern Hold theHold;
