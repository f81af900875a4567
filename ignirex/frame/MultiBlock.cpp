/*
 * Spreads one owner's parameters over several host blocks and lets callers address them by stable
 * id instead of by block and position. Reads and writes resolve the id through findId and then use
 * the block in that slot. CreateBlocks makes the blocks and records the version that saving and
 * conversion rely on. A saved scene carries a table of id, position and block; loadLayout reads
 * it, and PostLoadConvert uses it to move values into blocks of the current layout.
 */
#include "frame/MultiBlock.h"

#include <algorithm>

#include "host/diag.h"
#include "host/time.h"

namespace {
constexpr const char* UNIT = "MultiBlock";

bool isIntType(ParamType t) { return t == TYPE_INT || t == TYPE_BOOL; }
bool isVectorType(ParamType t) { return t == TYPE_RGBA || t == TYPE_POINT3; }

// Copies the value of one host block position into another at time 0, by the
// source parameter's type.
void copyValue(IParamBlock* from, int fromPos, IParamBlock* to, int toPos) {
  Interval valid = FOREVER;
  ParamType t = from->GetParameterType(fromPos);
  if (isIntType(t)) {
    int v = 0;
    from->GetValue(fromPos, 0, v, valid);
    to->SetValue(toPos, 0, v);
  } else if (t == TYPE_RGBA) {
    Color c;
    from->GetValue(fromPos, 0, c, valid);
    to->SetValue(toPos, 0, c);
  } else if (t == TYPE_POINT3) {
    Point3 p;
    from->GetValue(fromPos, 0, p, valid);
    to->SetValue(toPos, 0, p);
  } else {
    float f = 0;
    from->GetValue(fromPos, 0, f, valid);
    to->SetValue(toPos, 0, f);
  }
}

// Sets one position to its declared default at time 0.
void setDefault(IParamBlock* block, int position, const MBParamDesc* desc) {
  const float* d = desc->defaultValue();
  ParamType t = desc->type();
  if (isIntType(t)) block->SetValue(position, 0, int(d[0]));
  else if (isVectorType(t)) block->SetValue(position, 0, Point3(d[0], d[1], d[2]));
  else block->SetValue(position, 0, d[0]);
}
}  // namespace

// The array of descriptions is kept by pointer, so it must outlive this object. No blocks are made
// here; that is left to CreateBlocks. Descriptions beyond MB_MAX_BLOCKS are ignored after the
// assertion.
MultiBlock::MultiBlock(MBBlockDesc* const* blockDescs, int blockCount)
    : blockCount_(blockCount > MB_MAX_BLOCKS ? MB_MAX_BLOCKS : blockCount),
      blockDescs_(blockDescs) {
  if (blockCount > MB_MAX_BLOCKS) assert1(__LINE__, UNIT, "too many blocks");
}

MultiBlock::~MultiBlock() = default;

void MultiBlock::CreateBlocks() {
  version_ = GetVersion();
  for (IParamBlock*& b : blocks_) b = nullptr;
  for (int i = 0; i < blockCount_; ++i) {
    const MBBlockDesc* d = blockDescs_[i];
    IParamBlock* block = CreateParameterBlock(d->descIds(), d->count(), version_);
    if (block) MakeBlockRef(d->refIndex(), block);
  }
}

// Searches from the last block back, so an id declared in two blocks resolves to the later one. On
// failure the outputs are left unset.
bool MultiBlock::findId(int id, int& block, int& position) const {
  for (int b = blockCount_ - 1; b >= 0; --b) {
    int k = blockDescs_[b]->find(id);
    if (k >= 0) {
      block = b;
      position = k;
      return true;
    }
  }
  return false;
}

// Fails in two ways that differ for the caller: an unknown id leaves `value` as it was, while a
// missing block, or one too short for the position, sets it to `zero`. Both return 0 and leave
// `valid` alone.
template <class T>
static int getValue(MultiBlock& mb, int id, TimeValue t, T& value, Interval& valid, const T& zero) {
  int b, k;
  if (!mb.findId(id, b, k)) return 0;
  IParamBlock* block = mb.GetBlock(b);
  if (!block || k >= block->NumParams()) {
    value = zero;
    return 0;
  }
  return block->GetValue(k, t, value, valid) ? 1 : 0;
}

template <class T>
static int setValue(MultiBlock& mb, int id, TimeValue t, const T& value) {
  int b, k;
  if (!mb.findId(id, b, k)) return 0;
  IParamBlock* block = mb.GetBlock(b);
  if (!block || k >= block->NumParams()) return 0;
  return block->SetValue(k, t, value) ? 1 : 0;
}

int MultiBlock::GetPBValue(int id, TimeValue t, float& value, Interval& valid) {
  return getValue(*this, id, t, value, valid, 0.0f);
}
int MultiBlock::GetPBValue(int id, TimeValue t, int& value, Interval& valid) {
  return getValue(*this, id, t, value, valid, 0);
}
int MultiBlock::GetPBValue(int id, TimeValue t, Point3& value, Interval& valid) {
  return getValue(*this, id, t, value, valid, Point3());
}
int MultiBlock::SetPBValue(int id, TimeValue t, float value) { return setValue(*this, id, t, value); }
int MultiBlock::SetPBValue(int id, TimeValue t, int value) { return setValue(*this, id, t, value); }
int MultiBlock::SetPBValue(int id, TimeValue t, const Point3& value) {
  return setValue(*this, id, t, value);
}

const MBBlockDesc* MultiBlock::blockDescOf(IParamBlock* block) const {
  int i = indexOfBlock(block);
  return i >= 0 ? blockDescs_[i] : nullptr;
}

int MultiBlock::indexOfBlock(IParamBlock* block) const {
  // Slots can be null, so a null argument would otherwise match the first empty slot and pass for
  // a real block.
  if (!block) {
    assert1(__LINE__, UNIT, "null block");
    return -1;
  }
  for (int i = 0; i < blockCount_; ++i)
    if (blocks_[i] == block) return i;
  return -1;
}

bool MultiBlock::hasBlocks() const {
  for (int i = 0; i < blockCount_; ++i)
    if (blocks_[i]) return true;
  return false;
}

IParamBlock* MultiBlock::GetBlock(int i) const {
  if (i < 0 || i >= blockCount_) {
    assert1(__LINE__, UNIT, "block index");
    return nullptr;
  }
  return blocks_[i];
}

void MultiBlock::SetBlock(int i, IParamBlock* block) {
  if (i < 0 || i >= blockCount_) {
    assert1(__LINE__, UNIT, "block index");
    return;
  }
  blocks_[i] = block;
}

int MultiBlock::paramCount(int i) const {
  const MBBlockDesc* d = blockDesc(i);
  return d ? d->count() : 0;
}

const char* MultiBlock::blockName(int i) const {
  const MBBlockDesc* d = blockDesc(i);
  return d ? d->name() : nullptr;
}

const MBBlockDesc* MultiBlock::blockDesc(int i) const {
  if (i < 0 || i >= blockCount_) {
    assert1(__LINE__, UNIT, "block index");
    return nullptr;
  }
  return blockDescs_[i];
}

const MBParamDesc* MultiBlock::paramDesc(int id) const {
  int b, k;
  return findId(id, b, k) ? blockDescs_[b]->params()[k] : nullptr;
}

const char* MultiBlock::paramName(int id) const {
  const MBParamDesc* d = paramDesc(id);
  return d ? d->name() : "<PARAMETER NAME NOT FOUND>";
}

const char* MultiBlock::paramName(int block, int position) const {
  const MBBlockDesc* d = blockDesc(block);
  if (!d || position < 0 || position >= d->count()) return "<PARAMETER NAME NOT FOUND>";
  return paramName(d->ids()[position]);
}

// `partID` carries a pointer to the caller's query, whose index is a position in `block`. True
// means the position was recognised, not that limits exist: a colour swatch leaves `known`
// untouched.
bool MultiBlock::answerLimits(IParamBlock* block, PartID partID) const {
  auto* query = reinterpret_cast<GetParamLimits*>(partID);
  const MBBlockDesc* d = blockDescOf(block);
  if (!query || !d || query->index < 0 || query->index >= d->count()) return false;
  const MBParamDesc* p = d->params()[query->index];
  const ParamUIDesc* ui = p->ui();
  switch (ui->ctrlType) {
    case TYPE_SPINNER:
    case TYPE_POINT3_SPINNERS:
      query->known = true;
      query->low = ui->low;
      query->high = ui->high;
      query->time = ui->spinType == EDITTYPE_TIME;
      break;
    case TYPE_RADIO:
      query->known = true;
      query->choices.assign(p->captions().begin(), p->captions().end());
      query->low = 0;
      // Values are button positions, so four captions give a range of 0 to 3.
      query->high = double(query->choices.size()) - 1;
      break;
    case TYPE_SINGLECHEKBOX:
      query->known = true;
      query->low = 0;
      query->high = 1;
      break;
    case TYPE_COLORSWATCH:
      break;
  }
  return true;
}

int MultiBlock::lastChangedId(IParamBlock* block) const {
  const MBBlockDesc* d = blockDescOf(block);
  if (!d) return -1;
  int k = block->LastNotifyParamNum();
  return k >= 0 && k < d->count() ? d->ids()[k] : -1;
}

// Returns the parameter's type, or -1 for an unknown id. Only vector types write all three
// elements; for the others value[1] and value[2] keep what the caller had.
int MultiBlock::getDefault(int id, float value[3]) const {
  const MBParamDesc* d = paramDesc(id);
  if (!d) return -1;
  const float* def = d->defaultValue();
  ParamType t = d->type();
  if (isIntType(t)) value[0] = float(int(def[0]));
  else if (isVectorType(t)) value[0] = def[0], value[1] = def[1], value[2] = def[2];
  else value[0] = def[0];
  return t;
}

void MultiBlock::ResetParamsToDefaults() {
  for (int b = blockCount_ - 1; b >= 0; --b) {
    IParamBlock* block = blocks_[b];
    if (!block) continue;
    const MBBlockDesc* d = blockDescs_[b];
    for (int k = d->count() - 1; k >= 0; --k)
      if (k < block->NumParams()) setDefault(block, k, d->params()[k]);
  }
}

IParamMap* MultiBlock::createCommandPanelRollout(int i, HINSTANCE module, int templateId,
                                                 int flags) {
  // blockDesc rejects a bad index before blocks_[i] is read. The UI descriptions passed on are the
  // positional copies, so their indices match the block's.
  const MBBlockDesc* d = blockDesc(i);
  if (!d || !blocks_[i]) return nullptr;
  return CreateCPParamMap(d->uiDescs(), d->count(), blocks_[i], module, templateId, d->name(), flags);
}

IParamMap* MultiBlock::createRenderRollout(int i, HINSTANCE module, int templateId, int flags) {
  const MBBlockDesc* d = blockDesc(i);
  if (!d || !blocks_[i]) return nullptr;
  return CreateRParamMap(d->uiDescs(), d->count(), blocks_[i], module, templateId, d->name(), flags);
}

IParamMap* MultiBlock::createMaterialRollout(int i, HINSTANCE module, int templateId, int flags) {
  const MBBlockDesc* d = blockDesc(i);
  if (!d || !blocks_[i]) return nullptr;
  return CreateMParamMap(d->uiDescs(), d->count(), blocks_[i], module, templateId, d->name(), flags);
}

IParamMap* MultiBlock::createMaterialRollout(int i, IMtlParams* editor, HINSTANCE module, int templateId,
                                            int flags) {
  const MBBlockDesc* d = blockDesc(i);
  if (!d || !blocks_[i]) return nullptr;
  return CreateMParamMap(d->uiDescs(), d->count(), blocks_[i], editor, module, templateId, d->name(), flags);
}

// Integrates the parameter as a rate per frame from S to T, starting at `initial`. Whole frames
// are summed until T is reached or passed, then the overshoot is taken back as a fraction of a
// frame. With 160 ticks per frame, S = 0, T = 400, `initial` 0 and a constant rate of 2, the
// frames at 0, 160 and 320 give 6, t stops at 480, and half a frame, 1, comes off, leaving 5. An
// unknown id reads as 0, so the result is `initial`.
float MultiBlock::IntegrateFloat(TimeValue T, TimeValue S, float initial, int id) {
  const int f = GetTicksPerFrame();
  auto P = [&](TimeValue t) {
    float v = 0;
    Interval valid = FOREVER;
    GetPBValue(id, t, v, valid);
    return v;
  };
  // 64-bit time: stepping a frame past either end of the time range must not wrap.
  int64_t t = S;
  float acc = initial;
  if (S > T) {
    // Running backwards, the frame at T itself is also subtracted, so the correction can be a
    // whole frame: S = 320, T = 0 at rate 2 and 160 ticks per frame subtracts 6, stops at -160 and
    // adds 2 back, for -4.
    while (t >= T) {
      acc -= P(TimeValue(t));
      t -= f;
    }
    return acc + float(T - t) / float(f) * P(TimeValue(std::max<int64_t>(t, TIME_NegInfinity)));
  }
  if (S < T) {
    while (t < T) {
      acc += P(TimeValue(t));
      t += f;
    }
    return acc - float(t - T) / float(f) * P(TimeValue(std::min<int64_t>(t, TIME_PosInfinity)));
  }
  return initial;
}

// Matches calling IntegrateFloat for each time, but walks the frames only once when the times
// never rise. In that case `out` is not called in index order: the times after S come first, from
// the end of the array, then the others from the start.
void MultiBlock::IntegrateFloatSeries(const TimeValue* T, int64_t count, TimeValue S, float initial,
                                      int id, const std::function<void(int64_t, float)>& out) {
  for (int64_t i = 1; i < count; ++i)
    if (T[i] > T[i - 1]) {
      // Not falling: each time on its own.
      for (int64_t k = 0; k < count; ++k) out(k, IntegrateFloat(T[k], S, initial, id));
      return;
    }
  const int f = GetTicksPerFrame();
  auto P = [&](int64_t t) {
    float v = 0;
    Interval valid = FOREVER;
    GetPBValue(id, TimeValue(std::clamp<int64_t>(t, TIME_NegInfinity, TIME_PosInfinity)), v, valid);
    return v;
  };
  // The times after S, from the nearest up: each goes on from where the last
  // stopped, adding the same frames in the same order as IntegrateFloat.
  int64_t t = S;
  float acc = initial;
  for (int64_t i = count - 1; i >= 0; --i) {
    if (T[i] <= S) continue;
    while (t < T[i]) {
      acc += P(t);
      t += f;
    }
    // The overshoot is corrected only in the value handed out; `acc` and t stay on whole frames so
    // that the next time can continue from them.
    out(i, acc - float(t - T[i]) / float(f) * P(t));
  }
  // The times before S, from the nearest down.
  t = S;
  acc = initial;
  for (int64_t i = 0; i < count; ++i) {
    if (T[i] >= S) {
      if (T[i] == S) out(i, initial);
      continue;
    }
    while (t >= T[i]) {
      acc -= P(t);
      t -= f;
    }
    out(i, acc + float(T[i] - t) / float(f) * P(t));
  }
}

IOResult MultiBlock::saveLayout(ISave* isave) {
  int total = 0;
  for (int b = 0; b < blockCount_; ++b) total += blockDescs_[b]->count();
  isave->BeginChunk(MB_LAYOUT_CHUNK);
  IOResult res = isave->WriteValue(int32_t(1));
  // The length covers what follows it: 12 bytes for each entry and 8 for the version and the
  // count, so five parameters give 68.
  if (res == IO_OK) res = isave->WriteValue(int32_t(total * 12 + 8));
  if (res == IO_OK) res = isave->WriteValue(int32_t(version_));
  if (res == IO_OK) res = isave->WriteValue(int32_t(total));
  for (int b = 0; b < blockCount_ && res == IO_OK; ++b) {
    const MBBlockDesc* d = blockDescs_[b];
    // Entries go out from the last position down. For an id declared twice in a block, findLayout
    // therefore meets the higher position first, the one MBBlockDesc::find also picks.
    for (int k = d->count() - 1; k >= 0 && res == IO_OK; --k) {
      LayoutEntry e{d->ids()[k], k, b};
      res = isave->WriteValue(e);
    }
  }
  isave->EndChunk();
  if (res != IO_OK) return res;
  refs.save(isave);
  return res;
}

// Only reads the table. Conversion is left to PostLoadConvert, registered here, because it needs
// the loaded blocks in their slots.
IOResult MultiBlock::loadLayout(ILoad* iload) {
  iload->RegisterPostLoadCallback(this);
  IOResult res = IO_OK;
  if (iload->PeekNextChunkID() == MB_LAYOUT_CHUNK) {
    if (iload->OpenChunk() != IO_OK) return IO_ERROR;
    layoutLoaded_ = true;
    int32_t marker = 0, length = 0, version = 0, count = 0;
    if ((res = iload->ReadValue(marker)) != IO_OK) return res;
    if (marker != 1) {
      assert1(__LINE__, UNIT, "layout table of an unknown kind");
    } else {
      if ((res = iload->ReadValue(length)) != IO_OK) return res;
      if ((res = iload->ReadValue(version)) != IO_OK) return res;
      if ((res = iload->ReadValue(count)) != IO_OK) return res;
      // The count is checked against the bytes left before it sizes the vector, so a damaged count
      // cannot request a huge allocation.
      if (count < 0 || size_t(count) * sizeof(LayoutEntry) > iload->Remaining()) return IO_ERROR;
      std::vector<LayoutEntry> table(static_cast<size_t>(count));
      for (LayoutEntry& e : table)
        if ((res = iload->ReadValue(e)) != IO_OK) return res;
      loadedVersion_ = version;
      layout_ = std::move(table);
      tableRead_ = true;
    }
    if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  IOResult refRes = refs.load(iload);
  return refRes != IO_OK ? refRes : res;
}

const LayoutEntry* MultiBlock::findLayout(int id) const {
  for (const LayoutEntry& e : layout_)
    if (e.id == id) return &e;
  return nullptr;
}

void MultiBlock::PostLoadConvert(ILoad*) {
  // Without a table there is nothing to convert by; the blocks stay as loaded.
  if (!layoutLoaded_ || !tableRead_) return;
  tableRead_ = false;
  IParamBlock* fresh[MB_MAX_BLOCKS] = {};
  bool converted = true;
  for (int i = blockCount_ - 1; i >= 0; --i) {
    const MBBlockDesc* d = blockDescs_[i];
    IParamBlock* old = blocks_[i];
    // One block at the current version is enough to call off the conversion for all; fresh blocks
    // made so far are deleted below.
    if (old && old->GetVersion() == version_) {
      converted = false;  // the scene's blocks are current
      break;
    }
    IParamBlock* block = CreateParameterBlock(d->descIds(), d->count(), version_);
    fresh[i] = block;
    for (int k = d->count() - 1; k >= 0; --k) {
      // The lookup is by id, so a parameter may come from a different block or position: an entry
      // with block 1 and index 2 is read from blocks_[1] at 2. An id absent from the table gets
      // its default.
      const LayoutEntry* e = findLayout(d->ids()[k]);
      IParamBlock* from = e && e->block >= 0 && e->block < blockCount_ ? blocks_[e->block] : nullptr;
      if (from && e->index >= 0 && e->index < from->NumParams()) {
        copyValue(from, e->index, block, k);
        // copyValue carries only the value at time 0, so animation is kept by handing over the
        // controller.
        if (Control* c = from->GetController(e->index)) block->SetController(k, c);
      } else {
        setDefault(block, k, d->params()[k]);
      }
    }
  }
  layout_.clear();
  layout_.shrink_to_fit();
  if (!converted) {
    for (IParamBlock* b : fresh)
      if (b) b->DeleteMe();
    return;
  }
  // Replacement waits until every block is converted, because the old blocks are the sources and
  // one may feed several new ones.
  for (int i = blockCount_ - 1; i >= 0; --i)
    if (fresh[i]) ReplaceBlockRef(blockDescs_[i]->refIndex(), fresh[i]);
}
