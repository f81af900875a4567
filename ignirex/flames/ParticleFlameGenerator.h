#pragma once
/// \file The generator of a particle system's flames. Every particle leaves
/// a trail: each frame its position becomes the base of its flame while the
/// older points move one place up, rising along the fire's flame direction,
/// shaken by the fire's distortion and pushed by the force warps of the
/// fire's flame shape node. The trails are simulated frame by frame and
/// kept between builds, so frames rendered in order cost one step each; a
/// trail whose particle died keeps rising until it is older than the fire's
/// visible history. Going back in time, another "Number of segments", a
/// change of the fire, a jump past the window or a skipped build start the
/// simulation again, a window's length before the build time.
///
/// A simulation started at any frame reaches the same trails for every
/// frame it simulates, so a frame built alone equals the same frame built
/// after the frames before it.

#include <cstdint>
#include <string>
#include <vector>

#include "flames/FlameGenerator.h"
#include "flames/ParticleTrail.h"
#include "flames/pipeline/Pipeline.h"
#include "fire/FireFrameParams.h"
#include "host/math.h"

class IParticleObject;
class Object;
class ParticleSource;
class RunningIntegral;

class ParticleFlameGenerator : public FlameGenerator {
 public:
  ParticleFlameGenerator(INode* node, Fire* fire) : FlameGenerator(node, fire) {}
  ~ParticleFlameGenerator() override;

  int kind() override { return GEN_PARTICLE; }
  /// Advances the trails to the first frame at or after t.
  void prepare(TimeValue t, float tScaled, BuildMode mode, ProgressWindow* progress) override;
  /// Only the count tables: the trails persist.
  void release(bool deleteEmitter) override { FlameGenerator::release(deleteEmitter); }
  /// Nothing dies; every trail, living or retired, is a flame.
  void getCounts(TimeValue t, int& killed, int& spawned, float share) override;
  void getStepCount(TimeValue, int& count) override { count = pointCount_; }
  /// The fire's widths times the particle's size.
  void randomWidths(FlameRecord& rec, float& startWidth, float& endWidth) override;
  int pointsPerFlame(FlameRecord& rec) override;
  /// The trail's base at the build time, and its one live interval from the
  /// trail's birth to the particle's last sighting.
  void initFlame(FlameRecord& rec, float emitParams[3], Point3& startPos, Point3& emitPoint,
                 Point3& emitUVW, Point3& normal, Point3& noisePos, const Matrix3*& frame) override;
  /// A 4-byte block nothing reads.
  void* newPointContext(FlameRecord& rec) override;
  /// The trail's next point at the build time.
  Point3 nextPoint(FlameRecord& rec, int i, Point3 current, void* context, float& distance,
                   Point3& surfaceNormal, Point3& surfacePoint) override;
  void freePointContext(void* context) override { delete static_cast<int32_t*>(context); }
  bool isStatic() override { return true; }
  int serialOf(FlameRecord& rec) override;

  /// Living trails [0, liveCount()) by particle id, then retired ones.
  const std::vector<ParticleTrail>& trails() const { return trails_; }
  int liveCount() const { return liveCount_; }
  /// The time the trails are simulated to; TIME_NegInfinity forces a restart.
  int64_t simTime() const { return simTime_; }
  /// Frames simulated since the generator was made (restarts included).
  int64_t stepsSimulated() const { return stepsSimulated_; }
  /// Restarts since the generator was made.
  int64_t restarts() const { return restarts_; }

 private:
  void clearTrails();
  void restart(int64_t from);
  /// The fire's parameters at ts into stepParams_, once per frame.
  bool loadStepParams(TimeValue ts);
  /// One frame of trail motion at ts; false when the build stops.
  bool step(TimeValue ts);
  /// The particles that exist at ts; false when the build stops.
  bool collect(TimeValue ts);
  /// Room for one more trail under the memory budget.
  bool roomForTrail();
  uint64_t trailBytes(uint64_t trails) const;
  /// The trails for messages, with the value that sizes them.
  std::string trailsWhat(uint64_t trails) const;
  void makeTrail(ParticleTrail& trail, int32_t id, TimeValue s);
  const ParticleTrail* trailOf(const FlameRecord& rec) const;
  Point3 atBuildTime(const std::vector<Point3>& previous, const std::vector<Point3>& points, int d) const;
  bool stopped() const;

  TimeValue prepareTime_ = 0;
  float prepareTimeSec_ = 0;
  Matrix3 flameFrame_;
  /// n: "Number of segments" + 1, at least 2.
  int32_t pointCount_ = 2;
  std::vector<ParticleTrail> trails_;
  int64_t simTime_ = TIME_NegInfinity;
  int32_t simSegments_ = 0;
  ForceFieldList forces_;
  int liveCount_ = 0;
  Object* particles_ = nullptr;
  IParticleObject* particleQueries_ = nullptr;
  ParticleSource* source_ = nullptr;
  /// The fire's parameters at the frame being simulated.
  FireFrameParams stepParams_;
  TimeValue stepParamsTime_ = TIME_NegInfinity;
  /// The distortion phases of the prepare in progress.
  RunningIntegral* phase_ = nullptr;
  /// Weight of the previous frame at the build time: (simTime − t) / ticks per frame.
  float fraction_ = 0;
  int64_t stepsSimulated_ = 0;
  int64_t restarts_ = 0;
};
