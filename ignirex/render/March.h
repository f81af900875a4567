#pragma once
/// \file The march through the flames along one ray: fixed steps with smooth
/// sub-steps, the colour fractal, two colour fields, emission and absorption.
/// `marchFire` runs a whole ray; `FireMarch` is the same march one sample at
/// a time, for renderers that composite the steps themselves.

#include <vector>

#include "host/math.h"

struct FireFrameParams;
class SegmentHits;
class cNoise;

/// What a march hands back.
struct MarchResult {
  Color color{0.0f, 0.0f, 0.0f};   ///< light the fire adds
  Color trans{1.0f, 1.0f, 1.0f};   ///< part of the light behind that passes
  bool depthFound = false;
  Point3 depthPoint;  ///< world space: where the fire first became visible
  float heat = 0;
  float colorPos = 0;
};

/// The arguments of a march's fractal evaluations and palette lookups, in
/// order: benchmarks replay them to time each part alone.
struct MarchTrace {
  struct Fractal {
    Point3 p;
    float t;
  };
  /// Where the colour fractal was evaluated (its other arguments are the
  /// frame's parameters).
  std::vector<Fractal> fractals;
  /// (x, y) of each sub-step's pair of colour-field lookups.
  std::vector<Point2> lookups;
};

/// The state of one ray's march between its samples: the sampling grid, the
/// hits active at the current sample and the values the sub-steps
/// interpolate from. About 40 KB; it holds no pointer into the caller's data
/// beyond the hit list it was begun with.
class FireMarch {
 public:
  /// The most active hits, and flames found at one sample.
  static constexpr int MAX_LIST = 4999;
  /// The most samples a ray takes through the fire: a finer "Step size" is
  /// widened for the rays it would take past this (and 0 marches this fine).
  static constexpr int MAX_RAY_SAMPLES = 4096;

  /// Sets up the grid of `hits` (world space, origin + t·dir): false, with
  /// nothing to march, for an empty list or a ray without steps.
  bool begin(const FireFrameParams& p, SegmentHits& hits);
  /// Gathers the flames at the current sample, skipping empty stretches;
  /// false once the ray holds no more fire.
  bool nextSample();
  /// Shades the current sample: its sub-steps composite into `color` and
  /// `trans`. With `depth`, the first visible point is looked for. True
  /// when the march ends with this sample (the hit range is passed).
  bool shadeSample(cNoise& noise, Color& color, Color& trans, MarchResult* depth, MarchTrace* trace);
  /// Moves on to the next sample.
  void advance() { ++k_; }

  /// The current sample: its world point and its index on the grid.
  Point3 samplePoint() const;
  int sampleIndex() const { return k_; }
  /// The last sample of the grid.
  int lastIndex() const { return i1_; }
  /// Ends the march after the current sample.
  void finish() { k_ = i1_ + 1; }

 private:
  struct SampleValues {
    float H, U, C, F, D, radial;
  };
  /// The flames' averaged values at the current sample; false when no flame
  /// contributes there.
  bool sampleValues(cNoise& noise, MarchTrace* trace, SampleValues& out);

  const FireFrameParams* p_ = nullptr;
  SegmentHits* hits_ = nullptr;
  float stepParam_ = 0, end_ = 0;
  /// The step's world length: "Step size", or the widened step.
  float stepLength_ = 0;
  Point3 step_;
  int i1_ = 0, k_ = 0;
  int next_ = 0;  // next unread hit
  int activeCount_ = 0, instanceCount_ = 0;
  // The sub-step state carried from sample to sample.
  struct Previous {
    bool valid = false;
    float H = 0, U = 0, C = 0, F = 0, D = 0;
  } prev_;
  bool depthFound_ = false;
  int active_[MAX_LIST];
  int instances_[MAX_LIST];
};

/// Marches the ray of `hits` (world space, origin + t·dir) through its
/// segments. `detectDepth` looks for the first visible point. A trace, when
/// given, receives the fractal and palette arguments.
void marchFire(const FireFrameParams& p, SegmentHits& hits, cNoise& noise, bool detectDepth,
               MarchResult& out, MarchTrace* trace = nullptr);

/// The colour fractal's time coordinate for relative position x.
float colorTimeAt(const FireFrameParams& p, float x);
