#pragma once
/// \file Flame sources. Every emitter node of a fire has one generator; the
/// fire's build passes call it through this interface in a fixed order.

#include <string>

#include "shared/FireBuild.h"
#include "fire/BuildMode.h"
#include "host/time.h"

class Fire;
class INode;
class ProgressWindow;

/// Generator kinds.
enum GeneratorKind : int { GEN_EMITTER = 0, GEN_SHAPE = 1, GEN_PARTICLE = 2 };

class FlameGenerator {
 public:
  FlameGenerator(INode* node, Fire* fire) : node(node), fire(fire) {}
  /// Frees everything the generator owns; subclasses call release(true) first.
  virtual ~FlameGenerator();

  virtual int kind() = 0;
  /// Gathers what the build needs at t; runs on the fire's first worker thread.
  virtual void prepare(TimeValue t, float tScaled, BuildMode mode, ProgressWindow* progress) = 0;
  /// Frees per-build data and the count arrays; the emitter too when asked.
  virtual void release(bool deleteEmitter);
  /// Cumulative killed and spawned counts at t.
  virtual void getCounts(TimeValue t, int& killed, int& spawned, float share) = 0;
  /// getCounts at each of `count` falling times, into killed[i] and spawned[i].
  virtual void getCountSeries(const TimeValue* times, int64_t count, float share, int32_t* killed,
                              int32_t* spawned);
  /// Number of per-point time steps for beginStep / stepValue.
  virtual void getStepCount(TimeValue t, int& count) = 0;
  /// The flame's two widths, drawn from its random state.
  virtual void randomWidths(FlameRecord& rec, float& startWidth, float& endWidth) = 0;
  virtual int pointsPerFlame(FlameRecord& rec) = 0;
  /// Places a new flame.
  virtual void initFlame(FlameRecord& rec, float emitParams[3], Point3& startPos,
                         Point3& emitPoint, Point3& emitUVW, Point3& normal, Point3& noisePos,
                         const Matrix3*& frame) = 0;
  virtual void beginStep(int i, TimeValue t, TimeValue t2) {}
  /// Where the flame's base point `p` is at time t.
  virtual Point3 tracePosition(FlameRecord& rec, Point3 p, TimeValue t) { return rec.startPos; }
  virtual float stepValue(FlameRecord& rec, TimeValue t) { return 1.0f; }
  virtual void* newPointContext(FlameRecord& rec) = 0;
  /// The point after point i (which is at `current`); also the nearest surface of point i.
  virtual Point3 nextPoint(FlameRecord& rec, int i, Point3 current, void* context,
                           float& distance, Point3& surfaceNormal, Point3& surfacePoint) = 0;
  virtual void freePointContext(void* context) = 0;
  /// Moves point j in the dynamics pass; called for different flames at once.
  virtual void advancePoint(FlameRecord& rec, int j) {}
  /// True when flames do not come and go over time.
  virtual bool isStatic() { return false; }
  virtual int serialOf(FlameRecord& rec) = 0;
  /// Share weight for "Per emitter" off; -1 when none.
  virtual float weight() { return -1.0f; }

  int32_t firstIndex = 0;
  int32_t endIndex = 0;
  int32_t serialBase = 0;
  int32_t stepCount = 0;
  int32_t* killedPerStep = nullptr;
  int32_t* spawnedPerStep = nullptr;
  INode* node;
  int32_t seed = 0;
  Fire* fire;
  /// Set by prepare when the memory budget refused what it needs (or an
  /// allocation failed): the build stops.
  bool refused = false;

 protected:
  /// Widths from the next two draws and the fire's width parameters.
  void standardWidths(FlameRecord& rec, float& startWidth, float& endWidth);
  /// Killed and spawned counts from the fire's rates, integrated from "...at time".
  void countsFromRates(TimeValue t, float share, int& killed, int& spawned);
  /// countsFromRates at each of `count` falling times.
  void countSeriesFromRates(const TimeValue* times, int64_t count, float share, int32_t* killed,
                            int32_t* spawned);
  void freeCounts();
  /// Asks the memory budget for `bytes` of arrays of `points` points, `what`
  /// naming the value and its place; sets `refused` when they do not fit.
  bool admitPointArrays(int64_t points, uint64_t bytes, const std::string& what);
  /// "'Number of segments' <segments> of <fire> (<kind> '<node>')".
  std::string segmentsPlace(int64_t segments, const char* kind);
};

/// Truncation toward zero, less one for negative values; values beyond the
/// int range stop at its ends, and NaN is 0.
int wholeCount(float v);

/// The generator for a node picked as an emitter; null for a null node.
FlameGenerator* createGenerator(INode* node, Fire* fire);
