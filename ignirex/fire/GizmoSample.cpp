/*
 * Reads a gizmo node into a small sample once per time, then tests points against it without
 * touching the scene again. Points are taken into the gizmo's own space, where the tests are
 * simple and node rotation and scale are already accounted for.
 */
#include "fire/GizmoSample.h"

#include <algorithm>
#include <cmath>

#include "host/gizmo.h"
#include "host/node.h"

GizmoSample sampleGizmo(INode* node, TimeValue t) {
  GizmoSample s;
  Interval valid = FOREVER;
  s.inverse = Inverse(node->GetObjectTM(t, &valid));
  s.kind = GIZMO_OTHER;
  s.dim0 = s.dim1 = s.dim2 = 0;
  Object* o = node->EvalWorldState(t).obj;
  auto* gizmo = dynamic_cast<GizmoObject*>(o);
  IParamBlock* pb = gizmo ? gizmo->GetParamBlock() : nullptr;
  if (!pb) return s;
  const Class_ID c = o->ClassID();
  if (c == SPHERE_GIZMO_CLASS_ID) {
    int hemisphere = 0;
    pb->GetValue(0, t, s.dim0, valid);
    pb->GetValue(1, t, hemisphere, valid);
    s.kind = hemisphere ? GIZMO_HEMISPHERE : GIZMO_SPHERE;
  } else if (c == BOX_GIZMO_CLASS_ID) {
    s.kind = GIZMO_BOX;
    pb->GetValue(0, t, s.dim0, valid);
    pb->GetValue(2, t, s.dim1, valid);
    // Box parameters 1 and 2 are swapped on the way in: dim1 takes the height, as for a cylinder,
    // and dim2 the width.
    pb->GetValue(1, t, s.dim2, valid);
  } else if (c == CYLINDER_GIZMO_CLASS_ID) {
    s.kind = GIZMO_CYLINDER;
    pb->GetValue(0, t, s.dim0, valid);
    pb->GetValue(1, t, s.dim1, valid);
  }
  return s;
}

bool gizmoContains(const GizmoSample& g, const Point3& p) {
  Point3 q = p * g.inverse;
  // Heights may be negative: h = -5 accepts z from -5 to 0.
  auto between = [](float z, float h) { return z >= std::min(0.0f, h) && z <= std::max(0.0f, h); };
  switch (g.kind) {
    case GIZMO_SPHERE: return q % q <= g.dim0 * g.dim0;
    case GIZMO_BOX:
      return std::fabs(q.x) <= g.dim2 / 2 && std::fabs(q.y) <= g.dim0 / 2 && between(q.z, g.dim1);
    case GIZMO_CYLINDER: return q.x * q.x + q.y * q.y <= g.dim0 * g.dim0 && between(q.z, g.dim1);
    case GIZMO_HEMISPHERE: return q % q <= g.dim0 * g.dim0 && q.z >= 0;
    case GIZMO_OTHER: break;
  }
  return true;
}
