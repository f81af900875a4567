#pragma once
/// \file The generator of a generator helper's flames. It grows nothing: every
/// flame of the helper becomes one fire flame with the helper's points placed
/// in the world by the helper's node. The flames trail behind the movement of
/// the helper's picked spline over the "Follow movement" window, and the
/// dynamics pass shakes them with the fire's distortion. No emitter, no
/// surfaces, no attraction, no space warps; flames do not come and go.

#include <vector>

#include "flames/FlameGenerator.h"
#include "host/math.h"

class IgnirexGen;

class ShapeFlameGenerator : public FlameGenerator {
 public:
  ShapeFlameGenerator(INode* node, Fire* fire);
  ~ShapeFlameGenerator() override;

  int kind() override { return GEN_SHAPE; }
  void prepare(TimeValue t, float tScaled, BuildMode mode, ProgressWindow* progress) override;
  void release(bool deleteEmitter) override;
  /// Nothing dies; the helper's flames are all born.
  void getCounts(TimeValue t, int& killed, int& spawned, float share) override;
  void getStepCount(TimeValue t, int& count) override { count = pointCount_; }
  void randomWidths(FlameRecord& rec, float& startWidth, float& endWidth) override {
    standardWidths(rec, startWidth, endWidth);
  }
  int pointsPerFlame(FlameRecord& rec) override;
  void initFlame(FlameRecord& rec, float emitParams[3], Point3& startPos, Point3& emitPoint,
                 Point3& emitUVW, Point3& normal, Point3& noisePos, const Matrix3*& frame) override;
  /// The flame's accumulated spline motion, one Point3.
  void* newPointContext(FlameRecord& rec) override;
  Point3 nextPoint(FlameRecord& rec, int i, Point3 current, void* context, float& distance,
                   Point3& surfaceNormal, Point3& surfacePoint) override;
  void freePointContext(void* context) override { delete static_cast<Point3*>(context); }
  void advancePoint(FlameRecord& rec, int j) override;
  int serialOf(FlameRecord& rec) override;

  /// The helper of the generator's node, null when the node holds none.
  IgnirexGen* helper() const { return genObject; }
  const Point3& randomOffset() const { return noiseOffset; }

 private:
  TimeValue pointTime(int k) const;
  /// The helper's flame of record `rec`, null when the helper has no such flame.
  const Point3* helperFlame(const FlameRecord& rec) const;

  IgnirexGen* genObject = nullptr;
  TimeValue prepareTime = 0;
  float prepareTimeSec = 0;
  Matrix3 flameFrame;
  std::vector<Matrix3> pastTMs;
  std::vector<Matrix3> motionTMs;
  Point3 noiseOffset;
  Matrix3 nodeTM_;
  int pointCount_ = 2;
  BuildMode buildMode_ = BUILD_VIEWPORT;
};
