#pragma once
/// \file The fire's published build: its flames and the time intervals in
/// which each exists. The light module reads it in place through the fire's
/// FIRE_BUILD_INTERFACE; the fire owns it from one build to the next.

#include <cstdint>

#include "host/class_id.h"
#include "host/math.h"

class FlameGenerator;
class FlameEmitter;
class INode;

/// The fire effect's Class_ID (super class ATMOSPHERIC_CLASS_ID): how other
/// modules recognise a fire among the scene's atmospheric effects.
constexpr Class_ID FIRE_EFFECT_CLASS_ID(0x790B204D, 0x5C6A618D);

/// Interface number under which a fire answers IFireBuild.
constexpr uint32_t FIRE_BUILD_INTERFACE = 0x2710FFFE;

/// One time interval of a flame's life, in seconds (ticks × 0.001). Lists are
/// built newest first.
struct LiveInterval {
  int step;  ///< the history step it was last extended at
  float tStart;
  float tEnd;
  LiveInterval* next;
};

/// One flame of a build.
struct FlameRecord {
  uint64_t rng;                ///< the flame's FlameRandom state
  int32_t index;               ///< index in the fire's flame array
  int32_t serial;              ///< identity across frames
  FlameGenerator* generator;
  LiveInterval* liveIntervals;
  float startWidth, endWidth;
  float startWidthSq, endWidthSq;
  float maxWidth, maxWidthSq;
  int32_t pointCount;          ///< n, the length of every per-point array
  float emitParams[3];         ///< birth place in the emitter's own parameters
  Point3 startPos;             ///< base point in world space
  Point3 emitPoint;            ///< base point in the emitter's object space
  Point3 emitUVW;              ///< mapping coordinates of the base point
  Point3 normal;               ///< unit direction in which the flame leaves its base
  Point3 noisePos;             ///< where the flame's fractals are looked up
  const Matrix3* frame;        ///< world-to-generator transform of the build
  Point3* points;              ///< [n] base first
  float* alpha;                ///< [n] per-point visibility
  float* mapValue;             ///< [n] per-point texture-map value
  float* surfaceFactor;        ///< [n] 1 - 1/(d²+1), d the distance to the nearest surface
  Point3* surfaceNormal;       ///< [n]
  Point3* surfacePoint;        ///< [n]
  Point3* tracedPos;           ///< [n] where the base was at each point's time; null unless traced
  FlameEmitter** surfaceObject;  ///< [n] emitter whose surface is nearest, or null
  uint8_t dead;                ///< 1 while the flame has nothing visible
};

/// One live interval of one flame: what segment building and the light read.
struct FlameInstance {
  FlameRecord* record;
  LiveInterval* interval;
};

/// What a fire publishes of its last build.
class IFireBuild {
 public:
  virtual ~IFireBuild() = default;
  virtual int instanceCount() const = 0;
  virtual const FlameInstance* instances() const = 0;
  /// Sum of the point counts over all instances.
  virtual int instancePointTotal() const = 0;
  /// The flames of the build, one record each.
  virtual int flameCount() const = 0;
  virtual const FlameRecord* flame(int i) const = 0;
  /// The emitter node whose generator made flame i.
  virtual INode* flameEmitterNode(int i) const = 0;
};
