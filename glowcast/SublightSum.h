#pragma once
/// \file The light of the sublights at one surface point when their colours
/// are cached and neither shadows nor filters depend on the point: the terms
/// of every sublight at once (four at a time), then their sum in the drawn
/// order. The sum makes the additions of a loop over the sublights one by
/// one, in its order, so it gives the same bits.

#include <cstdint>
#include <vector>

#include "LightParams.h"
#include "Sublights.h"

/// x % d by two multiplications, for every 32-bit x and d > 0.
class Remainder {
 public:
  explicit Remainder(uint32_t d) : d_(d), inverse_(~uint64_t(0) / d + 1) {}
  uint32_t of(uint32_t x) const {
    const uint64_t low = inverse_ * x;
    return uint32_t((static_cast<unsigned __int128>(low) * d_) >> 64);
  }

 private:
  uint64_t d_, inverse_;
};

/// The sublights as arrays, padded to a multiple of four with inactive
/// entries: the colour is the cached one, `active` has every bit set or none.
struct SublightTable {
  void build(const std::vector<LightPoint>& lights);
  int count = 0;
  std::vector<float> x, y, z, r, g, b, active;
};

/// What one sublight adds at a point: `add` to (A.r, A.g, A.b, cosine sum),
/// then `then` (the shadow colour's share). -0 adds nothing to any value.
struct alignas(16) SublightTerm {
  float v[4];
};

/// Everything the terms read besides the table.
struct SublightPoint {
  Point3 P, Nw;  ///< world space; Nw of unit length
  Color shadowTerm;
  int N = 0, m = 0;  ///< sublights, and how many are summed
};

/// The terms of every sublight of `table` at `at` into `add` and `then`
/// (room for table.x.size() each); false when no `then` term is other than
/// ±0, so that the sum may leave them out.
bool sublightTerms(const SublightTable& table, const LightParamCache& p, const SublightPoint& at,
                   SublightTerm* add, SublightTerm* then);
/// The same, one sublight after the other (where SSE2 is missing, and the
/// reference of the other).
bool sublightTermsOneByOne(const SublightTable& table, const LightParamCache& p, const SublightPoint& at,
                           SublightTerm* add, SublightTerm* then);

/// Adds the terms of order[m - 1], …, order[0] to a zero sum (`then` null:
/// left out): (A.r, A.g, A.b, cosine sum).
void sumSublightTerms(const SublightTerm* add, const SublightTerm* then, const int* order, int m, Color& A,
                      float& cosSum);
