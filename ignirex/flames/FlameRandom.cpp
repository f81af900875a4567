/*
 * Steps a 64-bit state, mixing in sine bits, and turns its top 30 bits into a draw.
 */
#include "flames/FlameRandom.h"

#include <cmath>
#include <cstring>

float FlameRandom::draw(uint64_t& s) {
  const uint64_t p = s * 0x12345671ull + 0xFCB234D1ull;
  const int32_t h = int32_t(uint32_t(p >> 32));
  const double d = std::sin(double(float(h)));
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const uint64_t m = (bits >> 8) & 0xFFFFFFFFull;
  s = p + m;
  // Rounding 30 bits to a float lets the result reach exactly 1.
  const float u = float(uint32_t(s >> 32) >> 2) / 1073741824.0f;
  return float(std::pow(double(u), 0.85));
}
