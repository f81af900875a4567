#pragma once
// Shared by the palette and colour-field tests: the colour classes in the
// host's class directory, a dependent that counts messages, and palette set-up.

#include <initializer_list>

#include "color/ColorField.h"
#include "frame/ClassIds.h"
#include "frame/ClassTable.h"
#include "host/class_directory.h"
#include "host/paramblock.h"

/// Palettes and fields create their parts by class id, as in the host.
inline void RegisterColorClasses() {
  for (int i = 0; i < IGNIREX_CLASS_COUNT; ++i) {
    ClassDesc* d = IgnirexClassDesc(i);
    if (d->SuperClassID() == COLOR_MODEL_SUPER_CLASS_ID) TheClassDirectory().Add(d, "linked");
  }
}

/// Holds one reference and counts the change messages that reach it.
class Watcher : public ReferenceMaker {
 public:
  explicit Watcher(ReferenceTarget* target) { MakeRefByID(FOREVER, 0, target); }
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int) override { return target_; }
  void SetReference(int, RefTargetHandle t) override { target_ = t; }
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle, PartID& part,
                             RefMessage message) override {
    if (message == REFMSG_CHANGE) {
      ++changes;
      lastPart = part;
      lastInterval = changeInt;
    }
    return REF_SUCCEED;
  }
  RefTargetHandle target() const { return target_; }
  int changes = 0;
  PartID lastPart = 0;
  Interval lastInterval;

 private:
  RefTargetHandle target_ = nullptr;
};

struct KnotSpec {
  float position;
  Color color;
};

/// Replaces the palette's knots by `knots`, exactly in the order given, at
/// time 0 and evaluates both slots.
template <class Knots>
void FillPalette(cPal& pal, const Knots& knots) {
  pal.clear();
  for (const KnotSpec& k : knots) pal.setKnot(pal.appendKnot(), 0, k.position, k.color);
  pal.evaluate(0, PAL_EDITOR_SLOT);
  pal.evaluate(0, PAL_RENDER_SLOT);
}
inline void FillPalette(cPal& pal, std::initializer_list<KnotSpec> knots) {
  FillPalette<std::initializer_list<KnotSpec>>(pal, knots);
}

/// Turns the host's animate button off again when a test ends.
struct AnimateGuard {
  ~AnimateGuard() { SetAnimateOn(false); }
};
