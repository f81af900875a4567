/*
 * Births points on NURBS surfaces by evaluating them at random parameters, while a tessellation
 * supplies the areas and spatial queries. setAt takes a private world-space copy of the node's set
 * and numbers its surfaces; build calls it for the reference and current times, then fills
 * records_ and area_ in that same numbering. emit stores (u, v, record), and positionAt evaluates
 * them on the set update last traced, or else on the current one. A record number must mean the
 * same surface in each set, which sameLayout checks by object types.
 */
#include "flames/emitters/NurbsEmitter.h"

#include "flames/FlameRandom.h"
#include "flames/emitters/BusyScope.h"
#include "flames/pipeline/Pipeline.h"
#include "host/node.h"

namespace {
/// Quads per knot span for objects that do not say.
constexpr int DEFAULT_TESS_STEPS = 8;

// Compares only the number and order of object types. That is enough for surfaceOf, which reuses
// an object index from the current set and casts without a check.
bool sameLayout(const NURBSSet& a, const NURBSSet& b) {
  if (a.GetNumObjects() != b.GetNumObjects()) return false;
  for (int i = 0; i < a.GetNumObjects(); ++i)
    if (a.GetShared(i)->GetType() != b.GetShared(i)->GetType()) return false;
  return true;
}

bool mirrors(const Matrix3& m) { return ((m.GetRow(0) ^ m.GetRow(1)) % m.GetRow(2)) < 0; }
}  // namespace

bool NurbsEmitter::setAt(TimeValue t, NURBSSet& set, Mesh* tessellation, Box3* box) {
  BusyScope busy(busyCounter);
  set.Clear();
  bool owned = false;
  ObjectState* os = evalNodePipeline(node, t, owned);
  if (!os) return false;
  NURBSSet shared;
  const bool found = os->obj && GetNURBSSet(os->obj, t, shared);
  if (found) {
    // A copy of our own: renumbering the material ids must not touch the scene.
    set = shared.DeepCopy();
    // A transform still held in the state is baked into the control vertices before tessellating,
    // so that evaluated points and triangles share world space.
    if (const Matrix3* tm = os->GetTM())
      for (int i = 0; i < set.GetNumObjects(); ++i)
        if (IsNURBSSurfaceType(set.GetNURBSObject(i)->GetType())) {
          auto* s = static_cast<NURBSSurface*>(set.GetNURBSObject(i));
          for (int k = 0; k < s->NumCVs(); ++k) s->CV(k) = s->CV(k) * *tm;
        }
    // Only surfaces take a number: for a curve followed by two surfaces, objects 1 and 2 get ids 0
    // and 1. build makes its records in the same walk, and the ids must be set before Tessellate
    // for the triangles to carry them.
    int record = 0;
    for (int i = 0; i < set.GetNumObjects(); ++i)
      if (IsNURBSSurfaceType(set.GetNURBSObject(i)->GetType()))
        static_cast<NURBSSurface*>(set.GetNURBSObject(i))->MatID(MtlID(record++));
    if (box) *box = os->obj->GetDeformBBox(t, os->GetTM());
    if (tessellation) {
      auto* n = dynamic_cast<NURBSSurfaceObject*>(os->obj);
      set.Tessellate(*tessellation, n ? n->GetTessSteps() : DEFAULT_TESS_STEPS);
    }
  }
  // The box, copy and mesh are all taken by now; the temporary object goes first because os holds
  // the pointer to it.
  if (owned) discardTemp(os->obj, t);
  delete os;
  return found;
}

const NURBSSurface* NurbsEmitter::surfaceOf(const NURBSSet& set, int r) const {
  if (r < 0 || r >= int(records_.size())) return nullptr;
  const int i = records_[size_t(r)].objectIndex;
  if (i >= set.GetNumObjects()) return nullptr;
  return static_cast<const NURBSSurface*>(set.GetShared(i).get());
}

void NurbsEmitter::build(const ObjectState&, INode* n, TimeValue t, int* busy, int original,
                         ProgressWindow* progress, int traced, TimeValue atTime) {
  storeBuildArgs(n, t, busy, original, traced);
  const TimeValue refTime = referenceTime(atTime);
  Mesh refMesh, curMesh;
  const bool haveRef = setAt(refTime, reference_, &refMesh, nullptr);
  if (!haveRef) traceable = false;
  if (!setAt(t, current_, &curMesh, &localBox)) return;
  // The current set stands in for a missing or differently laid out reference, so birth still
  // works but tracing is off.
  if (!haveRef || !sameLayout(reference_, current_)) {
    reference_ = current_.DeepCopy();
    refMesh = curMesh;
    traceable = false;
  }
  toReferenceObject_ = Inverse(node->GetObjTMBeforeWSM(refTime));
  // Only the mesh moves to object space here. reference_ stays in world space, and emit applies
  // the same matrix to each point it evaluates.
  for (Point3& v : refMesh.verts) v = v * toReferenceObject_;

  mirrored_ = mirrors(node->GetObjTMAfterWSM(t));
  surface_.build(curMesh, mirrored_, progress);

  for (int i = 0; i < current_.GetNumObjects(); ++i) {
    const NURBSObject* o = current_.GetShared(i).get();
    if (!IsNURBSSurfaceType(o->GetType())) continue;
    SurfaceRecord r{0, 0, 0, 0, 0, 0, i};
    const auto* s = static_cast<const NURBSSurface*>(o);
    s->GetParameterRange(r.uMin, r.uMax, r.vMin, r.vMax);
    records_.push_back(r);
  }
  // The material id of each triangle names its surface record.
  for (int f = 0; f < refMesh.getNumFaces(); ++f) {
    const int r = refMesh.faces[size_t(f)].getMatID();
    if (r < int(records_.size())) records_[size_t(r)].area += sizeOf(MeshSurface::doubledArea(refMesh, f));
  }
  // Added in record order, so the index that pick returns is a record number.
  for (const SurfaceRecord& r : records_) area_.add(r.area);
  progressStep(progress, 2);
}

void NurbsEmitter::emit(Point3& startPos, Point3& normal, uint64_t& rng, Point3& emitUVW,
                        Point3& emitPoint, float emitParams[3]) {
  const float r0 = FlameRandom::draw(rng);
  const int r = area_.pick(r0 * area_.total);
  if (r < 0) return;
  const SurfaceRecord& rec = records_[size_t(r)];
  const float du = FlameRandom::draw(rng), dv = FlameRandom::draw(rng);
  // Maps the draw onto the parameter range: 0.25 in a range of 2 to 6 gives 3. Within a surface
  // the spread is even in parameters, not in area.
  const float u = float(rec.uMin + du * (rec.uMax - rec.uMin));
  const float v = float(rec.vMin + dv * (rec.vMax - rec.vMin));
  emitParams[0] = u;
  emitParams[1] = v;
  storeIndex(emitParams[2], r);
  const NURBSSurface* cur = surfaceOf(current_, r);
  Point3 pt, dU, dV;
  if (!cur || !cur->Evaluate(u, v, pt, &dU, &dV)) return;
  startPos = pt;
  emitUVW = pt;
  // The front is ∂u × ∂v; a mirroring transform turns it inward.
  normal = mirrored_ ? dV ^ dU : dU ^ dV;
  const NURBSSurface* ref = surfaceOf(reference_, r);
  // The current point stands in if the reference surface cannot be found.
  Point3 refPt = pt;
  if (ref) ref->Evaluate(u, v, refPt);
  emitPoint = refPt * toReferenceObject_;
}

void NurbsEmitter::update(TimeValue t) {
  if (!(useOriginal && trace && traceable)) {
    hasTraced_ = false;
    return;
  }
  // A second call for the same time keeps the traced set and avoids another pipeline walk.
  if (hasTraced_ && tracedValidity_.InInterval(t)) return;
  NURBSSet set;
  if (setAt(t, set, nullptr, nullptr) && sameLayout(set, current_)) {
    traced_ = std::move(set);
    hasTraced_ = true;
    // The module's own pipeline walk knows no validity: the set holds for t alone.
    tracedValidity_.SetInstant(t);
  } else {
    // Falls back to the build-time set, and with traceable cleared later updates return at the
    // top.
    hasTraced_ = false;
    traceable = false;
  }
}

Point3 NurbsEmitter::positionAt(const float emitParams[3]) {
  const NURBSSurface* s = surfaceOf(hasTraced_ ? traced_ : current_, loadIndex(emitParams[2]));
  Point3 pt;
  if (s) s->Evaluate(emitParams[0], emitParams[1], pt);
  return pt;
}
