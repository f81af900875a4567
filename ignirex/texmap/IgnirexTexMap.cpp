/*
 * Colours a surface point from a moving fractal, two pairs of palettes and a background. Update
 * must come first: it copies the parameters and the colour field's palette pointers for one time
 * into eval_, and EvalColor, EvalMono and EvalNormalPerturb then take a point from the generator
 * and hand it to patternColor, which only reads that state. The palettes are held as bare
 * pointers, so a replaced field needs another Update before the next evaluation. Generator, block
 * and field arrive through SetReference, and NotifyRefChanged passes a changed "Show colors" on to
 * the field and the open dialog.
 */
#include "texmap/IgnirexTexMap.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "color/FieldKnots.h"
#include "color/Noise.h"
#include "frame/ClassIds.h"
#include "frame/ResourceString.h"
#include "frame/Resources.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "texmap/FractalTexmapDlg.h"

namespace {
constexpr uint16_t TEXMAP_REFLIST_CHUNK = 0x9193;
/// The fixed base time of the fractal's phase, in ticks.
constexpr float BASE_TIME_TICKS = -32000.0f;

float clampTo(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float mean(const Color& c) { return (c.r + c.g + c.b) / 3; }

// The coordinate generator's point for a shade context; the origin without one.
Point3 mapPoint(XYZGen* gen, ShadeContext& sc) {
  Point3 p, dp;
  if (gen) gen->GetXYZ(sc, p, dp);
  return p;
}
}  // namespace

Animatable* CreateFractalTexmap(bool loading) { return new (std::nothrow) FractalTexmap(loading); }

FractalTexmap::FractalTexmap(bool loading) : MultiBlock(TexmapBlockDescs, 1) {
  // The list gets its size before any block is made, because a reference that arrives through
  // SetReference is stored in it.
  refs.setup(TX_REF_COUNT, TEXMAP_REFLIST_CHUNK, this);
  CreateBlocks();
  if (!loading) {
    makeColorField();
    ResetParamsToDefaults();
  }
  Reset();
}

FractalTexmap::~FractalTexmap() {
  // The dialog lets go first, while the colour field its editor points to is still referenced by
  // this map.
  if (dialog_) dialog_->mapGone();
  DeleteAllRefsFromMe();
}

Class_ID FractalTexmap::ClassID() { return FRACTAL_TEXMAP_CLASS_ID; }

void FractalTexmap::GetClassName(std::string& name) {
  const char* s = ResourceString(IDS_TEXMAP_CLASS_NAME);
  name = s ? s : "";
}

Animatable* FractalTexmap::SubAnim(int i) {
  if (i == TX_REF_XYZGEN) return xyzGen_;
  if (i == TX_REF_BLOCK) return GetBlock(0);
  return i == TX_REF_FIELD ? field_ : nullptr;
}

std::string FractalTexmap::SubAnimName(int i) {
  const char* s = i == TX_REF_XYZGEN  ? ResourceString(IDS_XYZ_COORDINATES)
                  : i == TX_REF_BLOCK ? blockName(0)
                  : i == TX_REF_FIELD ? "Texmap colorfield"
                                      : "<HUH?>";
  return s ? s : "";
}

// The typed member and the list entry are set from the same cast pointer, so they cannot disagree;
// a target of the wrong type leaves both null, and an index outside the three is ignored.
void FractalTexmap::SetReference(int i, RefTargetHandle target) {
  // Targets are checked: a damaged scene file may put anything anywhere.
  if (i == TX_REF_XYZGEN) {
    xyzGen_ = dynamic_cast<XYZGen*>(target);
    refs.set(i, xyzGen_, i);
  } else if (i == TX_REF_BLOCK) {
    auto* block = dynamic_cast<IParamBlock*>(target);
    SetBlock(0, block);
    refs.set(i, block, i);
  } else if (i == TX_REF_FIELD) {
    field_ = dynamic_cast<cColorField*>(target);
    refs.set(i, field_, i);
  }
}

void FractalTexmap::MakeBlockRef(int refIndex, IParamBlock* block) {
  MakeRefByID(FOREVER, refIndex, block);
}

void FractalTexmap::ReplaceBlockRef(int refIndex, IParamBlock* block) {
  ReplaceReference(refIndex, block, true);
}

RefResult FractalTexmap::NotifyRefChanged(const Interval&, RefTargetHandle target, PartID& partID,
                                          RefMessage message) {
  IParamBlock* block = GetBlock(0);
  // The query messages below pass a pointer to their answer record in partID, and only queries
  // from this map's own block are answered.
  const bool fromBlock = block && target == static_cast<RefTargetHandle>(block);
  switch (message) {
    case REFMSG_CHANGE:
      if (fromBlock && lastChangedId(block) == TX_SHOW_COLORS) {
        // The palette editor shows the pair "Show colors" names at once.
        int show = 0;
        Interval valid = FOREVER;
        GetPBValue(TX_SHOW_COLORS, 0, show, valid);
        if (field_) field_->setMode(show);
        if (dialog_) dialog_->paletteChanged();
      }
      break;
    case REFMSG_GET_PARAM_NAME:
      if (auto* query = reinterpret_cast<GetParamName*>(partID); query && fromBlock)
        query->name = paramName(0, query->index);
      break;
    case REFMSG_GET_PARAM_DIM:
      if (auto* query = reinterpret_cast<GetParamDim*>(partID); query && fromBlock)
        query->dimension = DEFAULT_DIM;
      break;
    case REFMSG_GET_PARAM_LIMITS:
      if (fromBlock) answerLimits(block, partID);
      break;
    default:
      break;
  }
  return REF_SUCCEED;
}

void* FractalTexmap::GetInterface(uint32_t id) {
  // The caller gets a void pointer, so each case first converts to the exact base asked for; with
  // several bases their addresses can differ.
  if (id == TEXMAP_INTERFACE || id == MTLBASE_INTERFACE) return static_cast<Texmap*>(this);
  if (id == SUBMAP_INTERFACE) return static_cast<ISubMap*>(this);
  if (id == FIRE_PALETTES_INTERFACE) return static_cast<IFirePalettes*>(this);
  return nullptr;
}

ReferenceTarget* FractalTexmap::Clone(RemapDir&) {
  auto* copy = new (std::nothrow) FractalTexmap(false);
  if (copy) copy->CopyMtlBaseData(*this);
  return copy;
}

IOResult FractalTexmap::Save(ISave* isave) { return saveLayout(isave); }

IOResult FractalTexmap::Load(ILoad* iload) {
  IOResult res = loadLayout(iload);
  if (res != IO_OK) return res;
  // A list of another size is not one this class saved.
  if (refs.size() != TX_REF_COUNT) return IO_ERROR;
  // Chunks after the layout are opened and closed unread, which skips them; only IO_END counts as
  // a proper end.
  while ((res = iload->OpenChunk()) == IO_OK)
    if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  return res == IO_END ? IO_OK : IO_ERROR;
}

// SetReference is where field_ is assigned, so the result is field_ and not the local pointer; if
// creation fails, it is whatever field_ was before.
cColorField* FractalTexmap::makeColorField() {
  auto* field = dynamic_cast<cColorField*>(
      static_cast<Animatable*>(CreateInstance(COLOR_MODEL_SUPER_CLASS_ID, COLORFIELD_CLASS_ID)));
  if (field) ReplaceReference(TX_REF_FIELD, field);
  return field_;
}

void FractalTexmap::Reset() {
  if (xyzGen_)
    xyzGen_->Reset();
  else if (XYZGen* gen = GetNewDefaultXYZGen())
    ReplaceReference(TX_REF_XYZGEN, gen);
  validity_ = NEVER;
  if (field_) field_->reset();
  ResetParamsToDefaults();
}

void FractalTexmap::Update(TimeValue t, Interval& valid) {
  cColorField* field = field_ ? field_ : makeColorField();
  if (field) {
    field->evaluate(t, 1);
    for (int i = 0; i < FIELD_PALETTE_COUNT; ++i) eval_.palettes[i] = field->palette(i);
  }
  if (xyzGen_) xyzGen_->Update(t, valid);
  FractalEval& e = eval_;
  e.time = t;
  // Splits a bottom and top parameter into a value and a change, so that patternColor gets the
  // setting at h as value + h * delta. Tightness 1 at the bottom and 0.2 at the top give a delta
  // of -0.8, hence 0.6 at h = 0.5.
  auto pair = [&](int start, int end, float& value, float& delta) {
    Interval v = FOREVER;
    float last = 0;
    GetPBValue(start, t, value, v);
    GetPBValue(end, t, last, v);
    delta = last - value;
  };
  pair(TX_START_LOW_BOUND, TX_END_LOW_BOUND, e.low, e.lowDelta);
  pair(TX_START_HIGH_BOUND, TX_END_HIGH_BOUND, e.high, e.highDelta);
  pair(TX_START_CLAMP, TX_END_CLAMP, e.clampLevel, e.clampDelta);
  pair(TX_START_TIGHTNESS, TX_END_TIGHTNESS, e.tightness, e.tightnessDelta);
  pair(TX_START_EDGE, TX_END_EDGE, e.edge, e.edgeDelta);
  pair(TX_START_AFFECT_BRIGHTNESS, TX_END_AFFECT_BRIGHTNESS, e.affectBrightness,
       e.affectBrightnessDelta);
  pair(TX_START_AFFECT_COLOR_POS, TX_END_AFFECT_COLOR_POS, e.affectColorPos, e.affectColorPosDelta);
  Interval v = FOREVER;
  float size = 0, bias = 0;
  GetPBValue(TX_COLOR_SIZE, t, size, v);
  GetPBValue(TX_COLOR_LEVELS, t, e.levels, v);
  GetPBValue(TX_COLOR_GAP, t, e.gap, v);
  GetPBValue(TX_COLOR_SMOOTH, t, e.smooth, v);
  GetPBValue(TX_COLOR_SPEED, t, e.speed, v);
  GetPBValue(TX_COLOR_SHRINK, t, e.shrink, v);
  GetPBValue(TX_MAPPING_BIAS, t, bias, v);
  GetPBValue(TX_BRIGHTNESS, t, e.brightness, v);
  GetPBValue(TX_OPACITY, t, e.opacity, v);
  Point3 background;
  GetPBValue(TX_BACKGROUND, t, background, v);
  e.background = Color(background);
  GetPBValue(TX_FRACTAL_TYPE, t, e.fractalType, v);
  // Only the floor: brightness and opacity go as high as they are set.
  e.brightness = std::max(e.brightness, 0.0f);
  e.opacity = std::max(e.opacity, 0.0f);
  // Bias 0 gives exponent 1, bias 1 gives 2 and bias -1 gives 0.5. The two branches meet at 0, and
  // the divisor is above 1 for every negative bias, so it cannot reach zero.
  e.biasExponent = bias >= 0 ? 1.0 + bias : 1.0 / (1.0 - bias);
  // A size of 0 (or less) keeps the fractal off.
  e.invSize = size > 0 ? 1 / size : size;
  // "Base time" takes no part: the base is fixed, and at the usual 160
  // ticks per frame its term and the 200 cancel.
  e.phase = 0.015f * IntegrateFloat(t, 0, 0, TX_COLOR_SPEED) +
            BASE_TIME_TICKS / float(GetTicksPerFrame()) + 200;
  // Overwrites whatever the generator made of the interval, since eval_ holds the values of this
  // one time.
  valid = Interval(t, t);
}

// Works in three steps: the fractal at x and h becomes a level m, m and the distance from the axis
// choose a palette position, and the colours found there are laid over the background.
Color FractalTexmap::patternColor(float x, float h, cNoise& noise) const {
  const FractalEval& e = eval_;
  // Falls in a straight line from 1 on the axis: with edge 1, x = 0.25 gives 0.75 and |x| = 1 or
  // more gives 0.
  const float edge = clampTo(1 - (e.edge + h * e.edgeDelta) * std::fabs(x), 0, 1);
  // With the fractal off, f stays 1, so g is 1 and m becomes the high bound, cut to the clamp
  // level.
  float f = 1;
  if (e.invSize > 0) {
    // Height enters the fractal only as a delay in its time. With shrink 60 and exponent 1, h =
    // 0.5 lies 30 behind the phase, or 3 after the factor 0.1. As the phase grows, the same
    // fractal time is met at a larger h, so with a positive shrink the pattern climbs.
    const float time = float((e.phase - std::pow(double(h), e.biasExponent) * e.shrink) * 0.1);
    f = noise.fractal(e.fractalType, Point3(150 * x * e.invSize, 0, 0), time, e.levels, e.gap,
                      e.smooth);
  }
  const float tight = e.tightness + h * e.tightnessDelta;
  // The sign is taken out before the power, since a negative base with a fractional exponent gives
  // NaN: f = -0.25 with tightness 0.5 becomes -0.5.
  const float g = f > 0 ? std::pow(f, tight) : -std::pow(-f, tight);
  const float low = e.low + h * e.lowDelta, high = e.high + h * e.highDelta;
  // Maps g from -1..1 onto low..high before the clamp: bounds 0 and 1 turn g = 0 into 0.5.
  const float m =
      clampTo(((high - low) * g + high + low) * 0.5f, 0, e.clampLevel + h * e.clampDelta);
  // cp blends between no fractal and full fractal: at 0 the position is 1 - edge, at 1 it is 1 - m
  // * edge. With cp 0.5, m 0.4 and edge 1 it is 1 - (0.2 + 0.5) = 0.3. Above 1 the constant part
  // stays at 0 and m is amplified.
  const float cp = std::max(0.0f, e.affectColorPos + h * e.affectColorPosDelta);
  const float pos = clampTo(1 - (cp * m + std::max(0.0f, 1 - cp)) * edge, 0, 1);
  // The same blend for brightness: at 0 the fractal has no say and br is 1, at 1 br equals m.
  const float ab = std::max(0.0f, e.affectBrightness + h * e.affectBrightnessDelta);
  const float br = ab * m + std::max(0.0f, 1 - ab);
  const cColorField::Place at = cColorField::placeOf(pos, h);
  const Color emitted = cColorField::lookup(at, e.palettes[0], e.palettes[1], e.time, 1);
  const Color subtracted = cColorField::lookup(at, e.palettes[2], e.palettes[3], e.time, 1);
  const Color E = emitted * (br * e.brightness * 8);
  const Color S0 = subtracted * (br * e.opacity * 8);
  // Clamped so that 1 - S cannot turn negative and invert the background. The emitted part has no
  // upper limit, so the result may exceed 1.
  const Color S(clampTo(S0.r, 0, 1), clampTo(S0.g, 0, 1), clampTo(S0.b, 0, 1));
  return Color(e.background.r * (1 - S.r) + E.r, e.background.g * (1 - S.g) + E.g,
               e.background.b * (1 - S.b) + E.b);
}

AColor FractalTexmap::EvalColor(ShadeContext& sc) {
  const Point3 p = mapPoint(xyzGen_, sc);
  return AColor(patternColor(p.x, p.y, threadNoise()), 1);
}

float FractalTexmap::EvalMono(ShadeContext& sc) { return mean(EvalColor(sc).rgb()); }

Point3 FractalTexmap::EvalNormalPerturb(ShadeContext& sc) {
  if (!sc.doMaps) return Point3();
  const Point3 p = mapPoint(xyzGen_, sc);
  cNoise& noise = threadNoise();
  // The shared sample of both forward differences, so a call costs three full pattern evaluations.
  // A mean of 0.50 here and 0.53 one step along x give a slope of 0.3.
  const float m = mean(patternColor(p.x, p.y, noise));
  constexpr float d = 0.1f;
  // The pattern does not change with the third coordinate: that difference is 0.
  const Point3 g((mean(patternColor(p.x + d, p.y, noise)) - m) / d,
                 (mean(patternColor(p.x, p.y + d, noise)) - m) / d, 0.0f);
  return sc.VectorFrom(g, REF_OBJECT);
}

ParamDlg* FractalTexmap::CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) {
  // The dialog's constructor does not register itself, so the pointer is set here; afterwards
  // SetThing and DeleteThis maintain it through setDialog.
  dialog_ = new FractalTexmapDlg(hwMtlEdit, imp, this);
  return dialog_;
}

std::vector<PaletteKnot> FractalTexmap::paletteKnots(int i, TimeValue t) {
  return fieldPaletteKnots(field_, i, t);
}

bool FractalTexmap::setPaletteKnots(int i, const std::vector<PaletteKnot>& knots) {
  return setFieldPaletteKnots(field_, i, knots);
}

int FractalTexmap::fieldMode() {
  int mode = 0;
  Interval valid = FOREVER;
  GetPBValue(TX_SHOW_COLORS, 0, mode, valid);
  return mode;
}

bool FractalTexmap::setFieldMode(int mode) {
  // Only the parameter is written here; the colour field's own mode follows when NotifyRefChanged
  // hears of the change.
  if (mode < 0 || mode >= FIRE_FIELD_MODE_COUNT) return false;
  SetPBValue(TX_SHOW_COLORS, 0, mode);
  return true;
}
