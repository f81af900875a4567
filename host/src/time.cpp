/*
 * Keeps a process-wide count of ticks per frame, ignoring values that are not positive, and a
 * millisecond clock from steady_clock, cut to 32 bits.
 */
#include "host/time.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<int> ticksPerFrame{160};
}

int GetTicksPerFrame() { return ticksPerFrame.load(std::memory_order_relaxed); }

void SetTicksPerFrame(int ticks) {
  if (ticks > 0) ticksPerFrame.store(ticks, std::memory_order_relaxed);
}

uint32_t GetTickCount() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
