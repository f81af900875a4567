#include "flames/Attraction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Cells are this much wider than the range: a flame two cells away from B is
// beyond the range by a margin that no rounding of |P - B|² closes, so its
// weight is exactly zero there.
constexpr double CELL_MARGIN = 1.01;

// Terms are made a block at a time (independent of each other, so the loop
// can run several at once), then added in order.
constexpr int BLOCK = 64;

bool finite(float v) { return std::isfinite(v); }

}  // namespace

void AttractionSlice::add(const Point3& point, float weight) {
  x_.push_back(point.x);
  y_.push_back(point.y);
  z_.push_back(point.z);
  w_.push_back(weight);
  finite_ = finite_ && finite(point.x) && finite(point.y) && finite(point.z) && finite(weight);
}

void AttractionSlice::finish(float rangeSq) {
  gridded_ = false;
  const size_t n = n_ = w_.size();
  // Padding to whole blocks, and at least one pad.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const size_t padded = (n / BLOCK + 1) * BLOCK;
  x_.resize(padded, nan);
  y_.resize(padded, nan);
  z_.resize(padded, nan);
  w_.resize(padded, 0.0f);
  // Non-finite values make NaN terms even at zero weight: they are summed as
  // they come, every flame with them.
  if (n < 64 || !finite_ || !(rangeSq > 0) || !std::isfinite(rangeSq)) return;
  const float* c[3] = {x_.data(), y_.data(), z_.data()};
  double lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    const auto [mn, mx] = std::minmax_element(c[a], c[a] + n);
    lo[a] = *mn;
    hi[a] = *mx;
  }
  // At least the range wide, and not more cells than flames.
  double volume = 1;
  for (int a = 0; a < 3; ++a) volume *= hi[a] - lo[a];
  double cell = std::max(std::sqrt(double(rangeSq)) * CELL_MARGIN, std::cbrt(volume / double(n)));
  double cells = 0;
  for (int grow = 0; grow < 64; ++grow) {
    cells = 1;
    for (int a = 0; a < 3; ++a) cells *= std::floor((hi[a] - lo[a]) / cell) + 1;
    if (cells <= double(n)) break;
    cell *= 1.26;  // about 2^(1/3): half the cells
  }
  // Three cells or fewer along every axis: every flame is a candidate anyway.
  if (cells > double(n) || cells <= 27) return;
  cell_ = cell;
  for (int a = 0; a < 3; ++a) {
    origin_[a] = lo[a];
    dims_[a] = int(std::floor((hi[a] - lo[a]) / cell)) + 1;
  }
  auto cellOf = [&](size_t k) {
    int index = 0;
    for (int a = 2; a >= 0; --a) {
      const int i = std::clamp(int(std::floor((double(c[a][k]) - origin_[a]) / cell_)), 0, dims_[a] - 1);
      index = index * dims_[a] + i;
    }
    return index;
  };
  cellStart_.assign(size_t(cells) + 1, 0);
  for (size_t k = 0; k < n; ++k) ++cellStart_[size_t(cellOf(k)) + 1];
  for (size_t i = 1; i < cellStart_.size(); ++i) cellStart_[i] += cellStart_[i - 1];
  cellPoints_.resize(n);
  std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (size_t k = 0; k < n; ++k) cellPoints_[size_t(fill[size_t(cellOf(k))]++)] = int(k);
  gridded_ = true;
}

namespace {

// The terms of a block of flames, independent of each other (four at a time
// where the processor has vector registers: each lane computes as the plain
// expression does, correctly rounded), then added in order: the four sums
// (A.x, A.y, A.z, W) side by side in one register, one flame after another. A
// flame left out adds +0, which leaves the sums as they are (they start at +0
// and are never -0).
void addTerms(const float* x, const float* y, const float* z, const float* w, const Point3& B, float rangeSq,
              Point3& A, float& W) {
#ifdef __SSE2__
  const __m128 bx = _mm_set1_ps(B.x), by = _mm_set1_ps(B.y), bz = _mm_set1_ps(B.z);
  const __m128 range = _mm_set1_ps(rangeSq), one = _mm_set1_ps(1.0f), tiny = _mm_set1_ps(1e-12f);
  __m128 sums = _mm_setr_ps(A.x, A.y, A.z, W);
  for (int i = 0; i < BLOCK; i += 4) {
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(x + i), bx);
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(y + i), by);
    const __m128 dz = _mm_sub_ps(_mm_loadu_ps(z + i), bz);
    const __m128 lengthSq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 q = _mm_div_ps(lengthSq, range);
    const __m128 above = _mm_cmplt_ps(one, q);  // std::min(q, 1.0f), NaN kept
    const __m128 r = _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, q));
    const __m128 wt = _mm_mul_ps(_mm_sub_ps(one, r), _mm_loadu_ps(w + i));
    const __m128 counts = _mm_cmpgt_ps(lengthSq, tiny);
    __m128 tx = _mm_and_ps(counts, _mm_mul_ps(dx, wt)), ty = _mm_and_ps(counts, _mm_mul_ps(dy, wt));
    __m128 tz = _mm_and_ps(counts, _mm_mul_ps(dz, wt)), tw = _mm_and_ps(counts, wt);
    _MM_TRANSPOSE4_PS(tx, ty, tz, tw);  // now one flame's four terms per register
    sums = _mm_add_ps(sums, tx);
    sums = _mm_add_ps(sums, ty);
    sums = _mm_add_ps(sums, tz);
    sums = _mm_add_ps(sums, tw);
  }
  alignas(16) float out[4];
  _mm_store_ps(out, sums);
  A = Point3(out[0], out[1], out[2]);
  W = out[3];
#else
  for (int i = 0; i < BLOCK; ++i) {
    const float dx = x[i] - B.x, dy = y[i] - B.y, dz = z[i] - B.z;
    const float lengthSq = dx * dx + dy * dy + dz * dz;
    if (!(lengthSq > 1e-12f)) continue;
    const float r = std::min(lengthSq / rangeSq, 1.0f);
    const float wt = (1 - r) * w[i];
    A = A + Point3(dx, dy, dz) * wt;
    W = W + wt;
  }
#endif
}

}  // namespace

void AttractionSlice::sum(const Point3& B, float rangeSq, const int* indices, size_t count, Point3& A,
                          float& W) const {
  // Whole blocks: the arrays are padded with flames at NaN, which are left out.
  if (!indices) {
    for (size_t start = 0; start < count; start += BLOCK) addTerms(&x_[start], &y_[start], &z_[start], &w_[start], B, rangeSq, A, W);
    return;
  }
  float x[BLOCK], y[BLOCK], z[BLOCK], w[BLOCK];
  for (size_t start = 0; start < count; start += BLOCK) {
    const int m = int(std::min<size_t>(BLOCK, count - start));
    for (int i = 0; i < BLOCK; ++i) {
      const size_t k = i < m ? size_t(indices[start + size_t(i)]) : n_;  // n_: the first pad
      x[i] = x_[k], y[i] = y_[k], z[i] = z_[k], w[i] = w_[k];
    }
    addTerms(x, y, z, w, B, rangeSq, A, W);
  }
}

void AttractionSlice::pull(const Point3& B, float rangeSq, Point3& A, float& W) const {
  A = Point3();
  W = 0;
  if (!gridded_ || !finite(B.x) || !finite(B.y) || !finite(B.z)) {
    sum(B, rangeSq, nullptr, n_, A, W);
    return;
  }
  // The cells next to B's (B may lie outside the grid); every flame elsewhere
  // is farther than the range, its term zero.
  int from[3], to[3];
  for (int a = 0; a < 3; ++a) {
    const double at = std::floor((double(B[a]) - origin_[a]) / cell_);
    from[a] = int(std::clamp(at - 1, -1.0, double(dims_[a])));
    to[a] = int(std::clamp(at + 1, -1.0, double(dims_[a])));
    from[a] = std::max(from[a], 0);
    to[a] = std::min(to[a], dims_[a] - 1);
    if (from[a] > to[a]) return;
  }
  thread_local std::vector<int> candidates;
  candidates.clear();
  for (int k = from[2]; k <= to[2]; ++k)
    for (int j = from[1]; j <= to[1]; ++j)
      for (int i = from[0]; i <= to[0]; ++i) {
        const size_t c = (size_t(k) * size_t(dims_[1]) + size_t(j)) * size_t(dims_[0]) + size_t(i);
        candidates.insert(candidates.end(), cellPoints_.begin() + cellStart_[c], cellPoints_.begin() + cellStart_[c + 1]);
      }
  std::sort(candidates.begin(), candidates.end());
  sum(B, rangeSq, candidates.data(), candidates.size(), A, W);
}
