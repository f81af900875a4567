/*
 * Chooses and builds the emitter that fits a node's evaluated object, and holds the helpers
 * emitters share. worldMeshAt evaluates the node's pipeline again at a given time and copies out a
 * world-space mesh. SizeTable keeps running totals so that a target between 0 and the total picks
 * an entry in proportion to its size.
 */
#include "flames/emitters/FlameEmitter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "flames/emitters/BusyScope.h"
#include "flames/emitters/MeshEmitter.h"
#include "flames/emitters/NurbsEmitter.h"
#include "flames/emitters/SplineEmitter.h"
#include "flames/pipeline/Pipeline.h"
#include "host/mesh.h"
#include "host/node.h"
#include "shared/ProgressWindow.h"

FlameEmitter* createEmitter(INode* node, TimeValue t, int* busyCounter, int useOriginal,
                            ProgressWindow* progress, int trace, TimeValue atTime) {
  if (!node) return nullptr;
  ObjectState ws;
  {
    BusyScope busy(busyCounter);
    ws = node->EvalWorldState(t);
  }
  Object* obj = ws.obj;
  if (!obj) return nullptr;
  FlameEmitter* e = nullptr;
  // The NURBS class is tested before general geometry, so the mesh branch cannot claim it.
  if (obj->SuperClassID() == SHAPE_CLASS_ID)
    e = new (std::nothrow) SplineEmitter();
  else if (obj->ClassID() == NURBS_SURFACE_CLASS_ID)
    e = new (std::nothrow) NurbsEmitter();
  else if (obj->SuperClassID() == GEOMOBJECT_CLASS_ID)
    e = new (std::nothrow) MeshEmitter();
  if (e) e->build(ws, node, t, busyCounter, useOriginal, progress, trace, atTime);
  return e;
}

void FlameEmitter::storeBuildArgs(INode* n, TimeValue t, int* busy, int original, int traced) {
  node = n;
  buildTime = t;
  busyCounter = busy;
  useOriginal = original;
  trace = traced;
}

bool FlameEmitter::worldMeshAt(TimeValue t, Mesh& mesh, Box3* box) {
  BusyScope busy(busyCounter);
  bool owned = false;
  ObjectState* os = evalNodePipeline(node, t, owned);
  if (!os) return false;
  Object* obj = os->obj;
  bool found = false;
  if (obj && obj->CanConvertToType(triObjectClassID)) {
    if (box) *box = obj->GetDeformBBox(t, os->GetTM());
    Object* converted = obj->ConvertToType(t, triObjectClassID);
    if (auto* tri = dynamic_cast<TriObject*>(converted)) {
      mesh = tri->GetMesh();
      // An object the pipeline could not move point by point still carries
      // its transform.
      if (const Matrix3* tm = os->GetTM())
        for (Point3& v : mesh.verts) v = v * *tm;
      found = true;
    }
    // The conversion may return obj itself, which is not a temporary of this step; obj is
    // discarded below, and only when owned.
    if (converted && converted != obj) discardTemp(converted, t);
  }
  if (owned) discardTemp(os->obj, t);
  delete os;
  return found;
}

void SizeTable::clear() {
  cumLow.clear();
  cumHigh.clear();
  total = 0;
}

float sizeOf(const Point3& v) {
  const float length = v.Length();
  // A component of 1e20 squares to 1e40, beyond the float range, so the sum is redone in double.
  // Components that are themselves infinite or NaN keep the float result.
  if (std::isfinite(length) || !std::isfinite(v.x + v.y + v.z)) return length;
  return float(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
}

// Sizes must not be negative, or cumHigh loses the order pick searches by. Sizes 2, 0, 3 give
// upper ends 2, 2, 5: a target of 2 picks entry 2, passing over the empty one.
void SizeTable::add(float size) {
  cumLow.push_back(total);
  total += size;
  cumHigh.push_back(total);
}

int SizeTable::pick(float target) const {
  // cumHigh never decreases, and cumLow[i] is cumHigh[i - 1]: the first entry
  // whose upper end lies above the target is the one containing it.
  auto it = std::upper_bound(cumHigh.begin(), cumHigh.end(), target);
  if (it != cumHigh.end()) return int(it - cumHigh.begin());
  for (int i = count(); i-- > 0;)
    if (cumHigh[i] > cumLow[i]) return i;
  return -1;
}

void progressStep(ProgressWindow* progress, float delta) {
  if (progress) progress->Step(delta);
}
