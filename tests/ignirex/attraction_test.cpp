// The attraction pull against the plain loop over every flame in flame
// order: the same bits, whether the slice's grid finds the flames or not.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "flames/Attraction.h"

namespace {

/// The sums as a loop over every flame computes them.
void plainPull(const std::vector<Point3>& points, const std::vector<float>& weights, const Point3& B,
               float rangeSq, Point3& A, float& W) {
  A = Point3();
  W = 0;
  for (size_t k = 0; k < points.size(); ++k) {
    const Point3 delta = points[k] - B;
    const float lengthSq = delta % delta;
    if (!(lengthSq > 1e-12f)) continue;
    const float r = std::min(lengthSq / rangeSq, 1.0f);
    const float wt = (1 - r) * weights[k];
    A = A + delta * wt;
    W = W + wt;
  }
}

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

struct PullCase {
  const char* name;
  int flames;
  float spread;  ///< flames in [-spread, spread]³
  float range;
  bool gridded;  ///< the slice is expected to make a grid
  float special; ///< a value put into one flame's point (0: none)
};

void PrintTo(const PullCase& c, std::ostream* os) { *os << c.name; }

class AttractionPull : public ::testing::TestWithParam<PullCase> {};

TEST_P(AttractionPull, MatchesThePlainLoopBitForBit) {
  const PullCase& c = GetParam();
  std::mt19937 rng(5);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  std::vector<Point3> points;
  std::vector<float> weights;
  AttractionSlice slice;
  for (int k = 0; k < c.flames; ++k) {
    Point3 p(uni(-c.spread, c.spread), uni(-c.spread, c.spread), uni(-c.spread, c.spread));
    // Flames on one spot, and on exact cell-wide steps: ties and boundaries.
    if (k % 17 == 0) p = Point3(1, 2, 3);
    if (k % 23 == 0) p = Point3(std::round(p.x / c.range) * c.range, p.y, p.z);
    if (k == 7 && c.special != 0) p.x = c.special;
    points.push_back(p);
    weights.push_back(uni(0.01f, 1));
    slice.add(p, weights.back());
  }
  const float rangeSq = c.range * c.range;
  slice.finish(rangeSq);
  EXPECT_EQ(slice.gridded(), c.gridded);

  std::vector<Point3> queries = {Point3(1, 2, 3), points[3], Point3(c.spread * 5, 0, 0), Point3(-c.spread * 3, c.spread, 0)};
  for (int q = 0; q < 300; ++q) queries.push_back(points[size_t(q) % points.size()] + Point3(uni(-c.range, c.range), 0, uni(-1, 1)));
  for (int q = 0; q < 300; ++q) queries.push_back(Point3(uni(-c.spread, c.spread), uni(-c.spread, c.spread), uni(-c.spread, c.spread)));
  int pulled = 0;
  for (const Point3& B : queries) {
    Point3 A, wantA;
    float W = -1, wantW = -1;
    slice.pull(B, rangeSq, A, W);
    plainPull(points, weights, B, rangeSq, wantA, wantW);
    ASSERT_TRUE(sameBits(W, wantW) && sameBits(A.x, wantA.x) && sameBits(A.y, wantA.y) && sameBits(A.z, wantA.z))
        << "at " << B.x << "," << B.y << "," << B.z << ": " << W << " vs " << wantW;
    pulled += W > 0 ? 1 : 0;
  }
  EXPECT_GT(pulled, 100) << "the queries must meet flames in range";
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, AttractionPull,
    ::testing::Values(PullCase{"SmallRangeGrid", 3000, 100, 4, true, 0},
                      PullCase{"CellsOfTheRange", 2000, 30, 7.5f, true, 0},
                      PullCase{"RangeCoversAll", 2000, 50, 1000, false, 0},
                      PullCase{"FewFlames", 40, 100, 4, false, 0},
                      // A non-finite point makes NaN terms: every flame is summed.
                      PullCase{"InfinitePoint", 2000, 100, 4, false, std::numeric_limits<float>::infinity()},
                      // One flame far out: too many cells, no grid.
                      PullCase{"HugePoint", 2000, 100, 4, false, 3e38f}),
    [](const ::testing::TestParamInfo<PullCase>& info) { return std::string(info.param.name); });

}  // namespace
