// The vector helper as a host object: its blocks and their cache, change
// messages, cloning, and the vector and length the fire reads.
#include "helpers/IgnirexVec.h"

#include <new>

#include "frame/ClassIds.h"
#include "helpers/CopyBlock.h"
#include "host/core.h"
#include "host/diag.h"
#include "host/node.h"

namespace {
// Gives the host a helper that keeps an icon size and a length in two parameter blocks and caches
// both as plain floats. A change message from either block refreshes the cache at the current
// time, while the setters write block and cache together. The fire's direction comes from the
// cached icon size as it stands, but its length is read from the block on each request. Neither
// the setters nor the refresh touch the arrow points, so rebuildArrow has to run afterwards for
// the drawing to follow.
constexpr const char* UNIT = "CorvoVec";
/// Chunk id of the (unsaved) reference list: the host saves the references itself.
constexpr uint16_t VEC_REFLIST_CHUNK = 0x9193;
}  // namespace

Animatable* CreateIgnirexVec(bool) { return new (std::nothrow) IgnirexVec; }

IgnirexVec::IgnirexVec() : MultiBlock(VecBlockDescs, VEC_BLOCK_COUNT) {
  refs.setup(VEC_REF_COUNT, VEC_REFLIST_CHUNK, this);
  CreateBlocks();
  // While the flag is set, a change message does not refresh the cache. Otherwise the first write
  // could reload length_ from its block before the second write has stored it there.
  settingValues_ = true;
  SetPBValue(VEC_ICON_SIZE, 0, iconSize_);
  SetPBValue(VEC_LENGTH, 0, length_);
  settingValues_ = false;
  rebuildArrow();
}

IgnirexVec::~IgnirexVec() { DeleteAllRefsFromMe(); }

Class_ID IgnirexVec::ClassID() { return VECTOR_HELPER_CLASS_ID; }

void* IgnirexVec::GetInterface(uint32_t id) {
  // The cast moves the pointer to the IFlameVector base. With several bases, a plain this turned
  // into void* would be misread by the caller.
  if (id == FLAME_VECTOR_INTERFACE) return static_cast<IFlameVector*>(this);
  return Object::GetInterface(id);
}

void IgnirexVec::refreshCache(TimeValue t) {
  Interval valid = FOREVER;
  GetPBValue(VEC_ICON_SIZE, t, iconSize_, valid);
  GetPBValue(VEC_LENGTH, t, length_, valid);
}

// With an icon size of 10 and a node scaled evenly by 2, the result is 20 long and points along
// the node's turned Y axis. Without a node it is the local (0, 10, 0).
Point3 IgnirexVec::vectorOf(INode* node, TimeValue t) {
  const Point3 v(0.0f, iconSize_, 0.0f);
  return node ? VectorTransform(node->GetNodeTM(t), v) : v;
}

float IgnirexVec::lengthAt(TimeValue t) {
  Interval valid = FOREVER;
  GetPBValue(VEC_LENGTH, t, length_, valid);
  return length_;
}

void IgnirexVec::setLength(float v, TimeValue t) {
  SetPBValue(VEC_LENGTH, t, v);
  length_ = v;
}

void IgnirexVec::setIconSize(float v, TimeValue t) {
  SetPBValue(VEC_ICON_SIZE, t, v);
  iconSize_ = v;
}

void IgnirexVec::MakeBlockRef(int refIndex, IParamBlock* block) {
  MakeRefByID(FOREVER, refIndex, block);
}

void IgnirexVec::ReplaceBlockRef(int refIndex, IParamBlock* block) {
  ReplaceReference(refIndex, block, true);
}

void IgnirexVec::SetReference(int i, RefTargetHandle target) {
  if (i == VEC_REF_DISPLAY || i == VEC_REF_PARAMETERS) {
    // A damaged file may hold anything here: only a block is taken.
    auto* block = dynamic_cast<IParamBlock*>(target);
    // Slots 10 and 11 become blocks 0 and 1. A target of another type has become null by now,
    // which empties both the block and the reference.
    SetBlock(i - VEC_REF_DISPLAY, block);
    refs.set(i, block, i);
  } else if (i >= 0 && i < refs.size()) {
    refs.set(i, nullptr, i);
  }
}

RefResult IgnirexVec::NotifyRefChanged(const Interval&, RefTargetHandle target, PartID& partID,
                                       RefMessage message) {
  auto* block = dynamic_cast<IParamBlock*>(target);
  // Stays -1 for a target that is not one of this helper's blocks, so the cases that need a block
  // skip it.
  const int b = block ? indexOfBlock(block) : -1;
  switch (message) {
    case REFMSG_CHANGE:
      if (b >= 0 && !settingValues_) refreshCache(GetCOREInterface()->GetTime());
      break;
    case REFMSG_GET_PARAM_NAME: {
      auto* query = reinterpret_cast<GetParamName*>(partID);
      if (query && b >= 0) query->name = paramName(b, query->index);
      break;
    }
    case REFMSG_GET_PARAM_LIMITS:
      if (b >= 0) answerLimits(block, partID);
      break;
    case REFMSG_GET_PARAM_DIM: {
      auto* query = reinterpret_cast<GetParamDim*>(partID);
      if (query) query->dimension = DEFAULT_DIM;
      break;
    }
    default:
      break;
  }
  return REF_SUCCEED;
}

Animatable* IgnirexVec::SubAnim(int i) {
  if (i < 0 || i >= VEC_BLOCK_COUNT) {
    assert1(__LINE__, UNIT, "sub-animation index");
    return nullptr;
  }
  return GetBlock(i);
}

std::string IgnirexVec::SubAnimName(int i) {
  const char* name = i >= 0 && i < VEC_BLOCK_COUNT ? blockName(i) : nullptr;
  return name ? name : "";
}

ReferenceTarget* IgnirexVec::Clone(RemapDir&) {
  auto* copy = new (std::nothrow) IgnirexVec;
  if (!copy) return nullptr;
  copy->settingValues_ = true;
  for (int b = 0; b < VEC_BLOCK_COUNT; ++b) copyBlockValues(GetBlock(b), copy->GetBlock(b));
  copy->settingValues_ = false;
  // The flag held back the refresh during the copying, so the cache is carried over by hand,
  // before rebuildArrow reads iconSize_.
  copy->iconSize_ = iconSize_;
  copy->length_ = length_;
  copy->rebuildArrow();
  return copy;
}
