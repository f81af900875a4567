#pragma once
/// \file A caster's pool of per-ray hit lists: arrays sized once per frame,
/// handed to one ray at a time, so a ray allocates nothing.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "render/RayCasters.h"

class HitListPool;

/// A hit list owned by a pool, with one mark per segment so that a ray can
/// take each segment once without clearing an array.
class PooledHits : public SegmentHits {
 public:
  void release() override;
  /// Starts a ray: a mark no segment carries yet (the marks are cleared when
  /// the counter wraps), and an empty list.
  uint32_t startRay();

  std::vector<uint32_t> marks;
  uint32_t markCounter = 0;
  bool inUse = false;
  /// Segments looked at for the last ray, before the capsule test.
  int candidates = 0;

 private:
  friend class HitListPool;
  HitListPool* pool_ = nullptr;
};

/// The pool. Its entries are created on demand and kept until `reset`; when
/// more rays are in flight than there are entries, the pool grows (the usual
/// table of 100 is only where it starts).
class HitListPool {
 public:
  static constexpr int INITIAL_ENTRIES = 100;

  /// `lock` is the owning caster's lock; it guards taking and returning entries.
  explicit HitListPool(std::mutex& lock) : lock_(lock) {}
  /// Drops every entry and sizes new ones for the given counts. Not while rays are in flight.
  void reset(int segmentCount, int instanceCount);
  /// A free entry, marked in use. The caller holds the lock.
  PooledHits* acquireLocked();
  /// Entries created so far.
  int size() const { return int(entries_.size()); }

 private:
  friend class PooledHits;
  std::mutex& lock_;
  std::vector<std::unique_ptr<PooledHits>> entries_;
  int segmentCount_ = 0;
  int instanceCount_ = 0;
};
