/*
 * Turns scene nodes and the ground grid into line primitives on a view's GraphicsWindow.
 * DrawSceneNodes passes each node that is neither hidden nor the root to DrawNode, which evaluates
 * it at time t and tries four forms in turn: a mesh wireframe, a shape's polylines, a gizmo
 * outline, and finally the object's own Display with a marker as the last resort. Transform and
 * line colour are state kept by the GraphicsWindow, so each branch sets both before it emits
 * geometry. NodesBox evaluates nodes the same way but only collects their extents.
 */
#include "host/viewport_scene.h"

#include <algorithm>
#include <cmath>

#include "host/derived.h"
#include "host/gizmo.h"
#include "host/memory_budget.h"
#include "host/mesh.h"
#include "host/node.h"
#include "host/scene.h"
#include "host/shape.h"
#include "host/viewport.h"

namespace {

/// Lines of the grid each way, at most.
constexpr int MAX_GRID_LINES = 201;
/// Points on a gizmo's circles.
constexpr int CIRCLE_POINTS = 32;

// Frozen is tested before selected, so a node that is both shows the freeze colour; `own` is used
// only when neither applies.
Color NodeColor(INode* node, const Color& own) {
  if (node->IsFrozen()) return GetUIColor(UI_COLOR_FREEZE);
  if (node->Selected()) return GetUIColor(UI_COLOR_SELECTION);
  return own;
}

// A state may carry no matrix; a default one then stands in, so callers need not test the pointer.
Matrix3 StateTM(const ObjectState& os) { return os.GetTM() ? *os.GetTM() : Matrix3(); }

void DrawMesh(GraphicsWindow* gw, INode* node, const Mesh& mesh) {
  // Widened to 64 bits before the multiplication, so a huge face count cannot overflow an int.
  // 1000 faces are budgeted as 3000 edges, an upper bound because invisible edges are skipped
  // below.
  const uint64_t edges = uint64_t(mesh.getNumFaces()) * 3;
  if (!GetMemoryBudget()->Admit(edges * (sizeof(GWPrimitive) + 64),
                                "the wireframe of '" + node->GetName() + "' (" + std::to_string(mesh.getNumFaces()) +
                                    " faces)"))
    return;
  const int nv = mesh.getNumVerts();
  for (const Face& f : mesh.faces)
    for (int e = 0; e < 3; ++e) {
      if (!f.getEdgeVis(e)) continue;
      const uint32_t a = f.v[e], b = f.v[(e + 1) % 3];
      // The unsigned comparison drops an edge whose index lies past the vertex array, so a
      // malformed face loses lines instead of reading out of bounds.
      if (a < uint32_t(nv) && b < uint32_t(nv)) gw->segment(mesh.verts[a], mesh.verts[b]);
    }
}

void DrawCircle(GraphicsWindow* gw, const Point3& centre, const Point3& u, const Point3& v, float r) {
  Point3 pts[CIRCLE_POINTS];
  for (int i = 0; i < CIRCLE_POINTS; ++i) {
    // `u` and `v` must be perpendicular unit vectors for a true circle. With 32 points, i = 8 is a
    // quarter turn and lands on centre + v * r. The first point is not repeated; the closed flag
    // joins the ends.
    const float a = TWOPI * float(i) / CIRCLE_POINTS;
    pts[i] = centre + u * (r * std::cos(a)) + v * (r * std::sin(a));
  }
  gw->polyline(CIRCLE_POINTS, pts, true);
}

void DrawGizmo(GraphicsWindow* gw, GizmoObject* gizmo, TimeValue t) {
  const Box3 b = gizmo->LocalBox(t);
  if (b.IsEmpty()) return;
  const Point3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  const Point3 lo = b.pmin, hi = b.pmax;
  // Spheres and cylinders take their radius from the box's x extent alone.
  const float r = 0.5f * (hi.x - lo.x);
  const Point3 c = b.Center();
  if (gizmo->ClassID() == SPHERE_GIZMO_CLASS_ID) {
    for (const auto& [u, v] : {std::pair{X, Y}, std::pair{X, Z}, std::pair{Y, Z}}) DrawCircle(gw, c, u, v, r);
  } else if (gizmo->ClassID() == CYLINDER_GIZMO_CLASS_ID) {
    DrawCircle(gw, Point3(c.x, c.y, lo.z), X, Y, r);
    DrawCircle(gw, Point3(c.x, c.y, hi.z), X, Y, r);
    for (const Point3& d : {X, Y, X * -1.0f, Y * -1.0f})
      gw->segment(Point3(c.x, c.y, lo.z) + d * r, Point3(c.x, c.y, hi.z) + d * r);
  } else {
    const Point3 corner[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                              {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    // Corners 4 to 7 repeat the order of 0 to 3 at the upper z, so each pass draws one bottom, one
    // top and one upright edge: i = 3 gives 3-0, 7-4 and 3-7, and four passes give the 12 edges.
    for (int i = 0; i < 4; ++i) {
      gw->segment(corner[i], corner[(i + 1) % 4]);
      gw->segment(corner[4 + i], corner[4 + (i + 1) % 4]);
      gw->segment(corner[i], corner[4 + i]);
    }
  }
}

int KindColor(Object* obj) {
  switch (obj->SuperClassID()) {
    case CAMERA_CLASS_ID:
      return UI_COLOR_CAMERA;
    case LIGHT_CLASS_ID:
      return UI_COLOR_LIGHT;
    case WSM_OBJECT_CLASS_ID:
      return UI_COLOR_SPACEWARP;
    default:
      return UI_COLOR_HELPER;
  }
}

void DrawNode(INode* node, TimeValue t, ViewExp& view) {
  GraphicsWindow* gw = view.getGW();
  const ObjectState& os = node->EvalWorldState(t);
  Object* obj = os.obj;
  if (!obj) return;
  const Color wire = NodeColor(node, ColorFromBGR(node->GetWireColor()));
  if (obj->SuperClassID() == GEOMOBJECT_CLASS_ID && obj->CanConvertToType(triObjectClassID)) {
    Object* converted = obj->ConvertToType(t, triObjectClassID);
    if (!converted) return;
    gw->setTransform(StateTM(os));
    gw->setColor(GraphicsWindow::LINE_COLOR, wire);
    DrawMesh(gw, node, static_cast<TriObject*>(converted)->GetMesh());
    // The conversion may return the evaluated object itself, which must not be discarded here.
    // Only a separate result is a temporary, and it goes after the mesh has been drawn from it.
    if (converted != obj) DiscardPipelineTemp(converted, t);
    return;
  }
  if (obj->IsShapeObject()) {
    PolyShape poly;
    static_cast<ShapeObject*>(obj)->MakePolyShape(t, poly);
    gw->setTransform(StateTM(os));
    gw->setColor(GraphicsWindow::LINE_COLOR, wire);
    for (const PolyLine& line : poly.lines) gw->polyline(line.numPts(), line.pts.data(), line.IsClosed());
    return;
  }
  // The gizmo test looks at the base object under the node's reference, since the evaluated object
  // need not be the gizmo itself.
  Object* base = node->GetObjectRef() ? node->GetObjectRef()->FindBaseObject() : obj;
  if (IsGizmoClass(base->ClassID())) {
    gw->setTransform(node->GetObjectTM(t));
    gw->setColor(GraphicsWindow::LINE_COLOR, NodeColor(node, GetUIColor(UI_COLOR_GIZMO)));
    DrawGizmo(gw, static_cast<GizmoObject*>(base), t);
    return;
  }
  // Display does not report whether it drew, so the primitive count before and after tells; an
  // unchanged count leads to the marker.
  const size_t before = gw->primitives().size();
  obj->Display(t, node, &view, 0);
  if (gw->primitives().size() != before) return;
  gw->setTransform(node->GetObjectTM(t));
  gw->setColor(GraphicsWindow::LINE_COLOR, NodeColor(node, GetUIColor(KindColor(obj))));
  gw->marker(Point3(), obj->SuperClassID() == LIGHT_CLASS_ID ? MARKER_ASTERISK : MARKER_BOX);
}

}  // namespace

void DrawSceneNodes(Scene& scene, TimeValue t, ViewExp& view) {
  for (int i = 0; i < scene.NumNodes(); ++i) {
    INode* node = scene.GetNode(i);
    if (!node || node->IsRootNode() || node->IsHidden()) continue;
    DrawNode(node, t, view);
  }
}

void DrawGrid(ViewExp& view, float spacing, float extent) {
  // The negated comparisons also reject NaN, which a plain `spacing <= 0` would let through.
  if (!(spacing > 0) || !(extent > 0) || !std::isfinite(spacing) || !std::isfinite(extent)) return;
  // Widens the spacing instead of cutting the extent: spacing 1 over extent 500 would need 500
  // lines a side, so it becomes 5 with 100 a side. The negated test also catches a quotient that
  // overflowed to infinity.
  if (!(extent / spacing <= float(MAX_GRID_LINES / 2))) spacing = extent / float(MAX_GRID_LINES / 2);
  const int n = std::min(int(extent / spacing), MAX_GRID_LINES / 2);
  GraphicsWindow* gw = view.getGW();
  gw->setTransform(Matrix3());
  // Lines end at the last whole step, so the border closes: extent 10 with spacing 3 gives n = 3
  // and e = 9.
  const float e = float(n) * spacing;
  for (int pass = 0; pass < 2; ++pass) {  // the axes last, over the grid
    gw->setColor(GraphicsWindow::LINE_COLOR, GetUIColor(pass == 0 ? UI_COLOR_GRID : UI_COLOR_GRID_AXIS));
    for (int i = -n; i <= n; ++i) {
      if ((i == 0) != (pass == 1)) continue;
      const float d = float(i) * spacing;
      gw->segment(Point3(d, -e, 0), Point3(d, e, 0));
      gw->segment(Point3(-e, d, 0), Point3(e, d, 0));
    }
  }
}

Box3 NodesBox(const std::vector<INode*>& nodes, TimeValue t) {
  Box3 box;
  for (INode* node : nodes) {
    if (!node || node->IsRootNode()) continue;
    const ObjectState& os = node->EvalWorldState(t);
    Box3 b;
    if (os.obj) {
      const Matrix3 tm = StateTM(os);
      b = os.obj->GetDeformBBox(t, &tm);
      if (b.IsEmpty()) os.obj->GetWorldBoundBox(t, node, nullptr, b);
    }
    // A node without an object or with an empty box still counts as the point where it stands, so
    // a selection of such nodes gives a usable box.
    if (b.IsEmpty()) b += node->GetObjectTM(t).GetTrans();
    box += b;
  }
  return box;
}
