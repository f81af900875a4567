#pragma once
/// \file The typed table of an owner's references. An entry's index is the
/// owner's reference index; its type says what the target is for.

#include <vector>

#include "host/reference.h"
#include "host/stream.h"

/// The type of a free slot.
constexpr int REF_TYPE_FREE = -1;

class TypedRefList {
 public:
  struct Entry {
    int type = REF_TYPE_FREE;  ///< below -1: an emptied entry of type -2 - type
    void* data = nullptr;      ///< optional data block, null in every use here
    RefTargetHandle target = nullptr;
  };

  /// Reserves `fixedSlots` free entries at the head of the list.
  void setup(int fixedSlots, int chunkId, ReferenceMaker* owner);

  int fixedSlots() const { return fixedSlots_; }
  int chunkId() const { return chunkId_; }
  ReferenceMaker* owner() const { return owner_; }
  int size() const { return int(entries_.size()); }

  /// A stored type read back as the type it stands for.
  static int decodeType(int stored) { return stored < -1 ? -2 - stored : stored; }

  /// Stores (target, type) at `index` when that entry exists, else in the
  /// first entry at or after the fixed slots with a null target, else at the
  /// end. A null target keeps its type as -2 - type. Returns the index.
  int set(int index, RefTargetHandle target, int type);
  /// Always appends; returns the index.
  int append(RefTargetHandle target, int type);
  /// Stores the entry through `set(-1, ...)`, then has the owner make the reference.
  void addReference(RefTargetHandle target, int type);
  /// Target, stored type and data of an entry; -1 (and nulls) outside the list.
  int get(int index, RefTargetHandle* target = nullptr, void** data = nullptr) const;
  RefTargetHandle target(int index) const;

  /// Entries whose stored type is `type` (-1 counts all entries).
  int count(int type) const;
  /// The k-th target of a type, null when there is none.
  RefTargetHandle nth(int type, int k) const;
  /// Entry index of the k-th entry of a type, -1 when there is none.
  int nthIndex(int type, int k) const;
  /// Ordinal of entry `index` among the entries of its type, -1 when it is not of that type.
  int ordinal(int type, int index) const;
  /// Index of a target, searching from the last entry; -1 when absent.
  int indexOf(RefTargetHandle target) const;
  /// Has the owner delete its reference at the k-th entry of a type.
  void deleteNth(int type, int k);
  /// Has the owner set the reference holding `target` to null.
  void clear(RefTargetHandle target);
  /// Calls `visit(index, entry)` for each entry of a type (-1: all) until it
  /// answers false; returns the number visited.
  template <class F>
  int walk(int type, F visit) const {
    int n = 0;
    for (int i = 0; i < size(); ++i) {
      if (type != -1 && entries_[i].type != type) continue;
      ++n;
      if (!visit(i, entries_[i])) break;
    }
    return n;
  }

  /// Chunk `chunkId`: entry count, then per entry its type and a zero data size.
  IOResult save(ISave* isave) const;
  /// Reads the chunk when it comes next; targets stay null until the host
  /// restores the references.
  IOResult load(ILoad* iload);

 private:
  std::vector<Entry> entries_;
  int fixedSlots_ = 0;
  int chunkId_ = 0;
  ReferenceMaker* owner_ = nullptr;
};
