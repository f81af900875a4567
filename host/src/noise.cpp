#include "host/noise.h"

#include <array>
#include <cmath>

namespace {

// Perlin's reference permutation of 0..255.
constexpr std::array<unsigned char, 256> kPermutation = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
    30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
    197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
    20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
    83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
    54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
    135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
    123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
    182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
    155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
    112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
    51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176,
    115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243,
    141, 128, 195, 78,  66,  215, 61,  156, 180};

constexpr bool IsPermutation(const std::array<unsigned char, 256>& table) {
  std::array<bool, 256> seen{};
  for (unsigned char v : table) {
    if (seen[v]) return false;
    seen[v] = true;
  }
  return true;
}
static_assert(IsPermutation(kPermutation), "the lattice hash needs a permutation");

// The lattice coordinate of a cell's lower corner, reduced to one period first
// so that the conversion to int is defined for every finite input.
int LatticeIndex(float cell) {
  // Exact in float: cell is an integer and 256 a power of two.
  return int(cell - 256.0f * std::floor(cell * (1.0f / 256.0f)));
}

// The 32 gradients: a zero on axis h / 8 and ±1 on the other three axes, the
// signs taken from the low three bits of h. A table keeps the dot product free
// of branches, which the random hash would make unpredictable.
struct GradientTable {
  float g[32][4];
  constexpr GradientTable() : g{} {
    for (int h = 0; h < 32; ++h) {
      int signBit = 0;
      for (int axis = 0; axis < 4; ++axis) {
        if (axis == h >> 3) continue;
        g[h][axis] = (h & (1 << signBit)) ? -1.0f : 1.0f;
        ++signBit;
      }
    }
  }
};
constexpr GradientTable kGradients;

// Dot product of the corner's gradient with the offset d from that corner.
float GradientDot(int h, const float d[4]) {
  const float* g = kGradients.g[h & 31];
  return g[0] * d[0] + g[1] * d[1] + g[2] * d[2] + g[3] * d[3];
}

// 6u^5 - 15u^4 + 10u^3: zero first and second derivatives at the lattice.
float Fade(float u) { return u * u * u * (u * (u * 6.0f - 15.0f) + 10.0f); }

float Lerp(float u, float a, float b) { return a + u * (b - a); }

// The blend reaches about ±1.17 in dense sampling; this brings it to about [-1, 1].
constexpr float kScale = 0.87f;

}  // namespace

float noise4(Point3 p, float t) {
  const float v[4] = {p.x, p.y, p.z, t};
  int cell[4];
  float frac[4], fade[4];
  for (int d = 0; d < 4; ++d) {
    if (!std::isfinite(v[d])) return 0.0f;
    float lower = std::floor(v[d]);
    cell[d] = LatticeIndex(lower);
    frac[d] = v[d] - lower;
    fade[d] = Fade(frac[d]);
  }

  // Corner c has bit d set when it is the upper end along axis d. The hash
  // chains the permutation through x, y, z and t; corners that agree on the
  // first axes share those steps, so the table grows one axis at a time.
  int hash[16] = {0};
  for (int d = 0, count = 1; d < 4; ++d, count *= 2) {
    for (int c = 2 * count - 1; c >= 0; --c) {
      const int upper = c >= count;
      hash[c] = kPermutation[(hash[c - upper * count] + cell[d] + upper) & 255];
    }
  }
  float corner[16];
  for (int c = 0; c < 16; ++c) {
    const float offset[4] = {frac[0] - float(c & 1), frac[1] - float((c >> 1) & 1),
                             frac[2] - float((c >> 2) & 1), frac[3] - float((c >> 3) & 1)};
    corner[c] = GradientDot(hash[c], offset);
  }

  // Blend along x, then y, z and t, halving the corner set each time.
  int count = 16;
  for (int d = 0; d < 4; ++d) {
    count /= 2;
    for (int c = 0; c < count; ++c) corner[c] = Lerp(fade[d], corner[2 * c], corner[2 * c + 1]);
  }
  return kScale * corner[0];
}
