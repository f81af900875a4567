/*
 * Integrates a block parameter over frames by keeping partial sums between calls. Each sample goes
 * through rate to the block. Negative times index a table filled once, while positive times extend
 * a running sum, so the times asked must not decrease.
 */
#include "frame/RunningIntegral.h"

#include <algorithm>
#include <string>

#include "frame/MultiBlock.h"
#include "host/memory_budget.h"

RunningIntegral::RunningIntegral(MultiBlock& block, int id)
    : block_(block), id_(id), frame_(GetTicksPerFrame()) {}

float RunningIntegral::rate(int64_t t) {
  float v = 0;
  Interval valid = FOREVER;
  block_.GetPBValue(id_, TimeValue(std::clamp<int64_t>(t, TIME_NegInfinity, TIME_PosInfinity)), v, valid);
  return v;
}

bool RunningIntegral::at(TimeValue T, float& value, const char* what) {
  const int64_t f = frame_;
  if (T == 0) {
    value = 0;
    return true;
  }
  if (T < 0) {
    // IntegrateFloat: subtract the rates from 0 down to T, then add the
    // rate a frame before T once.
    const int64_t k = -int64_t(T) / f;
    if (downSums_.empty()) {
      const uint64_t bytes = uint64_t(k + 1) * sizeof(float);
      if (!GetMemoryBudget()->Admit(bytes, std::string(what) + ": " + std::to_string(k) +
                                               " frames before time 0"))
        return false;
      // The first negative time fixes the size: T = -480 with 160 ticks per frame gives k = 3 and
      // four sums.
      downSums_.resize(size_t(k + 1));
      float acc = 0;
      for (int64_t j = 0; j <= k; ++j) downSums_[size_t(j)] = acc -= rate(-j * f);
    }
    if (size_t(k) >= downSums_.size()) return false;  // earlier than the first frame asked
    value = downSums_[size_t(k)] + float(f) / float(f) * rate(int64_t(T) - f);
    return true;
  }
  if (!upStarted_) {
    upStarted_ = true;
    upNext_ = 0;
    upSum_ = 0;
  }
  while (upNext_ < T) {
    upSum_ += rate(upNext_);
    upNext_ += f;
  }
  // On a whole frame upNext_ has stopped exactly at T, so the correction term is zero.
  value = upSum_ - float(upNext_ - T) / float(f) * rate(upNext_);
  return true;
}
