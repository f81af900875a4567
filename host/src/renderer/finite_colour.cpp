/*
 * Replaces NaN and infinite colour values and reports that they occurred: MakeFinite and
 * MakePixelsFinite swap the values, while NonFiniteLog counts cases and keeps the first cause for
 * its report.
 */
#include "finite_colour.h"

#include <cmath>

#include "host/bitmap.h"

namespace {
float Finite(float v, float nan) {
  if (std::isnan(v)) return nan;
  // An infinity keeps its sign, so -inf becomes -NONFINITE_HELD.
  return std::isinf(v) ? std::copysign(NONFINITE_HELD, v) : v;
}
}  // namespace

Color MakeFinite(const Color& c, float nan) { return {Finite(c.r, nan), Finite(c.g, nan), Finite(c.b, nan)}; }

void NonFiniteLog::Note(const std::function<std::string()>& cause, int64_t n) {
  // fetch_add returns the old count, so just the first caller with a positive n gets past here and
  // runs cause().
  if (n <= 0 || count_.fetch_add(n) != 0) return;
  std::string first = cause();
  std::lock_guard lock(mutex_);
  cause_ = std::move(first);
}

std::string NonFiniteLog::Report() const {
  const int64_t n = count_.load();
  if (n == 0) return {};
  std::lock_guard lock(mutex_);
  return std::to_string(n) + (n == 1 ? " colour was" : " colours were") + " not a finite number (the first from " +
         cause_ + "): NaN results are left out and infinite ones held to 1e30";
}

int64_t MakePixelsFinite(Bitmap& bm) {
  int64_t changed = 0;
  for (int y = 0; y < bm.Height(); ++y)
    for (int x = 0; x < bm.Width(); ++x) {
      RGBA& p = bm.Pixel(x, y);
      if (IsFinite(Color(p.r, p.g, p.b)) && std::isfinite(p.a)) continue;
      const Color c = MakeFinite(Color(p.r, p.g, p.b));
      p = {c.r, c.g, c.b, Finite(p.a, 0.0f)};
      ++changed;
    }
  return changed;
}
