#pragma once
/// \file Flame attraction at one point index: the attracting flames' points
/// and weights, and the weighted pull toward them from a point. The sums run
/// over the flames in flame order, term by term as a plain loop over all of
/// them does, so their bits do not depend on how the flames are found: when
/// the attraction range is small beside the flames' spread, a grid of cells
/// wider than the range leaves out only flames whose terms are zero.

#include <cstddef>
#include <vector>

#include "host/math.h"

/// Every flame that attracts at one point index, in flame order: its pass-2
/// point and its weight alpha × surface factor (flames of weight 0 left out).
class AttractionSlice {
 public:
  /// Adds the next flame's point and weight.
  void add(const Point3& point, float weight);
  /// Once every flame is added (pull needs it): the grid for range²
  /// `rangeSq`, when it pays.
  void finish(float rangeSq);
  /// A = Σ wt (P - B) and W = Σ wt over the flames, in flame order, with
  /// wt = (1 - min(|P - B|² / rangeSq, 1)) × weight; a flame at B itself
  /// (|P - B|² not above 1e-12) is left out. `rangeSq` is the one given to
  /// finish.
  void pull(const Point3& B, float rangeSq, Point3& A, float& W) const;
  size_t size() const { return n_; }
  /// Whether finish made a grid (for tests).
  bool gridded() const { return gridded_; }

 private:
  /// The sums over the flames with the given indices (ascending), or over
  /// all of them when `indices` is null.
  void sum(const Point3& B, float rangeSq, const int* indices, size_t count, Point3& A, float& W) const;

  std::vector<float> x_, y_, z_, w_;  ///< padded past the flames by finish
  size_t n_ = 0;        ///< flames
  bool finite_ = true;  ///< every point and weight is finite
  // The grid: cell (i, j, k) covers origin + cell × [i, i + 1) × … and lists
  // its flames in flame order (cellPoints_ from cellStart_[c] to cellStart_[c + 1]).
  bool gridded_ = false;
  double origin_[3] = {0, 0, 0};
  double cell_ = 0;
  int dims_[3] = {0, 0, 0};
  std::vector<int> cellStart_, cellPoints_;
};
