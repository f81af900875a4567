#pragma once
/// \file One knot of a palette: an animatable position and colour, and two
/// evaluated copies of them, one for the palette editor and one for rendering.

#include <atomic>

#include "frame/MultiBlock.h"
#include "host/math.h"
#include "host/reference.h"

/// The evaluated copy the palette editor paints from.
constexpr int PAL_EDITOR_SLOT = 0;
/// The evaluated copy rendering reads; filled once per frame.
constexpr int PAL_RENDER_SLOT = 1;
constexpr int PAL_SLOT_COUNT = 2;

/// Parameter ids of the knot's "Node" block.
constexpr int KNOT_PB_POSITION = 0;
constexpr int KNOT_PB_COLOR = 1;

/// Source unit named by the colour classes' consistency reports.
constexpr const char* COLOR_UNIT = "ColorField";

class cKnot : public ReferenceTarget, public MultiBlock {
 public:
  cKnot();
  ~cKnot() override;
  cKnot(const cKnot&) = delete;
  cKnot& operator=(const cKnot&) = delete;

  /// The parameter values at t (not the evaluated copies); `valid` narrows.
  float getPosition(TimeValue t, Interval& valid);
  Color getColor(TimeValue t, Interval& valid);
  void setPosition(TimeValue t, float position);
  void setColor(TimeValue t, const Color& color);

  /// Reads both parameters at t into `slot`; slot 0 also records t.
  void evaluate(TimeValue t, int slot);
  /// Writes the editor copy's position and the time it holds for.
  void setEditorPosition(float position, TimeValue t);
  /// Writes the editor copy's colour and the time it holds for.
  void setEditorColor(const Color& color, TimeValue t);
  // Inline: palette lookups read them several times per shading sub-step.
  float slotPosition(int slot) const {
    return slot >= 0 && slot < PAL_SLOT_COUNT ? slots_[slot].position.load(std::memory_order_relaxed)
                                              : 0.0f;
  }
  Color slotColor(int slot) const {
    if (slot < 0 || slot >= PAL_SLOT_COUNT) return Color();
    const Slot& s = slots_[slot];
    return Color(s.r.load(std::memory_order_relaxed), s.g.load(std::memory_order_relaxed),
                 s.b.load(std::memory_order_relaxed));
  }
  /// When the editor copy was last evaluated; TIME_NegInfinity before that.
  TimeValue editorTime() const { return editorTime_.load(std::memory_order_relaxed); }

  /// True when either parameter has an animation key at t.
  bool hasKeyAt(TimeValue t);
  /// Re-evaluates the editor copy at t. True when the parameters' validity
  /// at t holds the time the copy was evaluated for before.
  bool isUnchanged(TimeValue t);

  // MultiBlock owner hooks.
  int GetVersion() override { return 1; }
  void MakeBlockRef(int refIndex, IParamBlock* block) override;
  void ReplaceBlockRef(int refIndex, IParamBlock* block) override;

  // Host object.
  Class_ID ClassID() override;
  SClass_ID SuperClassID() override;
  void GetClassName(std::string& name) override { name = "KNOT"; }
  int NumSubs() override { return 1; }
  Animatable* SubAnim(int i) override;
  std::string SubAnimName(int i) override;
  int NumRefs() override { return refs.size(); }
  RefTargetHandle GetReference(int i) override { return refs.target(i); }
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;
  /// Knots are not cloned: the request is reported and answered with null.
  ReferenceTarget* Clone(RemapDir& remap) override;
  IOResult Save(ISave* isave) override { return saveLayout(isave); }
  IOResult Load(ILoad* iload) override { return loadLayout(iload); }

 private:
  // Relaxed atomics: the editor slot is written by the panel's thread while
  // the fractal preview's worker evaluates it; the values stay exactly the
  // floats stored, only the race is gone.
  struct Slot {
    std::atomic<float> position{0}, r{0}, g{0}, b{0};
  };
  void store(int slot, float position, const Color& color);
  Slot slots_[PAL_SLOT_COUNT];
  std::atomic<TimeValue> editorTime_{TIME_NegInfinity};
};

/// Class-table creator of a knot; null when memory runs out.
Animatable* CreateKnot(bool loading);
