#pragma once
/// \file MultiBlock::IntegrateFloat(T, 0, 0, id) for a run of whole frames
/// asked in increasing order, each after the first in constant time: the
/// same sums of the same values in the same order, so every result equals
/// the block's own integral bit for bit, wherever the run started.

#include <cstdint>
#include <vector>

#include "host/time.h"

class MultiBlock;

class RunningIntegral {
 public:
  RunningIntegral(MultiBlock& block, int id);
  /// The integral up to T, a whole frame no earlier than the last one asked.
  /// False when the memory budget refuses the sums a first frame far before
  /// time 0 needs (`what` names the work for the message).
  bool at(TimeValue T, float& value, const char* what);

 private:
  float rate(int64_t t);

  MultiBlock& block_;
  int id_;
  int64_t frame_;
  // Before time 0 the integral sums downwards from 0: downSums_[k] has
  // subtracted the rates at 0, −1, ..., −k frames.
  std::vector<float> downSums_;
  // After time 0 it sums upwards: upSum_ holds the rates at 0 .. upNext_ − 1 frame.
  bool upStarted_ = false;
  int64_t upNext_ = 0;
  float upSum_ = 0;
};
