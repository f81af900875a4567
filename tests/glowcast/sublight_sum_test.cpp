// The sum of cached sublight colours at a point: four sublights at a time
// and one by one give the bits of the plain loop over the sublights in the
// drawn order, whatever odd values the scene holds.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "SublightSum.h"

namespace {

// The light of the sublights order[m - 1], …, order[0] at `at`, one after
// the other: the loop the sum replaces.
void plainSum(const std::vector<LightPoint>& lights, const LightParamCache& p, const SublightPoint& at,
              const std::vector<int>& order, Color& A, float& cosSum) {
  A = Color();
  cosSum = 0;
  // Runs from m - 1 down to 0. Float addition depends on the order of its terms, so the sum under
  // test has to add in this same order to reach equal bits.
  for (int q = at.m - 1; q >= 0; --q) {
    const LightPoint& s = lights[size_t(order[size_t(q)])];
    if (!s.active) continue;
    const Point3 d = at.P - s.position;
    const float dist = d.Length();
    // Written as a negated "less than" so that a NaN distance or a NaN attenuation end also skips
    // the sublight; `dist >= p.attenEnd` would let it through.
    if (!(dist < p.attenEnd)) continue;
    // `d` points from the sublight to the shading point, so the minus makes c positive for a
    // sublight on the normal's side. At distance 0 this is 0 / 0, and the negated test that
    // follows drops the NaN.
    float c = -DotProd(d, at.Nw) / dist;
    if (!(c > 0)) continue;
    // Blends between no shading and the full cosine: with c = 0.5, strength 100 keeps 0.5,
    // strength 50 gives 1 - 0.5 * 0.5 = 0.75 and strength 0 gives 1.
    c = 1 - (1 - c) * p.shadeStrength / 100;
    if (!(c >= 1e-6f)) continue;
    // Comes after the tests above, so even with shading off a sublight behind the surface adds
    // nothing.
    if (!p.shade) c = 1;
    cosSum += c;
    // Fades linearly: from 30 to 70, a distance of 50 leaves half. cosSum has already taken c, so
    // it does not see the fade.
    if (dist > p.attenStart) c *= 1 - (dist - p.attenStart) / (p.attenEnd - p.attenStart);
    const float c0 = 1 * c;
    // A term without light adds the whole shadow term and leaves the colour out, since an infinite
    // colour times 0 would turn the sum into NaN.
    if (!(c0 != 0)) {
      A = A + at.shadowTerm;
      continue;
    }
    Color L = s.color;
    L = p.correction == CORRECT_SUB ? L - p.colorOffset : L + p.colorOffset;
    L = L * c0;
    // N / m makes up for visiting m of the N sublights. With c0 = 0.5, N = 100 and m = 50, w is 1
    // and the shadow term's share is 0.
    const float w = c0 * float(at.N) / float(at.m);
    A = A + L * w + at.shadowTerm * (1 - w);
  }
}

// Compares bits because == calls 0 and -0 equal and a NaN unequal to itself; here the first must
// count as a difference and the second must not.
bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

::testing::AssertionResult sameBits(const Color& a, float aCos, const Color& b, float bCos) {
  if (sameBits(a.r, b.r) && sameBits(a.g, b.g) && sameBits(a.b, b.b) && sameBits(aCos, bCos))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << "; " << aCos << ") against ("
                                       << b.r << ", " << b.g << ", " << b.b << "; " << bCos << ")";
}

// Sublights around the origin, some inactive, one at the shading point,
// some behind it, some beyond the attenuation's end.
std::vector<LightPoint> someSublights(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-60.0f, 60.0f), col(-0.2f, 1.5f);
  std::vector<LightPoint> lights(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    LightPoint& s = lights[size_t(k)];
    s.position = Point3(u(rng), u(rng), u(rng) + 20);
    s.color = Color(col(rng), col(rng), col(rng));
    // Leaves out sublights 3, 10, 17 and so on, so inactive ones fall at changing places within
    // the groups of four.
    s.active = k % 7 != 3;
  }
  if (n > 5) lights[5].position = Point3(1, 2, 3);  // the shading point: 0 / 0
  if (n > 9) lights[9].position = Point3(1, 2, 3) + Point3(0, 0, 1e-30f);
  return lights;
}

struct Case {
  const char* what;
  LightParamCache p;
  Color shadowTerm;
  float mShare;  ///< m as a share of N
};

std::vector<Case> cases() {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<Case> out;
  auto add = [&](const char* what, auto change, Color shadowTerm = Color(), float share = 0.95f) {
    LightParamCache p;
    p.attenEnd = 70;
    // Runs after attenEnd is set, so a case can replace the 70 as well.
    change(p);
    out.push_back({what, p, shadowTerm, share});
  };
  add("defaults", [](LightParamCache&) {});
  add("every sublight", [](LightParamCache&) {}, Color(), 1.0f);
  // Even 721 * 0.0001 truncates to 0, and the test then raises m to 1.
  add("one sublight", [](LightParamCache&) {}, Color(), 0.0001f);
  add("shade off", [](LightParamCache& p) { p.shade = false; });
  add("half shade strength", [](LightParamCache& p) { p.shadeStrength = 50; });
  // Drives c far above 1: a cosine of 0.5 becomes about 0.5 * 3e38 / 100 = 1.5e36.
  add("shade strength past the range", [](LightParamCache& p) { p.shadeStrength = -3e38f; });
  add("grazing sublights left out", [](LightParamCache& p) { p.shadeStrength = 1e7f; });
  add("attenuation from 30", [](LightParamCache& p) { p.attenStart = 30; });
  add("attenuation start past its end", [](LightParamCache& p) { p.attenStart = 90; });
  // Start equals end, which would divide by 0 in the fade, but a sublight closer than 70 is never
  // past the start, so that step is not reached.
  add("no attenuation span", [](LightParamCache& p) { p.attenStart = 70; });
  add("subtracted offset", [](LightParamCache& p) {
    p.correction = CORRECT_SUB;
    p.colorOffset = Color(0.1f, -0.2f, 0.0f);
  });
  add("added offset", [](LightParamCache& p) { p.colorOffset = Color(0.3f, 0.0f, -0.0f); });
  add("mixed offset", [](LightParamCache& p) {
    p.correction = CORRECT_MIX;
    p.colorOffset = Color(-0.0f, 2.0f, 0.5f);
  });
  add("shadow colour", [](LightParamCache&) {}, Color(0.2f, 0.0f, -0.1f));
  add("shadow colour of -0", [](LightParamCache&) {}, Color(-0.0f, -0.0f, -0.0f));
  add("NaN shadow colour", [](LightParamCache&) {}, Color(nan, 0.0f, 0.0f));
  add("infinite offset", [=](LightParamCache& p) { p.colorOffset = Color(inf, -inf, 0.0f); });
  // No distance is less than NaN, so each sublight is skipped and both sums stay 0.
  add("NaN attenuation end", [=](LightParamCache& p) { p.attenEnd = nan; });
  add("infinite attenuation", [=](LightParamCache& p) {
    p.attenEnd = inf;
    p.attenStart = 5;
  });
  return out;
}

TEST(SublightSum, FourAtATimeAndOneByOneGiveThePlainLoopsBits) {
  // Covers fewer than four sublights, exact multiples (4, 64) and a remainder of one (13 = 3 * 4 +
  // 1, 721 = 180 * 4 + 1).
  for (int n : {1, 3, 4, 13, 64, 721}) {
    const std::vector<LightPoint> lights = someSublights(n, unsigned(n));
    SublightTable table;
    table.build(lights);
    ASSERT_EQ(table.count, n);
    // The table is padded to whole groups of four, so 13 sublights need at least 16 entries. The
    // term buffers are sized by the table and not by n for that reason.
    ASSERT_EQ(table.x.size() % 4, 0u);
    std::vector<SublightTerm> add(table.x.size()), then(table.x.size()), add1(table.x.size()),
        then1(table.x.size());
    std::mt19937 rng(7);
    std::vector<int> order(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) order[size_t(k)] = k;
    std::shuffle(order.begin(), order.end(), rng);
    for (const Case& c : cases()) {
      // Truncates: a share of 0.95 gives 12 of 13 and 684 of 721.
      const int m = std::max(1, int(c.mShare * float(n)));
      for (const Point3& P : {Point3(1, 2, 3), Point3(0, 0, -5), Point3(40, -30, 10)}) {
        for (const Point3& Nw : {Point3(0, 0, 1), Point3(0.6f, 0, -0.8f)}) {
          SCOPED_TRACE(::testing::Message() << c.what << ", " << n << " sublights, m " << m << ", P (" << P.x
                                            << ", " << P.y << ", " << P.z << "), N (" << Nw.x << ", " << Nw.z << ")");
          const SublightPoint at{P, Nw, c.shadowTerm, n, m};
          const bool anyThen = sublightTerms(table, c.p, at, add.data(), then.data());
          EXPECT_EQ(sublightTermsOneByOne(table, c.p, at, add1.data(), then1.data()), anyThen);
          // Compares whole buffers, padding included, so both ways must also agree on entries that
          // belong to no sublight.
          EXPECT_EQ(std::memcmp(add.data(), add1.data(), add.size() * sizeof(SublightTerm)), 0);
          EXPECT_EQ(std::memcmp(then.data(), then1.data(), then.size() * sizeof(SublightTerm)), 0);
          Color want, A, withThen;
          float wantCos = 0, cosSum = 0, withThenCos = 0;
          plainSum(lights, c.p, at, order, want, wantCos);
          sumSublightTerms(add.data(), anyThen ? then.data() : nullptr, order.data(), m, A, cosSum);
          EXPECT_TRUE(sameBits(A, cosSum, want, wantCos));
          // Leaving out terms of ±0 changes nothing.
          sumSublightTerms(add.data(), then.data(), order.data(), m, withThen, withThenCos);
          EXPECT_TRUE(sameBits(withThen, withThenCos, want, wantCos));
        }
      }
    }
  }
}

TEST(SublightSum, RemainderByMultiplicationIsTheRemainder) {
  std::mt19937 rng(11);
  // Holds 1, powers of two, the values around 2^31 and the largest divisor, where a multiplier in
  // place of a division is most likely to be off by one.
  for (uint32_t d : {1u, 2u, 3u, 7u, 720u, 1000003u, 4194304u, 2147483647u, 2147483648u, 4294967295u}) {
    const Remainder r(d);
    // Unsigned arithmetic wraps: for the largest d, d + 1 is 0, which is still a valid input.
    for (uint32_t x : {0u, 1u, d - 1, d, d + 1, 2147483647u, 4294967295u, 4294967295u - d})
      EXPECT_EQ(r.of(x), x % d) << x << " % " << d;
    for (int k = 0; k < 10000; ++k) {
      const uint32_t x = uint32_t(rng());
      ASSERT_EQ(r.of(x), x % d) << x << " % " << d;
    }
  }
}

}  // namespace
