/*
 * Holds what flame generators share: the per-step count arrays, random widths, counts integrated
 * from the fire's rates, and the memory check made for point arrays. Rate integrals arrive as
 * floats and pass through wholeCount, whether taken at one time or as a series. A failed memory
 * check is recorded in refused, which nothing here clears again.
 */
#include "flames/FlameGenerator.h"

#include <cstdint>

#include "fire/BuildMemory.h"
#include "fire/Fire.h"
#include "flames/FlameRandom.h"
#include "host/memory_budget.h"
#include "host/node.h"

FlameGenerator::~FlameGenerator() { freeCounts(); }

void FlameGenerator::release(bool) { freeCounts(); }

void FlameGenerator::freeCounts() {
  delete[] killedPerStep;
  delete[] spawnedPerStep;
  // Nulling the pointers lets the destructor run this again after release without a double delete.
  killedPerStep = spawnedPerStep = nullptr;
}

void FlameGenerator::standardWidths(FlameRecord& rec, float& startWidth, float& endWidth) {
  const FireFrameParams& p = fire->frameParams();
  const float r1 = FlameRandom::draw(rec.rng);
  const float r2 = FlameRandom::draw(rec.rng);
  startWidth = r1 * p.startVariation + p.flameStartWidth;
  endWidth = r2 * p.endVariation + p.flameEndWidth;
}

int wholeCount(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  int w = int(v);
  return v < 0 ? w - 1 : w;
}

void FlameGenerator::getCountSeries(const TimeValue* times, int64_t count, float share,
                                    int32_t* killed, int32_t* spawned) {
  for (int64_t k = 0; k < count; ++k) {
    int kk = 0, sp = 0;
    getCounts(times[k], kk, sp, share);
    killed[k] = kk;
    spawned[k] = sp;
  }
}

void FlameGenerator::countsFromRates(TimeValue t, float share, int& killed, int& spawned) {
  const FireFrameParams& p = fire->frameParams();
  const TimeValue T0 = p.atTime;
  killed = wholeCount(fire->IntegrateFloat(t, T0, 0, PB_KILL_RATE));
  // The share scales only the starting count and not the rate: 200 flames at a share of 0.25 start
  // from 50.
  const float initial = float(p.flameNumber) * share;
  spawned = wholeCount(fire->IntegrateFloat(t, T0, initial, PB_SPAWN_RATE));
}

void FlameGenerator::countSeriesFromRates(const TimeValue* times, int64_t count, float share,
                                          int32_t* killed, int32_t* spawned) {
  const FireFrameParams& p = fire->frameParams();
  const float initial = float(p.flameNumber) * share;
  fire->IntegrateFloatSeries(times, count, p.atTime, 0, PB_KILL_RATE,
                             [&](int64_t k, float v) { killed[k] = wholeCount(v); });
  fire->IntegrateFloatSeries(times, count, p.atTime, initial, PB_SPAWN_RATE,
                             [&](int64_t k, float v) { spawned[k] = wholeCount(v); });
}

std::string FlameGenerator::segmentsPlace(int64_t segments, const char* kind) {
  return "'Number of segments' " + std::to_string(segments) + " of " + FirePlace(*fire) +
         (node ? " (" + std::string(kind) + " '" + node->GetName() + "')" : std::string());
}

bool FlameGenerator::admitPointArrays(int64_t points, uint64_t bytes, const std::string& what) {
  if (!GetMemoryBudget()->Admit(bytes, what)) {
    refused = true;
  } else if (points >= INT32_MAX) {
    // Admitted, and still beyond what a point index reaches.
    GetMemoryBudget()->ReportFailure(bytes, what);
    refused = true;
  }
  // False also when an earlier check had already set refused, even if this one passed.
  return !refused;
}
