/*
 * Finds the segments near a ray with a tree that halves boxes at their middle, a segment being
 * listed in each child it reaches. The first getHits or buildStats after init or releaseData
 * builds the tree under lock_; ready_ then publishes it, and rays walk it without a lock. Init and
 * releaseData therefore must not run while rays are served. A ray clips itself to the bounds,
 * gathers candidates in traverse, and collect turns them into sorted hits. When a budget runs out,
 * the unfinished tree still serves.
 */
#include "render/SubdivTree.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "fire/FireFrameParams.h"
#include "host/render.h"
#include "render/RayCapsule.h"

namespace {
// The budgets count records of these sizes, whatever the records here take.
constexpr uint64_t NODE_BUDGET_BYTES = 48;
constexpr uint64_t ENTRY_BUDGET_BYTES = 12;
constexpr int64_t INDEX_LIMIT = INT_MAX;

// The comparisons are strict, so ties go to the earlier axis: a cube is split along x.
int largestAxis(const Point3& v) {
  int axis = 0;
  if (v.y > v[axis]) axis = 1;
  if (v.z > v[axis]) axis = 2;
  return axis;
}

/// Whether the segment's piece p0-p1 reaches each child box of a split
/// along `axis`, grown by the segment's radius (the line clipped against the
/// box, as clipLine does): bit 1 for the lower box, bit 2 for the upper. The boxes differ only along the
/// axis, so the slabs of the other two serve both; the slab intervals are
/// combined by max and min, which do not depend on the order of the axes.
int childTouches(const FlameSegment& s, const Box3& lowerBox, const Box3& upperBox, int axis) {
  // Growing the boxes by the radius lets a ray through a box find a flame whose axis runs outside
  // it. Example: split at x = 4, radius 0.5, a piece from x = 1 to x = 3.6. The upper box starts
  // at 3.5 once grown, reached at s = 0.96, so both bits are set.
  const Box3* boxes[2] = {&lowerBox, &upperBox};
  bool shared = true;  // the other axes' slabs leave some of the line
  float sharedMin = -1e15f, sharedMax = 1e15f;
  bool enlargedEmpty = false;  // an axis other than `axis` has no extent once grown
  for (int k = 0; k < 3; ++k) {
    if (k == axis) continue;
    const float lo = lowerBox.pmin[k] - s.radius, hi = lowerBox.pmax[k] + s.radius;
    // Must be tested here: the swap of t0 and t1 below would make an inverted slab look like a
    // valid one.
    if (lo > hi) enlargedEmpty = true;
    if (s.d[k] == 0.0f) {
      if (s.p0[k] < lo || s.p0[k] > hi) shared = false;
      continue;
    }
    float t0 = (lo - s.p0[k]) / s.d[k];
    float t1 = (hi - s.p0[k]) / s.d[k];
    if (t0 > t1) std::swap(t0, t1);
    sharedMin = std::max(sharedMin, t0);
    sharedMax = std::min(sharedMax, t1);
  }
  int flags = 0;
  for (int c = 0; c < 2; ++c) {
    const Box3& box = *boxes[c];
    if (box.IsEmpty() || enlargedEmpty || !shared) continue;
    const float lo = box.pmin[axis] - s.radius, hi = box.pmax[axis] + s.radius;
    if (lo > hi) continue;
    float sMin = sharedMin, sMax = sharedMax;
    if (s.d[axis] == 0.0f) {
      if (s.p0[axis] < lo || s.p0[axis] > hi) continue;
    } else {
      float t0 = (lo - s.p0[axis]) / s.d[axis];
      float t1 = (hi - s.p0[axis]) / s.d[axis];
      if (t0 > t1) std::swap(t0, t1);
      sMin = std::max(sMin, t0);
      sMax = std::min(sMax, t1);
    }
    // The piece covers s from 0 to 1; merely touching a box counts as reaching it.
    if (sMin > sMax || sMin > 1 || sMax < 0) continue;
    flags |= 1 << c;
  }
  return flags;
}

/// A budget in records: megabytes in 64 bits, clamped to what an index holds.
int64_t budget(int megabytes, uint64_t recordBytes) {
  // A negative setting counts as 0. One megabyte gives 1048576 / 48 = 21845 nodes or 1048576 / 12
  // = 87381 entries.
  const uint64_t bytes = uint64_t(std::max(megabytes, 0)) << 20;
  return int64_t(std::min<uint64_t>(bytes / recordBytes, uint64_t(INDEX_LIMIT)));
}
}  // namespace

// Grows by doubling, but not past the limit: from 100 records, a request for 101 under a limit of
// 150 allocates 150. On failure the old records stay usable. Growth moves them, so pointers into
// data must be fetched again, and T must be copyable by memcpy.
template <class T>
bool SubdivTree::Array<T>::reserve(int64_t n, int64_t limit) {
  if (n <= capacity) return true;
  if (n > limit) return false;
  const int64_t grown = std::min(std::max(n, 2 * capacity), limit);
  T* bigger = new (std::nothrow) T[size_t(grown)];
  if (!bigger) return false;
  if (size > 0) std::memcpy(static_cast<void*>(bigger), data, size_t(size) * sizeof(T));
  delete[] data;
  data = bigger;
  capacity = grown;
  return true;
}

void SubdivTree::freeTree() {
  nodes_.clear();
  for (auto& a : entries_) a.clear();
  exhausted_ = false;
}

// The caller holds lock_.
void SubdivTree::discard() {
  freeTree();
  ready_.store(false, std::memory_order_release);
}

void SubdivTree::init(const FireFrameParams& settings, const FlameSegment* segments, int count,
                      const Box3& bounds, int instanceCount) {
  std::lock_guard guard(lock_);
  // Only the pointer is kept, and the build reads it later: the segments must stay in place until
  // the next init.
  segments_ = segments;
  count_ = segments ? std::max(count, 0) : 0;
  bounds_ = bounds;
  instanceCount_ = std::max(instanceCount, 0);
  minLeafSize_ = settings.minLeafSize;
  segmentsInLeaf_ = settings.segmentsInLeaf;
  structureMemoryMB_ = settings.structureMemoryMB;
  dataMemoryMB_ = settings.dataMemoryMB;
  discard();
}

void SubdivTree::releaseData() {
  std::lock_guard guard(lock_);
  discard();
}

void SubdivTree::build() {
  exhausted_ = false;
  nodeCapacity_ = budget(structureMemoryMB_, NODE_BUDGET_BYTES);
  // At least the root's list, one entry per segment, always fits this limit.
  entryCapacity_ = std::max(budget(dataMemoryMB_, ENTRY_BUDGET_BYTES), int64_t(count_));
  Array<Entry>& all = entries_[0];
  if (nodeCapacity_ < 1 || !all.reserve(count_, entryCapacity_) || !nodes_.reserve(1, nodeCapacity_)) {
    // An empty node array makes getHits return null. ready_ is still set afterwards, so the build
    // is not retried before the next init or releaseData.
    freeTree();
    return;
  }
  for (int i = 0; i < count_; ++i) all.data[i] = {&segments_[i], i, 0};
  all.size = count_;
  nodes_.data[0] = {bounds_, -1, -1, 0, count_, 0, 0, 0};
  nodes_.size = 1;

  // Breadth first: the children of one level go to the other working array.
  std::vector<int> level{0}, next;
  int from = 0;
  while (!level.empty()) {
    // This array holds the lists of the level before, all of which have been passed on to children
    // or leaves, so it can be overwritten.
    entries_[1 - from].size = 0;
    next.clear();
    for (int n : level)
      if (!splitNode(n, from, next)) {
        // The nodes not yet split keep their lists and serve as leaves.
        exhausted_ = true;
        // Leaving at once keeps both working arrays intact: unsplit nodes of this level list their
        // entries in one, the children already made in the other.
        return;
      }
    level.swap(next);
    from = 1 - from;
  }
}

bool SubdivTree::splitNode(int n, int from, std::vector<int>& nextLevel) {
  // A copy, since growing nodes_ below moves the records.
  Node node = nodes_.data[n];
  const Point3 extent = node.box.pmax - node.box.pmin;
  const int axis = largestAxis(extent);
  const float split = 0.5f * (node.box.pmin[axis] + node.box.pmax[axis]);
  nodes_.data[n].axis = axis;
  nodes_.data[n].split = split;
  Entry* list = entries_[from].data + node.list;

  const float rootExtent = bounds_.pmax[axis] - bounds_.pmin[axis];
  // With minLeafSize_ 0.1 and a root 80 wide on this axis, widths go 80, 40, 20, 10 and stop at 5.
  // A node with exactly segmentsInLeaf_ segments is still split.
  if (extent[axis] <= minLeafSize_ * rootExtent || node.count < segmentsInLeaf_) {
    Array<Entry>& leaf = entries_[2];
    if (!leaf.reserve(leaf.size + node.count, entryCapacity_)) return false;
    if (node.count > 0) std::memcpy(static_cast<void*>(leaf.data + leaf.size), list, size_t(node.count) * sizeof(Entry));
    nodes_.data[n].list = int(leaf.size);
    nodes_.data[n].array = 2;
    leaf.size += node.count;
    return true;
  }

  Box3 lowerBox = node.box, upperBox = node.box;
  lowerBox.pmax[axis] = split;
  upperBox.pmin[axis] = split;
  int64_t lowerCount = 0, upperCount = 0;
  for (int i = 0; i < node.count; ++i) {
    Entry& e = list[i];
    e.flags = childTouches(*e.segment, lowerBox, upperBox, axis);
    // It reached this node, so it reaches a child; rounding must not lose it.
    if (e.flags == 0) e.flags = 3;
    lowerCount += e.flags & 1;
    upperCount += (e.flags >> 1) & 1;
  }
  // All room is reserved before anything is written, so a failed split leaves the node with its
  // full list and no children. A segment reaching both boxes needs two entries.
  Array<Entry>& to = entries_[1 - from];
  const int newNodes = (lowerCount > 0 ? 1 : 0) + (upperCount > 0 ? 1 : 0);
  if (nodes_.size + newNodes >= nodeCapacity_) return false;
  if (!to.reserve(to.size + lowerCount + upperCount, entryCapacity_)) return false;
  if (!nodes_.reserve(nodes_.size + newNodes, nodeCapacity_)) return false;

  // Relies on the reservations above: neither array may grow while it writes. A child without
  // segments gets no node, only -1.
  auto makeChild = [&](const Box3& box, int bit, int64_t childCount) {
    if (childCount == 0) return -1;
    const int first = int(to.size);
    for (int i = 0; i < node.count; ++i)
      if (list[i].flags & bit) to.data[to.size++] = {list[i].segment, list[i].index, 0};
    const int child = int(nodes_.size++);
    nodes_.data[child] = {box, -1, -1, first, int(childCount), 0, 0, 1 - from};
    nextLevel.push_back(child);
    return child;
  };
  const int lower = makeChild(lowerBox, 1, lowerCount);
  const int upper = makeChild(upperBox, 2, upperCount);
  Node& parent = nodes_.data[n];
  parent.lower = lower;
  parent.upper = upper;
  parent.list = -1;
  parent.count = 0;
  return true;
}

void SubdivTree::traverse(int n, float tMin, float tMax, ThreadHits& h, const CapsuleProbe& probe,
                          uint32_t mark) const {
  const Node& node = nodes_.data[n];
  if (node.count > 0) {
    const Entry* list = entries_[node.array].data + node.list;
    for (int i = 0; i < node.count; ++i) {
      // A segment can be listed in several leaves; its mark lets it be tested once per ray, so
      // count_ hit slots suffice.
      uint32_t& m = h.marks[size_t(list[i].index)];
      if (m == mark) continue;
      m = mark;
      ++h.candidates;
      if (probe.meets(*list[i].segment))
        h.hits[size_t(h.count++)] = {list[i].segment, 0, 0, 0};
    }
  }
  if (node.lower < 0 && node.upper < 0) return;
  const int axis = node.axis;
  // Tells on which side of the split the interval starts; a start on the plane counts as upper.
  const float startOffset = h.origin[axis] + tMin * h.dir[axis] - node.split;
  const bool startLower = startOffset < 0;
  auto visit = [&](int child, float a, float b) {
    if (child >= 0) traverse(child, a, b, h, probe, mark);
  };
  if (std::fabs(h.dir[axis]) > 1e-12f) {
    // Origin 0, dir 10 and split 4 give tSplit 0.4: from 0 to 1, the lower child gets 0 to 0.4 and
    // the upper 0.4 to 1. The order of visits is free, because collect sorts the hits.
    const float tSplit = (node.split - h.origin[axis]) / h.dir[axis];
    if (tSplit >= tMin && tSplit <= tMax) {
      if (startLower) {
        visit(node.lower, tMin, tSplit);
        visit(node.upper, tSplit, tMax);
      } else {
        visit(node.lower, tSplit, tMax);
        visit(node.upper, tMin, tSplit);
      }
      return;
    }
  }
  // The interval does not cross the plane, or runs almost parallel to it, so one child is enough.
  visit(startLower ? node.lower : node.upper, tMin, tMax);
}

SegmentHits* SubdivTree::getHits(ShadeContext& sc, const Point3& p0, const Point3& p1) {
  if (!ready_.load(std::memory_order_acquire)) {
    std::lock_guard guard(lock_);
    // Checked again under the lock, as another thread may have built the tree while this one
    // waited.
    if (!ready_.load(std::memory_order_relaxed)) {
      build();
      ready_.store(true, std::memory_order_release);
    }
  }
  if (nodes_.size == 0) return nullptr;
  const Point3 a = sc.PointTo(p0, REF_WORLD);
  const Point3 d = sc.PointTo(p1, REF_WORLD) - a;
  float sMin, sMax;
  // Rejecting sMax <= 0 also keeps the division by sMax below valid. Up to here no hit list is
  // taken, so a null return leaves nothing to release.
  if (!clipLine(bounds_, a, d, sMin, sMax) || sMax <= 0 || sMin > 1) return nullptr;

  ThreadHits& h = AcquireThreadHits();
  // The list's ray ends where the line leaves the box: t = 1 there.
  sMax = std::min(sMax, 1.0f);
  h.origin = a;
  h.dir = d * sMax;
  // Rescales the entry to the shortened ray: sMin 0.2 and sMax 0.8 give 0.25. It is negative when
  // the ray starts inside the box.
  sMin /= sMax;
  const uint32_t mark = h.startRay(count_, instanceCount_, count_);
  traverse(0, sMin, 1, h, CapsuleProbe(h.origin, h.dir), mark);
  h.collect();
  return &h;
}

// Builds the tree if no ray has done so yet. The entry count covers finished leaves only, a
// segment counting once for each leaf that lists it.
SubdivTree::BuildStats SubdivTree::buildStats() {
  std::lock_guard guard(lock_);
  if (!ready_.load(std::memory_order_relaxed)) {
    build();
    ready_.store(true, std::memory_order_release);
  }
  return {int(nodes_.size), int(entries_[2].size), exhausted_};
}
