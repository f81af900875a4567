#pragma once
/// \file The fractal texture map "Ignirex Fractal": the fire's look painted
/// on a surface. The generator's point gives x across the flame and h from
/// its bottom (0) to its top (1); a fractal moves the palette position about,
/// the "At bottom" / "At top" pairs vary the look with h, and the emitted
/// colour is added over a background that the subtracted colour darkens.
///
/// References (and sub-animations): 0 the coordinate generator, 1 the block
/// "Fractal params", 2 the colour field. Evaluation reads the state that
/// Update filled, from any number of render threads at once.

#include "color/ColorField.h"
#include "frame/MultiBlock.h"
#include "host/texmap.h"
#include "shared/FirePalettes.h"
#include "texmap/TexmapParams.h"

class cNoise;
class FractalTexmapDlg;

/// What Update reads for the evaluations that follow it.
struct FractalEval {
  TimeValue time = 0;
  const cPal* palettes[FIELD_PALETTE_COUNT] = {};
  // Pairs: the value at the bottom (h = 0) and its change to the top.
  float low = 0, lowDelta = 0, high = 1, highDelta = 0, clampLevel = 2, clampDelta = 0;
  float tightness = 1, tightnessDelta = 0, edge = 1, edgeDelta = 0;
  float affectBrightness = 1, affectBrightnessDelta = 0, affectColorPos = 1,
        affectColorPosDelta = 0;
  float invSize = 0;  ///< 1 / "Color size"; 0 switches the fractal off
  float levels = 3, gap = 0.2f, smooth = 0.8f, speed = 10, shrink = 60;
  double biasExponent = 1;
  float brightness = 0.2f, opacity = 0.1f;
  Color background;
  int fractalType = 0;
  float phase = 0;  ///< the fractal's time at h = 0
};

class FractalTexmap : public Texmap, public MultiBlock, public IFirePalettes {
 public:
  /// `loading`: made for a scene load, so no colour field yet (the scene's
  /// comes back with the references).
  explicit FractalTexmap(bool loading);
  ~FractalTexmap() override;

  Class_ID ClassID() override;
  SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
  void GetClassName(std::string& name) override;

  int NumSubs() override { return TX_REF_COUNT; }
  Animatable* SubAnim(int i) override;
  /// "XYZ Coordinates", "Fractal params", "Texmap colorfield"; "<HUH?>" past them.
  std::string SubAnimName(int i) override;
  int NumRefs() override { return TX_REF_COUNT; }
  RefTargetHandle GetReference(int i) override { return refs.target(i); }
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;
  /// The map itself for its two map identities, its sub-map view (no
  /// slots), and its palettes for scene files; nothing else.
  void* GetInterface(uint32_t id) override;
  /// A fresh map with its defaults, a new colour field and a new generator;
  /// only the material-base data (the name) is copied.
  ReferenceTarget* Clone(RemapDir& remap) override;

  /// The MultiBlock's layout table and reference list; nothing else.
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
  void proc(ILoad* iload) override { PostLoadConvert(iload); }

  // MultiBlock owner hooks.
  int GetVersion() override { return 2; }
  void MakeBlockRef(int refIndex, IParamBlock* block) override;
  void ReplaceBlockRef(int refIndex, IParamBlock* block) override;

  // The texture map.
  /// Evaluates the colour field's palettes and reads every parameter at t;
  /// `valid` becomes [t, t].
  void Update(TimeValue t, Interval& valid) override;
  /// Always empty: the host updates the map for every time it evaluates.
  Interval Validity(TimeValue t) override { return validity_; }
  /// The generator reset (or a default one made), the colour field's
  /// palettes and every parameter back to their defaults.
  void Reset() override;
  /// The pattern at the generator's point, alpha 1.
  AColor EvalColor(ShadeContext& sc) override;
  /// The mean of EvalColor's channels.
  float EvalMono(ShadeContext& sc) override;
  /// The gradient of the pattern's mean over steps of 0.1, taken from the
  /// object's coordinates to the context's; zero when maps are off.
  Point3 EvalNormalPerturb(ShadeContext& sc) override;
  XYZGen* GetTheXYZGen() override { return xyzGen_; }
  int LocalRequirements(int subMtlNum) override {
    return xyzGen_ ? xyzGen_->Requirements(subMtlNum) : 0;
  }
  ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) override;

  /// The pattern's colour at x (across the flame) and h (up it).
  Color patternColor(float x, float h, cNoise& noise) const;
  const FractalEval& evalState() const { return eval_; }
  cColorField* colorField() const { return field_; }

  /// The open parameter dialog, null when none; the dialog sets it.
  FractalTexmapDlg* dialog() const { return dialog_; }
  void setDialog(FractalTexmapDlg* dialog) { dialog_ = dialog; }

  // IFirePalettes: the colour field's palettes; the mode is "Show colors".
  std::vector<PaletteKnot> paletteKnots(int i, TimeValue t) override;
  bool setPaletteKnots(int i, const std::vector<PaletteKnot>& knots) override;
  int fieldMode() override;
  bool setFieldMode(int mode) override;

 private:
  /// Makes a colour field with its default palettes and refers to it.
  cColorField* makeColorField();
  XYZGen* xyzGen_ = nullptr;
  cColorField* field_ = nullptr;
  FractalTexmapDlg* dialog_ = nullptr;
  Interval validity_ = NEVER;
  FractalEval eval_;
};

/// Class-table creator of the map; null when memory runs out.
Animatable* CreateFractalTexmap(bool loading);
