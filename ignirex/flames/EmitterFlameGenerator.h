#pragma once
/// \file The generator of flames born on a mesh, shape or NURBS surface
/// through an emitter. Point i of a flame of n points stands for a moment in
/// the past (the further along, the older): each segment follows the fire's
/// direction and length of that moment, trails the emitter's own movement, is
/// pushed by the force warps of the flame shape node and bent along, or kept
/// out of, nearby emitting and deflecting surfaces. The dynamics pass then
/// adds the fractal distortion, the attraction between flames and the flame
/// shape node's space warps.

#include <memory>
#include <mutex>
#include <vector>

#include "flames/Attraction.h"
#include "flames/FlameGenerator.h"
#include "flames/FlameShadeContext.h"
#include "flames/pipeline/Pipeline.h"
#include "host/math.h"

class FlameEmitter;


class EmitterFlameGenerator : public FlameGenerator {
 public:
  EmitterFlameGenerator(INode* node, Fire* fire) : FlameGenerator(node, fire) {}
  ~EmitterFlameGenerator() override;

  int kind() override { return GEN_EMITTER; }
  void prepare(TimeValue t, float tScaled, BuildMode mode, ProgressWindow* progress) override;
  void release(bool deleteEmitter) override;
  /// The rates' counts; none without a surface or curve to emit from.
  void getCounts(TimeValue t, int& killed, int& spawned, float share) override;
  void getCountSeries(const TimeValue* times, int64_t count, float share, int32_t* killed,
                      int32_t* spawned) override;
  void getStepCount(TimeValue, int& count) override { count = flamePointCount; }
  void randomWidths(FlameRecord& rec, float& startWidth, float& endWidth) override {
    standardWidths(rec, startWidth, endWidth);
  }
  int pointsPerFlame(FlameRecord&) override { return flamePointCount; }
  /// Births the flame on the emitter; at the node's pivot when the emitter
  /// picks no place (a draw of exactly 1).
  void initFlame(FlameRecord& rec, float emitParams[3], Point3& startPos, Point3& emitPoint,
                 Point3& emitUVW, Point3& normal, Point3& noisePos, const Matrix3*& frame) override;
  /// Has the fire's texture map updated for t, and takes the space it is
  /// read in: the emitter's own, or the world's when space warps deform it.
  void beginStep(int i, TimeValue t, TimeValue t2) override;
  Point3 tracePosition(FlameRecord& rec, Point3 p, TimeValue t) override;
  /// The fire's texture map (mono) at the flame's birth point at t; 1
  /// without a map.
  float stepValue(FlameRecord& rec, TimeValue t) override;
  /// The flame's length scale, one float.
  void* newPointContext(FlameRecord& rec) override;
  Point3 nextPoint(FlameRecord& rec, int i, Point3 current, void* context, float& distance,
                   Point3& surfaceNormal, Point3& surfacePoint) override;
  void freePointContext(void* context) override { delete static_cast<float*>(context); }
  void advancePoint(FlameRecord& rec, int j) override;
  bool isStatic() override { return false; }
  int serialOf(FlameRecord& rec) override;
  /// The emitter's area or length; -1 without an emitter.
  float weight() override;

  /// The emitter of the current build, or null.
  FlameEmitter* currentEmitter() const { return emitter; }
  int pointCount() const { return flamePointCount; }
  const Point3& randomOffset() const { return noiseOffset; }

 private:
  /// The time of point k of every flame: the build time less its share of "Follow movement".
  TimeValue pointTime(int k) const;
  /// Object transform before space warps at t, cached for the last time asked.
  const Matrix3& objectTMAt(TimeValue t);
  void freeBuildArrays();
  /// The attraction sources at point index j, gathered on first use in the
  /// dynamics pass (which changes none of what they are made of).
  const AttractionSlice& attractionSlice(int j);

  FlameEmitter* emitter = nullptr;
  int32_t flamePointCount = 2;
  /// Serialises the flame shape node's space warps across the dynamics threads.
  std::mutex lock;
  TimeValue prepareTime = 0;
  float prepareTimeSec = 0;
  Matrix3 objectTMBeforeWarps, objectTMBeforeWarpsInverse;
  /// Carries a traced base point into the space in which the texture map is read.
  Matrix3 stepTM;
  /// What the fire's texture map is read through at a flame's birth point.
  FlameShadeContext mapContext;
  ModifierList emitterWarps;
  ModifierList shapeWarps;
  ForceFieldList shapeForces;
  std::vector<Point3> growthSteps;
  std::vector<Matrix3> pastTMs;
  std::vector<Matrix3> motionTMs;
  BuildMode buildMode = BUILD_VIEWPORT;
  TimeValue lastTraceTime = TIME_NegInfinity;
  Point3 noiseOffset;

  TimeValue cachedTMTime_ = TIME_NegInfinity;
  Matrix3 cachedTM_;
  std::vector<AttractionSlice> attraction_;
  std::unique_ptr<std::once_flag[]> attractionOnce_;
};
