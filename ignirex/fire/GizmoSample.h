#pragma once
/// \file A gizmo node as the flame build samples it at one history step, and
/// whether a point lies inside the sample: flames are born only inside the
/// fire's gizmos.

#include "host/math.h"
#include "host/time.h"

class INode;

/// The shape of a sampled gizmo.
enum GizmoKind : int {
  GIZMO_OTHER = 0,       ///< not one of the gizmo classes: excludes nothing
  GIZMO_SPHERE = 1,      ///< dim0 the radius
  GIZMO_BOX = 2,         ///< dim0 length (y), dim1 height (z), dim2 width (x)
  GIZMO_CYLINDER = 3,    ///< dim0 the radius, dim1 the height (z)
  GIZMO_HEMISPHERE = 4,  ///< a sphere's upper half (z >= 0), dim0 the radius
};

/// A gizmo node sampled at one history step.
struct GizmoSample {
  Matrix3 inverse;  ///< inverse of the node's object transform at the step
  GizmoKind kind;
  float dim0, dim1, dim2;
};

/// The node's gizmo at t: its inverse object transform, its kind and sizes
/// (GIZMO_OTHER with zero sizes for an object of another class).
GizmoSample sampleGizmo(INode* node, TimeValue t);

/// Whether a world point lies inside a gizmo sample.
bool gizmoContains(const GizmoSample& g, const Point3& p);
