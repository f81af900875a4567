/*
 * Manages a colour field's four palettes as host references and blends them in pairs into colours.
 * Palettes enter the list through SetReference, whether the constructor made them or the host
 * restored them. Lookups read copies evaluated earlier, so evaluate() must fill a slot before
 * lookup() uses it. A palette's change message arrives in NotifyRefChanged, which informs the
 * field's dependents and then the owner's editor.
 */
#include "color/ColorField.h"

#include <cmath>
#include <new>
#include <numbers>

#include "frame/ClassIds.h"
#include "host/class_directory.h"
#include "host/diag.h"

namespace {
constexpr int FIELD_REF_CHUNK = 0x9193;

FieldEditorNotify editorNotify = nullptr;

struct DefaultKnot {
  float position;
  uint32_t bgr;  // 0x00BBGGRR
};
// Emitted: black, orange, red-orange, black.
constexpr DefaultKnot emittedDefaults[] = {
    {0.0f, 0x000000}, {0.55f, 0x0082FF}, {0.89f, 0x004EFF}, {1.0f, 0x000000}};
// Subtracted: white, white, black.
constexpr DefaultKnot subtractedDefaults[] = {{0.0f, 0xFFFFFF}, {0.47f, 0xFFFFFF}, {1.0f, 0x000000}};

// Only adds knots, so resetPalettes clears the palettes first. Red is in the low byte: 0x0082FF is
// red 255, green 130, blue 0.
template <size_t N>
void installDefaults(cPal* pal, const DefaultKnot (&knots)[N]) {
  if (!pal) return;
  for (const DefaultKnot& k : knots) pal->insertKnot(k.position, Color::FromRGB(k.bgr), 0);
}

const char* const paletteNames[FIELD_PALETTE_COUNT] = {"Emitted Out", "Emitted Up",
                                                        "Subtracted Out", "Subtracted Up"};
}  // namespace

void SetFieldEditorNotify(FieldEditorNotify notify) { editorNotify = notify; }

cColorField::cColorField(bool loading) : MultiBlock(nullptr, 0) {
  refs.setup(FIELD_PALETTE_COUNT, FIELD_REF_CHUNK, this);
  if (loading) return;
  for (int i = 0; i < FIELD_PALETTE_COUNT; ++i) {
    void* made = CreateInstance(COLOR_MODEL_SUPER_CLASS_ID, PALETTE_CLASS_ID);
    // The untyped pointer must become an Animatable again before the checked cast. An object that
    // is not a palette is deleted and its entry stays empty.
    auto* pal = dynamic_cast<cPal*>(static_cast<Animatable*>(made));
    if (pal) MakeRefByID(FOREVER, i, pal);
    else if (made) static_cast<Animatable*>(made)->DeleteThis();
  }
  resetPalettes();
}

// References are dropped here because the list and this class's overrides are gone once the base
// destructors run.
cColorField::~cColorField() { DeleteAllRefsFromMe(); }

Animatable* CreateColorField(bool) { return new (std::nothrow) cColorField(false); }

cPal* cColorField::palette(int i) const {
  // SetReference stores only palettes.
  return i >= 0 && i < FIELD_PALETTE_COUNT ? static_cast<cPal*>(refs.target(i)) : nullptr;
}

cColorField::Place cColorField::placeOf(float x, float y) {
  // Scaled so that a right angle is 1: (1, 0) gives 0, (1, 1) gives 0.5 and (0, 1) gives 1. The
  // origin gives 0.
  const double a = 2.0 * std::atan2(double(y), double(x)) / std::numbers::pi;
  return {a, radiusOf(x, y)};
}

Color cColorField::lookup(const Place& at, const cPal* out, const cPal* up, TimeValue t, int slot) {
  const double a = at.blend;
  const float r = at.radius;
  // Both palettes are read at the same radius. With blend 0.25, reds of 0.2 and 0.6 give 0.2 + 0.4
  // * 0.25 = 0.3.
  Color cOut = out ? out->getColor(r, t, slot) : Color();
  Color cUp = up ? up->getColor(r, t, slot) : Color();
  return Color(cOut.r + (cUp.r - cOut.r) * a, cOut.g + (cUp.g - cOut.g) * a,
               cOut.b + (cUp.b - cOut.b) * a);
}

void cColorField::evaluate(TimeValue t, int slot) {
  for (int i = FIELD_PALETTE_COUNT - 1; i >= 0; --i)
    if (cPal* p = palette(i)) p->evaluate(t, slot);
}

void cColorField::resetPalettes() {
  for (int i = 0; i < FIELD_PALETTE_COUNT; ++i)
    if (cPal* p = palette(i)) p->clear();
  installDefaults(palette(FIELD_EMITTED_OUT), emittedDefaults);
  installDefaults(palette(FIELD_EMITTED_UP), emittedDefaults);
  installDefaults(palette(FIELD_SUBTRACTED_OUT), subtractedDefaults);
  installDefaults(palette(FIELD_SUBTRACTED_UP), subtractedDefaults);
  // One repaint, after all four are filled. During construction the owner is still null, so
  // nothing happens.
  notifyEditor();
}

bool cColorField::isUnchanged(TimeValue t) {
  bool unchanged = true;
  for (int i = 0; i < FIELD_PALETTE_COUNT; ++i)  // all four, so every editor copy is fresh
    if (cPal* p = palette(i); p && !p->isUnchanged(t)) unchanged = false;
  return unchanged;
}

void cColorField::notifyEditor() {
  if (owner_ && editorNotify) editorNotify(owner_, this);
}

Class_ID cColorField::ClassID() { return COLORFIELD_CLASS_ID; }
SClass_ID cColorField::SuperClassID() { return COLOR_MODEL_SUPER_CLASS_ID; }

std::string cColorField::SubAnimName(int i) {
  return i >= 0 && i < FIELD_PALETTE_COUNT ? paletteNames[i] : "<NOT FOUND>";
}

void cColorField::SetReference(int i, RefTargetHandle target) {
  if (i < 0 || i >= FIELD_PALETTE_COUNT) return;
  // A target of another type becomes null and empties the entry, which keeps the static_cast in
  // palette() valid.
  refs.set(i, dynamic_cast<cPal*>(target), i);
}

RefResult cColorField::NotifyRefChanged(const Interval&, RefTargetHandle, PartID&,
                                        RefMessage message) {
  // A deleted palette needs nothing here: the host clears its reference
  // through SetReference, which empties the entry and keeps its type.
  if (message != REFMSG_CHANGE) return REF_SUCCEED;
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  notifyEditor();
  return REF_STOP;  // passed on above, whole range and all parts
}

ReferenceTarget* cColorField::Clone(RemapDir&) {
  assert1(__LINE__, COLOR_UNIT, "colour fields cannot be cloned");
  return nullptr;
}
