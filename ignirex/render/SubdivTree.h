#pragma once
/// \file The ray caster for every ray: the fire's bounding box split in
/// halves level by level, segment lists in the leaves, built on first use
/// within the memory budgets the user sets.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "render/ThreadHits.h"
#include "render/RayCapsule.h"
#include "render/RayCasters.h"

class SubdivTree : public RayCaster {
 public:
  SubdivTree() = default;
  ~SubdivTree() override = default;
  SubdivTree(const SubdivTree&) = delete;
  SubdivTree& operator=(const SubdivTree&) = delete;

  void init(const FireFrameParams& settings, const FlameSegment* segments, int count,
            const Box3& bounds, int instanceCount) override;
  /// The segments along the ray, in a hit list of the calling thread; null when the ray
  /// misses the fire's box or the tree could not be built. The list's ray is
  /// the given one cut where it leaves the box.
  SegmentHits* getHits(ShadeContext& sc, const Point3& p0, const Point3& p1) override;
  void releaseData() override;
  bool canHandle(ShadeContext&, const Point3&, const Point3&) override { return true; }
  void cameraChanged(RenderGlobalContext*) override {}

  /// What the last build made (for tests and benchmarks); builds if needed.
  struct BuildStats {
    int nodes = 0;
    int leafEntries = 0;    ///< entries copied to the leaf array
    bool exhausted = false; ///< a budget ran out: unsplit nodes serve as leaves
  };
  BuildStats buildStats();

 private:
  /// A growable array of plain records whose growth reports failure instead
  /// of aborting.
  template <class T>
  struct Array {
    static_assert(std::is_trivially_copyable_v<T>);
    T* data = nullptr;
    int64_t size = 0, capacity = 0;
    ~Array() { delete[] data; }
    /// Room for n records, growing by doubling up to `limit`; false when the
    /// memory cannot be had.
    bool reserve(int64_t n, int64_t limit);
    void clear() {
      delete[] data;
      data = nullptr;
      size = capacity = 0;
    }
  };
  struct Node {
    Box3 box;
    int lower, upper;  ///< child node indices, -1 when absent
    int list;          ///< first entry, in array `array`
    int count;         ///< entries; a node with children has none
    int axis;
    float split;
    int array;  ///< which entry array holds the list: 0 or 1 working, 2 leaf
  };
  struct Entry {
    const FlameSegment* segment;
    int index;
    int flags;  ///< while splitting: 1 lower child, 2 upper child
  };

  void build();
  /// Splits node n (its list in working array `from`) or makes it a leaf;
  /// false when a budget or the memory runs out.
  bool splitNode(int n, int from, std::vector<int>& nextLevel);
  void freeTree();
  /// Drops the tree; the next ray builds again.
  void discard();
  void traverse(int n, float tMin, float tMax, ThreadHits& h, const CapsuleProbe& probe, uint32_t mark) const;

  const FlameSegment* segments_ = nullptr;
  int count_ = 0;
  Box3 bounds_;
  int instanceCount_ = 0;
  float minLeafSize_ = 0.05f;
  int segmentsInLeaf_ = 15;
  int structureMemoryMB_ = 5, dataMemoryMB_ = 8;

  std::mutex lock_;
  std::atomic<bool> ready_{false};  ///< the build has run (it may have left no nodes)
  Array<Node> nodes_;
  int64_t nodeCapacity_ = 0;
  Array<Entry> entries_[3];  ///< two working arrays and the leaf array
  int64_t entryCapacity_ = 0;
  bool exhausted_ = false;
};
