/*
 * Manages the raw memory behind one build's flames. A build calls allocate for the records, then
 * allocatePoints for each flame, which carves all its arrays from a single block, and
 * prependInterval as flames live on. Failures come back as false or null, never as exceptions.
 */
#include "fire/FlameStore.h"

#include <algorithm>
#include <memory>
#include <new>

#include "host/math.h"

namespace {
// The arrays of one block, widest alignment first so each starts aligned.
template <class T>
T* carve(std::byte*& at, size_t n) {
  T* first = reinterpret_cast<T*>(at);
  std::uninitialized_value_construct_n(first, n);
  at += n * sizeof(T);
  return first;
}
}  // namespace

bool FlameStore::allocate(int n) {
  clear();
  if (n <= 0) return true;
  records_.reset(new (std::nothrow) FlameRecord[size_t(n)]());
  pointBlocks_.reset(new (std::nothrow) std::unique_ptr<std::byte[]>[size_t(n)]);
  if (!records_ || !pointBlocks_) {
    clear();
    return false;
  }
  // Set only once both arrays exist, because clear walks count_ records.
  count_ = n;
  return true;
}

bool FlameStore::allocatePoints(int k, int n, bool traced) {
  static_assert(alignof(FlameEmitter*) >= alignof(Point3) && alignof(Point3) >= alignof(float));
  const size_t sz = size_t(std::max(n, 1));
  // With 8-byte pointers and 12-byte points, 10 traced points take 10 × (8 + 48 + 12) = 680 bytes.
  const size_t bytes = sz * (sizeof(FlameEmitter*) + (traced ? 4 : 3) * sizeof(Point3) + 3 * sizeof(float));
  std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[bytes]);
  if (!block) return false;
  FlameRecord& r = records_[k];
  std::byte* at = block.get();
  r.surfaceObject = carve<FlameEmitter*>(at, sz);
  r.points = carve<Point3>(at, sz);
  r.surfaceNormal = carve<Point3>(at, sz);
  r.surfacePoint = carve<Point3>(at, sz);
  r.tracedPos = traced ? carve<Point3>(at, sz) : nullptr;
  r.mapValue = carve<float>(at, sz);
  r.alpha = carve<float>(at, sz);
  r.surfaceFactor = carve<float>(at, sz);
  pointBlocks_[k] = std::move(block);
  return true;
}

LiveInterval* FlameStore::prependInterval(FlameRecord& r, int step, float t) {
  auto* li = new (std::nothrow) LiveInterval{step, t, t, r.liveIntervals};
  if (li) r.liveIntervals = li;
  return li;
}

void FlameStore::clear() {
  // The interval lists hang from the records, so they go before the records do.
  for (int k = 0; k < count_; ++k)
    for (LiveInterval* li = records_[k].liveIntervals; li;) {
      LiveInterval* next = li->next;
      delete li;
      li = next;
    }
  records_.reset();
  pointBlocks_.reset();
  count_ = 0;
}
