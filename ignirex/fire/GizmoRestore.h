#pragma once
/// \file Undo records of the Fire's gizmo list.

#include "host/undo.h"

class Fire;
class INode;

/// Undo deletes the last gizmo; redo appends the node again.
class AppendGizmoRestore : public RestoreObj {
 public:
  AppendGizmoRestore(Fire* fire, INode* node) : fire_(fire), node_(node) {}
  void Restore(int isUndo) override;
  void Redo() override;
  std::string Description() override { return "AppendGizmoRestore"; }

 private:
  Fire* fire_;
  INode* node_;
};

/// Undo inserts the node at its old position; redo deletes it again.
class DeleteGizmoRestore : public RestoreObj {
 public:
  DeleteGizmoRestore(Fire* fire, INode* node, int index) : fire_(fire), node_(node), index_(index) {}
  void Restore(int isUndo) override;
  void Redo() override;
  std::string Description() override { return "DeleteGizmoRestore"; }

 private:
  Fire* fire_;
  INode* node_;
  int index_;
};
