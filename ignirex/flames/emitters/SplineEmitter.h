#pragma once
/// \file The emitter of shapes: the shape's polylines, flattened into
/// straight segments. Flames are born on the segments in proportion to their
/// length and leave them in a random direction across the segment.

#include <vector>

#include "flames/emitters/FlameEmitter.h"

class SplineEmitter : public FlameEmitter {
 public:
  /// One straight piece of a polyline, from p to q.
  struct Segment {
    Point3 p, q;
  };

  void build(const ObjectState& ws, INode* node, TimeValue t, int* busyCounter, int useOriginal,
             ProgressWindow* progress, int trace, TimeValue atTime) override;
  /// Nearest segment end or foot point; the distance is never negative and
  /// both `outward` and `normal` are p − point.
  void nearestPoint(Point3 p, float& signedDist, Point3& outward, Point3& point,
                    Point3& normal) override;
  /// Draws the segment, the place on it and a direction across it;
  /// emitParams = (s, unchanged, segment).
  void emit(Point3& startPos, Point3& normal, uint64_t& rng, Point3& emitUVW, Point3& emitPoint,
            float emitParams[3]) override;
  Point3 positionAt(const float emitParams[3]) override;
  /// A curve has no inside: rays never hit it.
  bool intersectRay(Point3, Point3, float&, Point3&) override { return false; }
  int kind() override { return EMITTER_SPLINE; }
  /// Always empty: the traced segments are made again at every update.
  Interval validity() override { return Interval(); }
  void update(TimeValue t) override;
  /// Total length of the reference segments.
  float size() override { return length_.total; }

  /// The segments at the build time, in world space.
  const std::vector<Segment>& currentSegments() const { return current_; }

 private:
  /// The node's shape at t as world-space segments; false without a shape.
  bool segmentsAt(TimeValue t, std::vector<Segment>& out, Box3* box);

  std::vector<Segment> current_;    ///< world space at the build time
  std::vector<Segment> reference_;  ///< object space at the reference time
  std::vector<Segment> traced_;     ///< world space at the last update
  bool hasTraced_ = false;
  SizeTable length_;
};
