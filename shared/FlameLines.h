#pragma once
/// \file Which points of a flame a polyline of it keeps: a point is kept
/// when it or one of its neighbours is visible, so a line bridges the
/// invisible stretches of a flame and ends one point past its visible ends.

#include "shared/FireBuild.h"

/// Whether point i of flame `r` belongs on the flame's line.
inline bool flamePointPresent(const FlameRecord& r, int i) {
  const int n = r.pointCount;
  if (!r.alpha || i < 0 || i >= n) return false;
  return r.alpha[i] > 0 || (i > 0 && r.alpha[i - 1] > 0) || (i < n - 1 && r.alpha[i + 1] > 0);
}

/// Whether flame `r` gives a line: it is alive and keeps at least one point.
inline bool flameHasLine(const FlameRecord& r) {
  if (r.dead || !r.points) return false;
  for (int i = 0; i < r.pointCount; ++i)
    if (flamePointPresent(r, i)) return true;
  return false;
}
