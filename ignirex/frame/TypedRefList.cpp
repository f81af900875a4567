/*
 * Keeps a table parallel to the owner's references, where an entry's position doubles as the
 * reference index. This code edits the entries itself but leaves making and deleting references to
 * the owner; without an owner those steps are skipped. Lookups by type compare the stored code, so
 * an emptied entry no longer matches its old type. setup comes first, since save and load take
 * their chunk id from it.
 */
#include "frame/TypedRefList.h"

#include <cstdint>

void TypedRefList::setup(int fixedSlots, int chunkId, ReferenceMaker* owner) {
  fixedSlots_ = fixedSlots;
  chunkId_ = chunkId;
  owner_ = owner;
  if (int(entries_.size()) < fixedSlots) entries_.resize(fixedSlots);
}

int TypedRefList::set(int index, RefTargetHandle target, int type) {
  // Decoding first lets a stored code be passed back in: type 3 emptied is kept as -5, and -2 -
  // (-5) gives 3 again, while -1 maps to itself.
  type = decodeType(type);
  Entry e{target ? type : -2 - type, nullptr, target};
  if (index >= 0 && index < size()) {
    entries_[index] = e;  // the data block is dropped (none is ever allocated here)
    return index;
  }
  // Starting after the fixed slots keeps an automatic insertion from taking a reserved place, even
  // an empty one.
  for (int i = fixedSlots_; i < size(); ++i) {
    if (!entries_[i].target) {
      entries_[i] = e;
      return i;
    }
  }
  entries_.push_back(e);
  return size() - 1;
}

int TypedRefList::append(RefTargetHandle target, int type) {
  type = decodeType(type);
  entries_.push_back({target ? type : -2 - type, nullptr, target});
  return size() - 1;
}

void TypedRefList::addReference(RefTargetHandle target, int type) {
  // The entry goes in first because the owner needs its index to make the reference.
  int index = set(-1, target, type);
  if (owner_) owner_->MakeRefByID(FOREVER, index, target);
}

int TypedRefList::get(int index, RefTargetHandle* target, void** data) const {
  if (index < 0 || index >= size()) {
    if (target) *target = nullptr;
    if (data) *data = nullptr;
    return -1;
  }
  if (target) *target = entries_[index].target;
  if (data) *data = entries_[index].data;
  return entries_[index].type;
}

RefTargetHandle TypedRefList::target(int index) const {
  return index >= 0 && index < size() ? entries_[index].target : nullptr;
}

int TypedRefList::count(int type) const {
  if (type == -1) return size();
  int n = 0;
  for (const Entry& e : entries_) n += e.type == type;
  return n;
}

// k drops only on matching entries, because && stops early; a k beyond the matches, or a negative
// one, ends in -1.
int TypedRefList::nthIndex(int type, int k) const {
  for (int i = 0; i < size(); ++i)
    if ((type == -1 || entries_[i].type == type) && k-- == 0) return i;
  return -1;
}

RefTargetHandle TypedRefList::nth(int type, int k) const { return target(nthIndex(type, k)); }

int TypedRefList::ordinal(int type, int index) const {
  if (index < 0 || index >= size() || (type != -1 && entries_[index].type != type)) return -1;
  int n = 0;
  for (int i = 0; i < index; ++i) n += type == -1 || entries_[i].type == type;
  return n;
}

int TypedRefList::indexOf(RefTargetHandle t) const {
  for (int i = size() - 1; i >= 0; --i)
    if (entries_[i].target == t) return i;
  return -1;
}

void TypedRefList::deleteNth(int type, int k) {
  int index = nthIndex(type, k);
  if (index >= 0 && owner_) owner_->DeleteReference(index);
}

void TypedRefList::clear(RefTargetHandle t) {
  int index = indexOf(t);
  if (index >= 0 && owner_) owner_->DeleteReference(index);
}

IOResult TypedRefList::save(ISave* isave) const {
  isave->BeginChunk(uint16_t(chunkId_));
  IOResult res = isave->WriteValue(int32_t(size()));
  for (const Entry& e : entries_) {
    if (res == IO_OK) res = isave->WriteValue(int32_t(e.type));
    if (res == IO_OK) res = isave->WriteValue(int32_t(0));
  }
  isave->EndChunk();
  return res;
}

IOResult TypedRefList::load(ILoad* iload) {
  if (iload->PeekNextChunkID() != uint16_t(chunkId_)) return IO_OK;
  if (iload->OpenChunk() != IO_OK) return IO_ERROR;
  int32_t count = 0;
  // Each entry takes two 32-bit values, so a count of 3 needs 24 bytes; a count larger than the
  // remaining data is refused before memory is reserved.
  if (iload->ReadValue(count) != IO_OK || count < 0 || size_t(count) * 8 > iload->Remaining())
    return IO_ERROR;
  // Reading into a separate vector leaves the current entries as they were when a read fails.
  std::vector<Entry> loaded(static_cast<size_t>(count));
  for (Entry& e : loaded) {
    int32_t type = 0, dataSize = 0;
    if (iload->ReadValue(type) != IO_OK || iload->ReadValue(dataSize) != IO_OK || dataSize != 0)
      return IO_ERROR;
    // The largest type has no stored form for an emptied entry (-2 - type).
    if (type == INT32_MAX) return IO_ERROR;
    e.type = type;
  }
  // Targets beyond the saved count go through the owner, so none stays
  // held without an entry; those within it stay where they were.
  for (int i = size() - 1; i >= count; --i)
    if (entries_[i].target && owner_) owner_->DeleteReference(i);
  for (int i = 0; i < count && i < size(); ++i) loaded[i].target = entries_[i].target;
  entries_ = std::move(loaded);
  return iload->CloseChunk();
}
