/*
 * Lends hit lists to rays: acquireLocked reuses a free entry or creates one with the sizes from
 * the last reset, and `release` frees it under the same lock, so never call that with the lock
 * held.
 */
#include "render/HitListPool.h"

#include <algorithm>

void PooledHits::release() {
  std::lock_guard guard(pool_->lock_);
  inUse = false;
}

uint32_t PooledHits::startRay() {
  // After a wrap, old marks could equal new ones; clearing them to 0 and restarting at 1 prevents
  // that.
  if (++markCounter == 0) {
    std::fill(marks.begin(), marks.end(), 0u);
    markCounter = 1;
  }
  count = 0;
  candidates = 0;
  return markCounter;
}

void HitListPool::reset(int segmentCount, int instanceCount) {
  entries_.clear();
  segmentCount_ = std::max(segmentCount, 0);
  instanceCount_ = std::max(instanceCount, 0);
}

PooledHits* HitListPool::acquireLocked() {
  for (auto& entry : entries_)
    if (!entry->inUse) {
      entry->inUse = true;
      return entry.get();
    }
  if (entries_.empty()) entries_.reserve(INITIAL_ENTRIES);
  auto entry = std::make_unique<PooledHits>();
  entry->pool_ = this;
  entry->hits.resize(size_t(segmentCount_));
  entry->perInstance.resize(size_t(instanceCount_));
  entry->marks.assign(size_t(segmentCount_), 0u);
  entry->inUse = true;
  entries_.push_back(std::move(entry));
  return entries_.back().get();
}
