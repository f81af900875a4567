#include "host/time.h"

#include <atomic>

namespace {
std::atomic<int> ticksPerFrame{160};
}

int GetTicksPerFrame() { return ticksPerFrame.load(std::memory_order_relaxed); }

void SetTicksPerFrame(int ticks) {
  if (ticks > 0) ticksPerFrame.store(ticks, std::memory_order_relaxed);
}
