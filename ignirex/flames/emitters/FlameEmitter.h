#pragma once
/// \file Emitters: the geometric side of an emitter flame generator. An
/// emitter holds the surface or curve of a node evaluated for one build and
/// answers where flames are born, where a birth point is at another time,
/// which surface point is nearest to a point and where a ray meets the
/// surface. A fire's deflectors are emitters too (only their nearest-point
/// and ray queries are used).

#include <bit>
#include <cstdint>
#include <vector>

#include "host/math.h"
#include "host/object.h"
#include "host/time.h"

class INode;
class Mesh;
class ProgressWindow;

/// Emitter kinds.
enum EmitterKind : int { EMITTER_MESH = 0, EMITTER_SPLINE = 1, EMITTER_NURBS = 2 };

class FlameEmitter {
 public:
  virtual ~FlameEmitter() = default;

  /// Evaluates the geometry; called once by createEmitter. `ws` is the node's
  /// world state at t that chose the kind.
  virtual void build(const ObjectState& ws, INode* node, TimeValue t, int* busyCounter,
                     int useOriginal, ProgressWindow* progress, int trace, TimeValue atTime) = 0;
  /// Nearest point of the surface or curve to p: its signed distance, the
  /// direction from it toward p turned to the outer side, the point and the
  /// interpolated surface normal there.
  virtual void nearestPoint(Point3 p, float& signedDist, Point3& outward, Point3& point,
                            Point3& normal) = 0;
  /// A new birth point, drawn from a flame's random state.
  virtual void emit(Point3& startPos, Point3& normal, uint64_t& rng, Point3& emitUVW,
                    Point3& emitPoint, float emitParams[3]) = 0;
  /// The point with these parameters on the traced geometry (update first).
  virtual Point3 positionAt(const float emitParams[3]) = 0;
  /// The hit nearest the origin on the line origin + at · direction: `at`
  /// may be negative, so a point that already lies on (or just past) the
  /// surface finds it behind.
  virtual bool intersectRay(Point3 origin, Point3 direction, float& at, Point3& normal) = 0;
  virtual int kind() = 0;
  /// The interval in which the traced geometry stays valid.
  virtual Interval validity() = 0;
  /// Makes the traced geometry the geometry at t.
  virtual void update(TimeValue t) = 0;
  /// Total area or length.
  virtual float size() = 0;

  /// The object's deformed bounding box at the build time.
  Box3 localBox;
  /// Birth points can be followed through time by their parameters.
  bool traceable = true;
  /// The fire's evaluation counter, raised around every scene evaluation.
  int* busyCounter = nullptr;
  int useOriginal = 0;
  int trace = 0;
  INode* node = nullptr;
  TimeValue buildTime = 0;

 protected:
  /// Keeps the arguments of build shared by every kind.
  void storeBuildArgs(INode* node, TimeValue t, int* busyCounter, int useOriginal, int trace);
  /// The time of the reference geometry: "...at time" with "Use original object", else t.
  TimeValue referenceTime(TimeValue atTime) const { return useOriginal ? atTime : buildTime; }
  /// The node's pipeline at t as a world-space triangle mesh (and its
  /// deformed box); false when it has none.
  bool worldMeshAt(TimeValue t, Mesh& mesh, Box3* box);
};

/// The emitter for a node's object at t: a spline emitter for shapes, a
/// NURBS emitter for the NURBS surface object, a mesh emitter for other
/// geometry, null otherwise (or for a null node). The host never lets an
/// exception reach module code: an evaluation that fails gives no object, and
/// the emitter stays empty (size 0).
FlameEmitter* createEmitter(INode* node, TimeValue t, int* busyCounter, int useOriginal,
                            ProgressWindow* progress, int trace, TimeValue atTime);

/// A face, segment or surface index kept in the float slot of emitParams, bit for bit.
inline void storeIndex(float& slot, int32_t index) { slot = std::bit_cast<float>(index); }
inline int32_t loadIndex(float slot) { return std::bit_cast<int32_t>(slot); }

/// The length of v as a size: where the float squares overflow (an object
/// of 1e20 units), in double, so that huge objects keep a finite size.
float sizeOf(const Point3& v);

/// Running totals of areas or lengths, for picking an entry in proportion to its size.
struct SizeTable {
  std::vector<float> cumLow, cumHigh;
  float total = 0;

  void clear();
  void add(float size);
  int count() const { return int(cumHigh.size()); }
  /// The entry i with cumLow[i] ≤ target < cumHigh[i]. A target at or beyond
  /// the total (a draw of exactly 1) gives the last entry of positive size;
  /// -1 when every entry is empty.
  int pick(float target) const;
};

/// Advances the fire's progress window, when there is one.
void progressStep(ProgressWindow* progress, float delta);
