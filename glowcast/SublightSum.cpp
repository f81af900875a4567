/*
 * Works out what each sublight gives to one shading point and adds up the chosen ones.
 * SublightTable keeps the sublights as one array per component, padded so that SSE2 can take four
 * at a time; it has to be built before any terms are computed. The term functions write two values
 * per sublight, add and then, and sumSublightTerms adds them in the order the caller gives.
 * Without SSE2, plain loops follow the same tests and formulas, so a change to one path belongs in
 * the other too.
 */
#include "SublightSum.h"

#include <bit>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// The neutral value of a sum: adding -0 leaves every number as it is, even -0, which +0 would turn
// into +0.
constexpr float NEG_ZERO = -0.0f;

/// The colour a sublight's cache gives after the colour correction.
Color corrected(const LightParamCache& p, const Color& c) {
  // CORRECT_MIX takes the same path as CORRECT_ADD.
  return p.correction == CORRECT_SUB ? c - p.colorOffset : c + p.colorOffset;
}
}  // namespace

void SublightTable::build(const std::vector<LightPoint>& lights) {
  count = int(lights.size());
  // Rounds up to whole groups of four: 5 sublights give 8 entries, 0 give none. The extra entries
  // stay inactive and so add nothing.
  const size_t padded = (lights.size() + 3) / 4 * 4;
  for (std::vector<float>* v : {&x, &y, &z, &r, &g, &b, &active}) v->assign(padded, 0.0f);
  // All bits set serves as the lane mask of the SSE2 path.
  const float set = std::bit_cast<float>(~0u);
  for (size_t k = 0; k < lights.size(); ++k) {
    const LightPoint& s = lights[k];
    x[k] = s.position.x, y[k] = s.position.y, z[k] = s.position.z;
    r[k] = s.color.r, g[k] = s.color.g, b[k] = s.color.b;
    active[k] = s.active ? set : 0.0f;
  }
}

// Returns whether any then term differs from zero; if none does, the sum can be made with a null
// then. Both outputs need room for the padded number of entries, not just for count.
bool sublightTermsOneByOne(const SublightTable& t, const LightParamCache& p, const SublightPoint& at,
                           SublightTerm* add, SublightTerm* then) {
  const Color st = at.shadowTerm;
  bool anyThen = false;
  for (size_t k = 0; k < t.x.size(); ++k) {
    SublightTerm& a = add[k];
    SublightTerm& h = then[k];
    for (int i = 0; i < 4; ++i) a.v[i] = h.v[i] = NEG_ZERO;
    if (t.active[k] == 0.0f) continue;  // all bits set is a NaN
    const Point3 d = at.P - Point3(t.x[k], t.y[k], t.z[k]);
    const float dist = d.Length();
    if (!(dist < p.attenEnd)) continue;
    // d runs from the sublight to the point, hence the minus. At distance 0 this is NaN, which the
    // next test rejects.
    float c = -DotProd(d, at.Nw) / dist;
    if (!(c > 0)) continue;
    // Strength 100 keeps the cosine, 0 makes it 1, and 50 lifts 0.2 to 0.6. Above 100 it can fall
    // below zero, and the sublight is dropped.
    c = 1 - (1 - c) * p.shadeStrength / 100;
    if (!(c >= 1e-6f)) continue;
    // Comes after the tests, so surfaces facing away stay unlit even without shading.
    if (!p.shade) c = 1;
    // Stored before the distance fade, so cosSum does not depend on attenuation.
    a.v[3] = c;
    // With start 0 and end 1000, distance 250 leaves 0.75. The divisor is positive here, because
    // the distance lies between start and end.
    if (dist > p.attenStart) c *= 1 - (dist - p.attenStart) / (p.attenEnd - p.attenStart);
    // In full shadow only the shadow colour.
    if (!(c != 0)) {
      a.v[0] = st.r, a.v[1] = st.g, a.v[2] = st.b;
      continue;
    }
    const Color L = corrected(p, Color(t.r[k], t.g[k], t.b[k])) * c;
    const float w = c * float(at.N) / float(at.m);
    const Color lit = L * w, shadow = st * (1 - w);
    a.v[0] = lit.r, a.v[1] = lit.g, a.v[2] = lit.b;
    h.v[0] = shadow.r, h.v[1] = shadow.g, h.v[2] = shadow.b;
    anyThen = anyThen || shadow.r != 0 || shadow.g != 0 || shadow.b != 0;
  }
  return anyThen;
}

#ifdef __SSE2__
// The aligned loads and stores need the table's arrays and both outputs on 16-byte boundaries.
// Lanes are never skipped: failed tests clear their bits in counts, and pick then puts in -0.
bool sublightTerms(const SublightTable& t, const LightParamCache& p, const SublightPoint& at, SublightTerm* add,
                   SublightTerm* then) {
  auto all = [](float v) { return _mm_set1_ps(v); };
  // Lanes where m is set take a, the others b.
  auto pick = [](__m128 m, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); };
  const __m128 Px = all(at.P.x), Py = all(at.P.y), Pz = all(at.P.z);
  const __m128 Nx = all(at.Nw.x), Ny = all(at.Nw.y), Nz = all(at.Nw.z);
  const __m128 zero = _mm_setzero_ps(), one = all(1.0f), negZero = all(NEG_ZERO);
  const __m128 attenEnd = all(p.attenEnd), attenStart = all(p.attenStart);
  const __m128 attenSpan = all(p.attenEnd - p.attenStart);
  const __m128 strength = all(p.shadeStrength), hundred = all(100.0f), least = all(1e-6f);
  const __m128 Nf = all(float(at.N)), mf = all(float(at.m));
  // One of the two steps, adding or subtracting, is always a zero that changes nothing, so the
  // loop needs no branch for the correction.
  const Color offset = p.correction == CORRECT_SUB ? Color(NEG_ZERO, NEG_ZERO, NEG_ZERO) : p.colorOffset;
  const Color less = p.correction == CORRECT_SUB ? p.colorOffset : Color(0.0f, 0.0f, 0.0f);
  const __m128 addR = all(offset.r), addG = all(offset.g), addB = all(offset.b);
  const __m128 subR = all(less.r), subG = all(less.g), subB = all(less.b);
  const __m128 stR = all(at.shadowTerm.r), stG = all(at.shadowTerm.g), stB = all(at.shadowTerm.b);
  __m128 anyThen = zero;
  for (size_t k = 0; k < t.x.size(); k += 4) {
    const __m128 dx = _mm_sub_ps(Px, _mm_load_ps(&t.x[k]));
    const __m128 dy = _mm_sub_ps(Py, _mm_load_ps(&t.y[k]));
    const __m128 dz = _mm_sub_ps(Pz, _mm_load_ps(&t.z[k]));
    const __m128 dist =
        _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
    const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, Nx), _mm_mul_ps(dy, Ny)), _mm_mul_ps(dz, Nz));
    __m128 c = _mm_div_ps(_mm_xor_ps(dot, negZero), dist);
    __m128 counts = _mm_and_ps(_mm_load_ps(&t.active[k]), _mm_cmplt_ps(dist, attenEnd));
    counts = _mm_and_ps(counts, _mm_cmpgt_ps(c, zero));
    c = _mm_sub_ps(one, _mm_div_ps(_mm_mul_ps(_mm_sub_ps(one, c), strength), hundred));
    counts = _mm_and_ps(counts, _mm_cmpge_ps(c, least));
    if (!p.shade) c = one;
    const __m128 cosine = c;
    // Computed for every lane, even where attenSpan is 0. Such results do no harm: with start at
    // or past end, a lane beyond start has already failed the attenEnd test.
    const __m128 faded = _mm_mul_ps(c, _mm_sub_ps(one, _mm_div_ps(_mm_sub_ps(dist, attenStart), attenSpan)));
    c = pick(_mm_cmpgt_ps(dist, attenStart), faded, c);
    const __m128 dark = _mm_cmpeq_ps(c, zero);
    // Adding -0 is exact: the offset's other sign adds nothing.
    const __m128 Lr = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_load_ps(&t.r[k]), addR), subR), c);
    const __m128 Lg = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_load_ps(&t.g[k]), addG), subG), c);
    const __m128 Lb = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_load_ps(&t.b[k]), addB), subB), c);
    const __m128 w = _mm_div_ps(_mm_mul_ps(c, Nf), mf);
    const __m128 rest = _mm_sub_ps(one, w);
    const __m128 lit = _mm_andnot_ps(dark, counts);
    // Three outcomes: a lit lane takes its colour, a counted lane faded to zero takes the shadow
    // term, and the rest take -0.
    __m128 ar = pick(lit, _mm_mul_ps(Lr, w), pick(counts, stR, negZero));
    __m128 ag = pick(lit, _mm_mul_ps(Lg, w), pick(counts, stG, negZero));
    __m128 ab = pick(lit, _mm_mul_ps(Lb, w), pick(counts, stB, negZero));
    __m128 ac = pick(counts, cosine, negZero);
    __m128 hr = pick(lit, _mm_mul_ps(stR, rest), negZero);
    __m128 hg = pick(lit, _mm_mul_ps(stG, rest), negZero);
    __m128 hb = pick(lit, _mm_mul_ps(stB, rest), negZero);
    __m128 hc = negZero;
    anyThen = _mm_or_ps(anyThen, _mm_or_ps(_mm_or_ps(_mm_cmpneq_ps(hr, zero), _mm_cmpneq_ps(hg, zero)),
                                           _mm_cmpneq_ps(hb, zero)));
    // Turns four registers of one channel each into one register of r, g, b and cosine per
    // sublight, the layout of SublightTerm.
    _MM_TRANSPOSE4_PS(ar, ag, ab, ac);
    _mm_store_ps(add[k].v, ar);
    _mm_store_ps(add[k + 1].v, ag);
    _mm_store_ps(add[k + 2].v, ab);
    _mm_store_ps(add[k + 3].v, ac);
    _MM_TRANSPOSE4_PS(hr, hg, hb, hc);
    _mm_store_ps(then[k].v, hr);
    _mm_store_ps(then[k + 1].v, hg);
    _mm_store_ps(then[k + 2].v, hb);
    _mm_store_ps(then[k + 3].v, hc);
  }
  return _mm_movemask_ps(anyThen) != 0;
}

void sumSublightTerms(const SublightTerm* add, const SublightTerm* then, const int* order, int m, Color& A,
                      float& cosSum) {
  __m128 sum = _mm_setzero_ps();
  if (then) {
    // Runs from order[m - 1] down to order[0], as sumOneByOne does. Float addition depends on its
    // order, so another order could change the last bits.
    for (int q = m - 1; q >= 0; --q) {
      sum = _mm_add_ps(sum, _mm_load_ps(add[order[q]].v));
      sum = _mm_add_ps(sum, _mm_load_ps(then[order[q]].v));
    }
  } else {
    for (int q = m - 1; q >= 0; --q) sum = _mm_add_ps(sum, _mm_load_ps(add[order[q]].v));
  }
  alignas(16) float out[4];
  _mm_store_ps(out, sum);
  A = Color(out[0], out[1], out[2]);
  cosSum = out[3];
}
#else
bool sublightTerms(const SublightTable& t, const LightParamCache& p, const SublightPoint& at, SublightTerm* add,
                   SublightTerm* then) {
  return sublightTermsOneByOne(t, p, at, add, then);
}

void sumSublightTerms(const SublightTerm* add, const SublightTerm* then, const int* order, int m, Color& A,
                      float& cosSum) {
  float sum[4] = {0, 0, 0, 0};
  // Adds each sublight's add and then its then before the next one, as the SSE2 loop does; with m
  // 0 the result is black and 0.
  for (int q = m - 1; q >= 0; --q) {
    for (int i = 0; i < 4; ++i) sum[i] += add[order[q]].v[i];
    if (then)
      for (int i = 0; i < 4; ++i) sum[i] += then[order[q]].v[i];
  }
  A = Color(sum[0], sum[1], sum[2]);
  cosSum = sum[3];
}
#endif
