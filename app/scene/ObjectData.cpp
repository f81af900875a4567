/*
 * Reads and describes the data of objects whose content goes beyond parameters: the points of a
 * line and the surfaces of a NURBS object. ReadObjectData picks a reader by the object's class,
 * the reader takes values from the JSON entry and writes them into the object, and the dependents
 * are then notified once. ObjectDataKeys names the keys those readers use, so a new key needs a
 * change in both places. DescribeObjectData goes the other way and turns a loaded object into a
 * short text, covering meshes, particle caches and lights too.
 */
#include "scene/ObjectData.h"

#include "host/mesh.h"
#include "host/nurbs.h"
#include "host/shape.h"
#include "scene/LightData.h"
#include "scene/ParticleCacheData.h"

namespace {

std::vector<Point3> ReadPoints(const JsonAt& v, size_t atLeast, std::string_view what) {
  std::vector<Point3> points;
  for (const JsonAt& p : v.Elements(what)) points.push_back(p.Triple());
  // The count is checked after the elements are read, so a malformed point is reported before a
  // shortage. One point where 2 are needed gives "expected at least 2 points [x, y, z]".
  if (points.size() < atLeast)
    v.Fail("expected at least " + std::to_string(atLeast) + " " + std::string(what));
  return points;
}

std::vector<double> ReadNumbers(const JsonAt& v, std::string_view what) {
  std::vector<double> out;
  for (const JsonAt& n : v.Elements(what)) out.push_back(n.Number());
  return out;
}

void ReadLine(SplineShape* line, const JsonAt& entry) {
  const JsonAt points = entry.Member("points", "a line");
  bool closed = false;
  if (auto v = entry.Find("closed")) closed = v->Boolean();
  line->SetLine(ReadPoints(points, 2, "points [x, y, z]"), closed);
  // Without "steps" the shape keeps the step count it already had.
  if (auto v = entry.Find("steps")) line->shape.steps = v->Integer(1, MAX_SHAPE_STEPS);
}

std::shared_ptr<NURBSSurface> ReadCVSurface(const JsonAt& s) {
  auto surface = std::make_shared<NURBSSurface>();
  const int uOrder = s.Member("u order", "a CV surface").Integer(2, 16);
  const int vOrder = s.Member("v order", "a CV surface").Integer(2, 16);
  const int numU = s.Member("u count", "a CV surface").Integer(1, 10000);
  const int numV = s.Member("v count", "a CV surface").Integer(1, 10000);
  std::vector<double> uKnots = ReadNumbers(s.Member("u knots", "a CV surface"), "knots");
  std::vector<double> vKnots = ReadNumbers(s.Member("v knots", "a CV surface"), "knots");
  const JsonAt cvsValue = s.Member("cvs", "a CV surface");
  std::vector<Point3> cvs = ReadPoints(cvsValue, 1, "control points [x, y, z]");
  std::vector<double> weights;
  if (auto w = s.Find("weights")) weights = ReadNumbers(*w, "weights");
  // By the rule in the message, a 4 x 3 grid with orders 3 and 3 needs 12 control points, 7 u
  // knots and 6 v knots; absent weights are passed as an empty list.
  if (!surface->SetSurface(uOrder, vOrder, numU, numV, std::move(uKnots), std::move(vKnots),
                           std::move(cvs), std::move(weights)))
    s.Fail(
        "the CV surface does not fit together: it needs \"u count\" x \"v count\" control points "
        "(u fastest), count + order knots per direction that never decrease, orders of at least 2 "
        "and positive weights");
  return surface;
}

void ReadNurbs(NURBSSurfaceObject* nurbs, const JsonAt& entry) {
  const JsonAt list = entry.Member("surfaces", "a NURBS surface object");
  for (const JsonAt& s : list.Elements("surfaces")) {
    s.RequireObject("a NURBS surface");
    const JsonAt kind = s.Member("kind", "a NURBS surface");
    const std::string k = kind.String();
    std::shared_ptr<NURBSSurface> surface;
    if (k == "plane") {
      s.CheckKeys({"kind", "length", "width", "offset", "material id"}, "a NURBS plane");
      surface = MakeNURBSPlane(s.Member("length", "a NURBS plane").Float(),
                               s.Member("width", "a NURBS plane").Float());
    } else if (k == "sphere") {
      s.CheckKeys({"kind", "radius", "offset", "material id"}, "a NURBS sphere");
      surface = MakeNURBSSphere(s.Member("radius", "a NURBS sphere").Float());
    } else if (k == "cv") {
      s.CheckKeys({"kind", "u order", "v order", "u count", "v count", "u knots", "v knots", "cvs",
                   "weights", "offset", "material id"},
                  "a CV surface");
      surface = ReadCVSurface(s);
    } else {
      // Fail must not return here, since the lines below use the surface, which is still null for
      // an unknown kind.
      kind.Fail("unknown kind of NURBS surface '" + k + "' (expected 'plane', 'sphere' or 'cv')");
    }
    // The offset is added to the control points themselves, and no separate copy of it is kept
    // here.
    if (auto v = s.Find("offset")) {
      const Point3 offset = v->Triple();
      for (int i = 0; i < surface->NumCVs(); ++i) surface->CV(i) += offset;
    }
    if (auto v = s.Find("material id")) surface->MatID(MtlID(v->Integer(0, 65535)));
    nurbs->GetNURBSSet().AppendObject(surface);
  }
  if (auto v = entry.Find("steps")) nurbs->SetTessSteps(v->Integer(1, MAX_TESS_STEPS));
}

}  // namespace

std::vector<std::string> ObjectDataKeys(Object* obj) {
  if (dynamic_cast<SplineShape*>(obj)) return {"points", "closed", "steps"};
  if (dynamic_cast<NURBSSurfaceObject*>(obj)) return {"surfaces", "steps"};
  return {};
}

void ReadObjectData(Object* obj, const JsonAt& entry) {
  if (auto* line = dynamic_cast<SplineShape*>(obj))
    ReadLine(line, entry);
  else if (auto* nurbs = dynamic_cast<NURBSSurfaceObject*>(obj))
    ReadNurbs(nurbs, entry);
  else
    return;
  // Sent after the reader has finished, so dependents that look at the object find the whole of
  // its new data.
  obj->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

std::string DescribeObjectData(Object* obj) {
  if (auto* tri = dynamic_cast<TriObject*>(obj))
    return std::to_string(tri->GetMesh().getNumVerts()) + " vertices, " +
           std::to_string(tri->GetMesh().getNumFaces()) + " faces";
  if (auto* line = dynamic_cast<SplineShape*>(obj)) {
    std::string s;
    for (const Spline3D& spline : line->shape.splines)
      s += (s.empty() ? "" : "; ") + std::to_string(spline.KnotCount()) + " points, " +
           (spline.IsClosed() ? "closed" : "open");
    return s.empty() ? "no points" : s;
  }
  if (auto* nurbs = dynamic_cast<NURBSSurfaceObject*>(obj)) {
    // Surfaces are counted by type, because the size of the set would include objects of other
    // types.
    int surfaces = 0;
    for (int i = 0; i < nurbs->GetNURBSSet().GetNumObjects(); ++i)
      if (IsNURBSSurfaceType(nurbs->GetNURBSSet().GetNURBSObject(i)->GetType())) ++surfaces;
    return std::to_string(surfaces) + (surfaces == 1 ? " surface" : " surfaces") + ", " +
           std::to_string(nurbs->GetTessSteps()) + " steps";
  }
  // DescribeParticleCache answers an empty text for anything but a cache, which lets the object go
  // on to the light description.
  if (std::string cache = DescribeParticleCache(obj); !cache.empty()) return cache;
  return DescribeLightData(obj);
}
