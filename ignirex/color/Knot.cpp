/*
 * Keeps a knot's position and colour in one host parameter block and copies their values at a
 * given time into slots of atomics. The getters and setters work on the block; evaluate() and
 * isUnchanged() read it through the getters and write a slot, from which painting and rendering
 * read without touching the block. The block itself arrives through SetReference, which must have
 * run before any parameter is read or set.
 */
#include "color/Knot.h"

#include <new>

#include "frame/ClassIds.h"
#include "host/diag.h"

namespace {
constexpr int KNOT_REF_CHUNK = 0x9193;

MBParamDesc positionDesc(KNOT_PB_POSITION, "Position", TYPE_FLOAT, true, EDITTYPE_FLOAT, 0, 0,
                         0.0f, 1.0f, 0.1f, 0.0f);
MBParamDesc colorDesc(KNOT_PB_COLOR, "Color", TYPE_RGBA, true, TYPE_COLORSWATCH, 0, 0.0f, 0.0f,
                      0.0f);
MBParamDesc* const nodeParams[] = {&positionDesc, &colorDesc};
MBBlockDesc nodeBlock("Node", nodeParams, 2, 0);
MBBlockDesc* const knotBlocks[] = {&nodeBlock};

bool validSlot(int slot) {
  if (slot >= 0 && slot < PAL_SLOT_COUNT) return true;
  assert1(__LINE__, COLOR_UNIT, "palette slot");
  return false;
}
}  // namespace

cKnot::cKnot() : MultiBlock(knotBlocks, 1) {
  // The order matters: the reference entry must exist before the block is created and stored in
  // it, and the defaults need the block to be there.
  refs.setup(1, KNOT_REF_CHUNK, this);
  CreateBlocks();
  ResetParamsToDefaults();
}

cKnot::~cKnot() { DeleteAllRefsFromMe(); }

Animatable* CreateKnot(bool) { return new (std::nothrow) cKnot(); }

float cKnot::getPosition(TimeValue t, Interval& valid) {
  float p = 0;
  GetPBValue(KNOT_PB_POSITION, t, p, valid);
  return p;
}

Color cKnot::getColor(TimeValue t, Interval& valid) {
  Point3 c;
  GetPBValue(KNOT_PB_COLOR, t, c, valid);
  return Color(c);
}

void cKnot::setPosition(TimeValue t, float position) { SetPBValue(KNOT_PB_POSITION, t, position); }

void cKnot::setColor(TimeValue t, const Color& color) {
  SetPBValue(KNOT_PB_COLOR, t, Point3(color.r, color.g, color.b));
}

// Does not check the slot; evaluate() validates it first and isUnchanged() passes a constant.
// Relaxed order keeps each float whole but sets no order among the four.
void cKnot::store(int slot, float position, const Color& color) {
  Slot& s = slots_[slot];
  s.position.store(position, std::memory_order_relaxed);
  s.r.store(color.r, std::memory_order_relaxed);
  s.g.store(color.g, std::memory_order_relaxed);
  s.b.store(color.b, std::memory_order_relaxed);
}

void cKnot::evaluate(TimeValue t, int slot) {
  if (!validSlot(slot)) return;
  // The getters narrow an interval, so they need one to start from; the result is not used here.
  Interval valid = FOREVER;
  float p = getPosition(t, valid);
  Color c = getColor(t, valid);
  store(slot, p, c);
  if (slot == PAL_EDITOR_SLOT) editorTime_.store(t, std::memory_order_relaxed);
}

void cKnot::setEditorPosition(float position, TimeValue t) {
  // Changes only the copy, not the block, so the next evaluation of the editor slot overwrites it
  // with the parameter's value.
  slots_[PAL_EDITOR_SLOT].position.store(position, std::memory_order_relaxed);
  editorTime_.store(t, std::memory_order_relaxed);
}

void cKnot::setEditorColor(const Color& color, TimeValue t) {
  Slot& s = slots_[PAL_EDITOR_SLOT];
  s.r.store(color.r, std::memory_order_relaxed);
  s.g.store(color.g, std::memory_order_relaxed);
  s.b.store(color.b, std::memory_order_relaxed);
  editorTime_.store(t, std::memory_order_relaxed);
}

bool cKnot::hasKeyAt(TimeValue t) {
  IParamBlock* block = GetBlock(0);
  if (!block) return false;
  for (int i = block->NumParams() - 1; i >= 0; --i) {
    Control* c = block->GetController(i);
    // A parameter without a controller is constant and has no keys. Below, a key counts only when
    // its time equals t exactly.
    if (!c) continue;
    for (int k = 0; k < c->NumKeys(); ++k)
      if (c->GetKey(k).time == t) return true;
  }
  return false;
}

// Both getters narrow the same interval, leaving the span around t in which position and colour
// both hold. If that span is 0 to 100 and t is 50, an earlier time of 20 gives true and one of 120
// gives false. The copy and its time are refreshed whatever the answer.
bool cKnot::isUnchanged(TimeValue t) {
  Interval valid = FOREVER;
  float p = getPosition(t, valid);
  Color c = getColor(t, valid);
  store(PAL_EDITOR_SLOT, p, c);
  // Fetches the earlier time and records the new one in a single step, so a time written by
  // another thread in between is not lost unseen.
  TimeValue before = editorTime_.exchange(t, std::memory_order_relaxed);
  return valid.InInterval(before);
}

// The block is not stored here: the host makes the reference and hands the block back through
// SetReference.
void cKnot::MakeBlockRef(int refIndex, IParamBlock* block) { MakeRefByID(FOREVER, refIndex, block); }

void cKnot::ReplaceBlockRef(int refIndex, IParamBlock* block) {
  ReplaceReference(refIndex, block, true);
}

Class_ID cKnot::ClassID() { return KNOT_CLASS_ID; }
SClass_ID cKnot::SuperClassID() { return COLOR_MODEL_SUPER_CLASS_ID; }

Animatable* cKnot::SubAnim(int i) { return i == 0 ? GetBlock(0) : nullptr; }

std::string cKnot::SubAnimName(int i) { return i == 0 ? blockName(0) : std::string(); }

void cKnot::SetReference(int i, RefTargetHandle target) {
  if (i != 0) return;
  // Only a parameter block: a damaged scene file may offer anything here.
  IParamBlock* block = dynamic_cast<IParamBlock*>(target);
  // The list and the block pointer are set together, because GetReference answers from the one and
  // the parameter access uses the other. Null or a foreign type clears both.
  refs.set(0, block, 0);
  SetBlock(0, block);
}

RefResult cKnot::NotifyRefChanged(const Interval&, RefTargetHandle target, PartID& partID,
                                  RefMessage message) {
  IParamBlock* block = GetBlock(0);
  if (!block || target != block) return REF_SUCCEED;
  if (message == REFMSG_GET_PARAM_NAME) {
    // For the parameter queries partID carries the address of a query structure, and the answer is
    // written into it.
    auto* query = reinterpret_cast<GetParamName*>(partID);
    query->name = paramName(0, query->index);
  } else if (message == REFMSG_GET_PARAM_DIM) {
    auto* query = reinterpret_cast<GetParamDim*>(partID);
    // The index is a place in the block, not a parameter id, so it is range-checked and then
    // translated through ids(). An index out of range gets the default dimension.
    bool isColor = query->index >= 0 && query->index < nodeBlock.count() &&
                   nodeBlock.ids()[query->index] == KNOT_PB_COLOR;
    query->dimension = isColor ? COLOR255_DIM : DEFAULT_DIM;
  } else if (message == REFMSG_GET_PARAM_LIMITS) {
    answerLimits(block, partID);
  }
  // A change of the block travels on to the knot's dependents (the palette).
  return REF_SUCCEED;
}

ReferenceTarget* cKnot::Clone(RemapDir&) {
  assert1(__LINE__, COLOR_UNIT, "knots cannot be cloned");
  return nullptr;
}
