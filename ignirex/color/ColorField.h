#pragma once
/// \file The colour field: four palettes that turn a point of the plane into
/// a colour, blending an "Out" palette along the first axis with an "Up"
/// palette along the second by angle. The fire's shading looks up two such
/// fields per sample, the emitted pair (palettes 0, 1) and the subtracted
/// pair (palettes 2, 3); the fractal texture map and the preview use the
/// same lookup.

#include <atomic>
#include <cmath>

#include "color/Palette.h"
#include "frame/MultiBlock.h"

class Fire;
class cColorField;

/// The field's references, in order.
enum FieldPalette : int {
  FIELD_EMITTED_OUT = 0,
  FIELD_EMITTED_UP = 1,
  FIELD_SUBTRACTED_OUT = 2,
  FIELD_SUBTRACTED_UP = 3,
};
constexpr int FIELD_PALETTE_COUNT = 4;

/// Display selector values: which pair the palette editor shows.
constexpr int FIELD_MODE_EMITTED = 0;
constexpr int FIELD_MODE_SUBTRACTED = 1;

/// Repaints the palette editor of `owner`'s open panel, if there is one,
/// after `field`'s palettes changed. Installed by the code that owns the
/// panels; until then nothing is repainted.
using FieldEditorNotify = void (*)(Fire* owner, cColorField* field);
void SetFieldEditorNotify(FieldEditorNotify notify);

class cColorField : public ReferenceTarget, public MultiBlock {
 public:
  /// Not loading: four palettes with the default knots. Loading: none; the
  /// host restores them.
  explicit cColorField(bool loading = false);
  ~cColorField() override;
  cColorField(const cColorField&) = delete;
  cColorField& operator=(const cColorField&) = delete;

  /// Palette i (FieldPalette), null when missing.
  cPal* palette(int i) const;

  /// Where (x, y) lies in the field: its angle as the blend of the "Up"
  /// palette, and its clamped radius as the palettes' position.
  struct Place {
    double blend;
    float radius;
  };
  static Place placeOf(float x, float y);
  /// The place's radius alone.
  static float radiusOf(float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    return r > 1.0f ? 1.0f : r;
  }
  /// The field's colour at a place from palettes `out` and `up`, using their
  /// evaluated copies in `slot`. A missing palette counts as black. Both of a
  /// fire's fields are looked up at one place, found once.
  static Color lookup(const Place& at, const cPal* out, const cPal* up, TimeValue t, int slot);
  /// The same at (x, y).
  static Color lookup(float x, float y, const cPal* out, const cPal* up, TimeValue t, int slot) {
    return lookup(placeOf(x, y), out, up, t, slot);
  }
  /// Evaluates the four palettes at t into `slot`.
  void evaluate(TimeValue t, int slot);
  /// Gives the four palettes their default knots, then repaints the editor.
  void resetPalettes();
  /// The field's reset (the fire's and the texture map's reset call it).
  void reset() { resetPalettes(); }
  /// True when none of the four palettes changed (see cPal::isUnchanged).
  bool isUnchanged(TimeValue t);

  /// Which pair the palette editor shows (FIELD_MODE_*).
  int mode() const { return mode_.load(std::memory_order_relaxed); }
  void setMode(int mode) { mode_.store(mode, std::memory_order_relaxed); }
  /// The fire that holds the field; null for any other holder.
  Fire* owner() const { return owner_; }
  void setOwner(Fire* owner) { owner_ = owner; }
  /// Has the owner's palette editor repaint.
  void notifyEditor();

  // MultiBlock owner hooks: the field has no parameter blocks of its own,
  // only the typed list of its four palettes.
  int GetVersion() override { return 1; }
  void MakeBlockRef(int, IParamBlock*) override {}
  void ReplaceBlockRef(int, IParamBlock*) override {}

  // Host object.
  Class_ID ClassID() override;
  SClass_ID SuperClassID() override;
  void GetClassName(std::string& name) override { name = "COLORFIELD"; }
  int NumSubs() override { return FIELD_PALETTE_COUNT; }
  Animatable* SubAnim(int i) override { return palette(i); }
  /// "Emitted Out", "Emitted Up", "Subtracted Out", "Subtracted Up";
  /// "<NOT FOUND>" for any other index.
  std::string SubAnimName(int i) override;
  int NumRefs() override { return refs.size(); }
  RefTargetHandle GetReference(int i) override { return refs.target(i); }
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;
  /// Fields are not cloned: the request is reported and answered with null.
  ReferenceTarget* Clone(RemapDir& remap) override;
  /// The reference list (count and entry types); the host saves the palettes.
  IOResult Save(ISave* isave) override { return refs.save(isave); }
  IOResult Load(ILoad* iload) override { return refs.load(iload); }

 private:
  std::atomic<int> mode_{FIELD_MODE_EMITTED};
  Fire* owner_ = nullptr;
};

/// Class-table creator of a colour field. It always builds default palettes
/// (only the fire's descriptor passes the loading flag on); null when memory
/// runs out.
Animatable* CreateColorField(bool loading);
