#pragma once
/// \file The seeded random-number generator of all flame code. A frame builds
/// the same flames every time because every draw comes from a state seeded
/// with a serial, a particle id or a generator seed; the draw order matters.

#include <cstdint>

class FlameRandom {
 public:
  explicit FlameRandom(uint64_t state = 0) : state_(state) {}
  /// Seeds from a 32-bit value, sign-extended to 64 bits.
  static FlameRandom fromSeed(int32_t seed) { return FlameRandom(uint64_t(int64_t(seed))); }

  /// The next value in [0, 1]; values near 1 are more frequent than near 0.
  float draw() { return draw(state_); }
  uint64_t state() const { return state_; }

  /// One draw that advances `state` in place (records keep their state as a plain word).
  static float draw(uint64_t& state);

 private:
  uint64_t state_;
};
