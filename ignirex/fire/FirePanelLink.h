#pragma once
/// \file What the Fire asks of its open editing panel. The panel implements
/// it; the Fire holds a pointer to it only while the panel is open.

class FirePanelLink {
 public:
  virtual ~FirePanelLink() = default;
  /// Refills the node drop-downs of every open rollout.
  virtual void refreshNodeLists() = 0;
  /// Refreshes which controls are enabled.
  virtual void refreshEnables() = 0;
  /// Enables "Detach vector" only while a vector node is picked.
  virtual void updateVectorStatus() = 0;
  /// Recomputes the fractal preview.
  virtual void refreshPreview() = 0;
  /// Redraws the controls of block `block`'s rollout.
  virtual void redrawBlock(int block) = 0;
  /// Repaints the colour-field controls.
  virtual void repaintColorField() = 0;
  /// Selects a node in the gizmo drop-down.
  virtual void selectGizmo(void* node) = 0;
  /// The Fire goes away; the panel forgets it.
  virtual void fireDeleted() = 0;
};
