/*
 * Gives each ray a hit list of its own thread, with a zeroed count and a fresh mark.
 */
#include "render/ThreadHits.h"

#include <algorithm>
#include <memory>

uint32_t ThreadHits::startRay(int maxHits, int instanceCount, int marked) {
  if (hits.size() < size_t(std::max(maxHits, 0))) hits.resize(size_t(maxHits));
  if (perInstance.size() < size_t(std::max(instanceCount, 0))) perInstance.resize(size_t(instanceCount));
  if (marked > 0) {
    if (marks.size() < size_t(marked)) marks.resize(size_t(marked), 0u);
    // Zero stays free to mean unmarked, so a wrapped counter clears the old marks and restarts at
    // 1.
    if (++markCounter == 0) {
      std::fill(marks.begin(), marks.end(), 0u);
      markCounter = 1;
    }
  }
  count = 0;
  candidates = 0;
  return markCounter;
}

ThreadHits& AcquireThreadHits() {
  thread_local std::vector<std::unique_ptr<ThreadHits>> lists;
  for (auto& list : lists)
    if (!list->inUse_) {
      list->inUse_ = true;
      return *list;
    }
  // The unique_ptr keeps references handed out earlier valid when the vector grows.
  lists.push_back(std::make_unique<ThreadHits>());
  lists.back()->inUse_ = true;
  return *lists.back();
}
