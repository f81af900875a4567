#pragma once
/// \file Hit lists that belong to a thread: a caster hands the calling thread
/// one of its own lists for each ray, so that rays take no lock and, once the
/// lists have grown to the frame's sizes, allocate nothing.

#include <cstdint>
#include <vector>

#include "render/RayCasters.h"

/// A hit list of one thread, with one mark per segment so that a ray can take
/// each segment once without clearing an array.
class ThreadHits : public SegmentHits {
 public:
  /// Hands the list back to its thread.
  void release() override { inUse_ = false; }
  /// Starts a ray that may hit up to `maxHits` segments of `instanceCount`
  /// instances: room for them, an empty list, and (with `marked` segments) a
  /// mark no segment carries yet, the marks cleared when the counter wraps.
  uint32_t startRay(int maxHits, int instanceCount, int marked = 0);

  std::vector<uint32_t> marks;
  uint32_t markCounter = 0;
  /// Segments looked at for the last ray, before the capsule test.
  int candidates = 0;

 private:
  friend ThreadHits& AcquireThreadHits();
  bool inUse_ = false;
};

/// A free hit list of the calling thread, marked in use until its release; a
/// new one when all of the thread's lists are held (a ray shaded while another
/// is still held on the same thread). A thread's lists go with the thread.
ThreadHits& AcquireThreadHits();
