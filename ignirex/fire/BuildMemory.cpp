#include "fire/BuildMemory.h"

#include <algorithm>
#include <thread>

#include "fire/Fire.h"
#include "host/core.h"
#include "host/memory_budget.h"
#include "render/RayCasters.h"

namespace {
// Each shading thread may hold a scanline row and a pooled hit list, and
// one more row waits to be handed down: every one of them can reach every
// segment (a candidate, an active entry, a hit and a mark) and every instance.
constexpr uint64_t kScratchPerSegment = 2 * sizeof(void*) + 2 * sizeof(float) + sizeof(SegmentHits::Hit) + 8;
constexpr uint64_t kScratchPerInstance = sizeof(SegmentHits::InstanceSlot);

uint64_t scratchCopies(int threads) { return uint64_t(threads > 0 ? threads : 1) + 2; }
}  // namespace

uint64_t FlameBytes(int64_t points, bool traced, bool render, int threads) {
  const uint64_t n = uint64_t(points > 0 ? points : 1);
  // Map value, alpha, surface factor; surface normal and point; the point,
  // its surface object and its copy for the dynamics pass, where it may also
  // attract (a point and a weight in its index's slice).
  uint64_t perPoint = sizeof(float) * 3 + sizeof(Point3) * 2 + sizeof(Point3) + sizeof(FlameEmitter*) +
                      sizeof(Point3) + sizeof(Point3) + sizeof(float);
  if (traced) perPoint += sizeof(Point3);
  uint64_t perFlame = sizeof(FlameRecord) + sizeof(Point3*) + sizeof(Point3) + sizeof(LiveInterval);
  if (render) {
    perPoint += sizeof(FlameSegment) + kScratchPerSegment * scratchCopies(threads);
    perFlame += sizeof(FlameInstance) + kScratchPerInstance * scratchCopies(threads);
  }
  return SaturatingAdd(perFlame, SaturatingMul(n, perPoint));
}

uint64_t SegmentBytes(int64_t segments, int64_t instances, int threads) {
  const uint64_t s = uint64_t(segments > 0 ? segments : 0), i = uint64_t(instances > 0 ? instances : 0);
  const uint64_t perSegment = sizeof(FlameSegment) + kScratchPerSegment * scratchCopies(threads);
  return SaturatingAdd(SaturatingMul(s, perSegment), SaturatingMul(i, kScratchPerInstance * scratchCopies(threads)));
}

int ShadingThreads() {
  const int machine = int(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(GetCOREInterface()->NumberOfProcessors(), 1, 4 * machine);
}

std::string FirePlace(Fire& fire) {
  return fire.GetInstanceName().empty() ? fire.GetName() : fire.GetInstanceName();
}
