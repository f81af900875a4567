#pragma once
/// \file The flames of one build and everything their records point at.

#include <cstddef>
#include <memory>

#include "shared/FireBuild.h"

/// Owns a build's flame records, each flame's per-point arrays (one block per
/// flame) and its live intervals. The records' array pointers and interval
/// lists are views into what the store owns, as the published build hands
/// them out; `clear` frees all of it.
class FlameStore {
 public:
  FlameStore() = default;
  ~FlameStore() { clear(); }
  FlameStore(const FlameStore&) = delete;
  FlameStore& operator=(const FlameStore&) = delete;

  /// n zeroed records in place of the last ones; false, and no records, when
  /// the memory cannot be had.
  bool allocate(int n);
  /// Gives record k its arrays for n points (room for one at least), every
  /// entry zero; tracedPos only when `traced`, else null. False when the
  /// memory cannot be had.
  bool allocatePoints(int k, int n, bool traced);
  /// A new live interval [t, t] last extended at `step`, put in front of the
  /// record's list; null when the memory cannot be had.
  LiveInterval* prependInterval(FlameRecord& r, int step, float t);
  /// Frees the records with their arrays and intervals.
  void clear();

  FlameRecord* records() const { return records_.get(); }
  int count() const { return count_; }
  FlameRecord& operator[](int k) const { return records_[k]; }

 private:
  std::unique_ptr<FlameRecord[]> records_;
  std::unique_ptr<std::unique_ptr<std::byte[]>[]> pointBlocks_;  ///< one per record
  int count_ = 0;
};
