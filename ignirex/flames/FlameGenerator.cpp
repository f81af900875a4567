#include "flames/FlameGenerator.h"

#include "fire/Fire.h"
#include "flames/FlameRandom.h"

FlameGenerator::~FlameGenerator() { freeCounts(); }

void FlameGenerator::release(bool) { freeCounts(); }

void FlameGenerator::freeCounts() {
  delete[] killedPerStep;
  delete[] spawnedPerStep;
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
  int w = int(v);
  return v < 0 ? w - 1 : w;
}

void FlameGenerator::countsFromRates(TimeValue t, float share, int& killed, int& spawned) {
  const FireFrameParams& p = fire->frameParams();
  const TimeValue T0 = p.atTime;
  killed = wholeCount(fire->IntegrateFloat(t, T0, 0, PB_KILL_RATE));
  const float initial = float(p.flameNumber) * share;
  spawned = wholeCount(fire->IntegrateFloat(t, T0, initial, PB_SPAWN_RATE));
}
