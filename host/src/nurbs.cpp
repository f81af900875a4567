/*
 * Evaluates, tessellates, edits, saves and loads rational B-spline surfaces. SetSurface checks
 * orders, knots, counts and weights, and the evaluation code relies on that check; loading goes
 * through it too. Evaluate finds the knot span of a parameter, computes the basis functions that
 * are non-zero there and divides weighted sums of CVs, and Tessellate samples it on a grid to
 * build a mesh. A NURBSSet holds shared objects, and NURBSSurfaceObject presents a set as a scene
 * object whose surface CVs are numbered in one run for point edits.
 */
#include "host/nurbs.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "chunk_arrays.h"
#include "host/memory_budget.h"
#include "mesh_build.h"

namespace {

// Sizes the fixed arrays in Basis and Evaluate; KnotsFit refuses larger orders, which keeps their
// indices in range.
constexpr int kMaxOrder = 16;

// Index k of the knot span [U[k], U[k+1]) holding u, among the spans of the
// parameter range; the range's end belongs to its last non-empty span.
int FindSpan(const std::vector<double>& U, int order, int numCVs, double u) {
  const int p = order - 1, n = numCVs - 1;
  if (u >= U[n + 1]) {
    // No span of the range starts at its end, so this steps back over empty spans to the last one
    // with a width.
    int k = n;
    while (k > p && U[k] >= U[k + 1]) --k;
    return k;
  }
  if (u <= U[p]) {
    int k = p;
    while (k < n && U[k] >= U[k + 1]) ++k;
    return k;
  }
  // Keeps U[lo] <= u < U[hi]. A u equal to a repeated knot moves right to its last copy, so the
  // span found is not empty. For order 3, nine CVs and knots {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75,
  // 0.75, 1, 1, 1}, u = 0.25 narrows (2, 9) to (2, 5), (3, 5) and (4, 5), giving span 4, which is
  // [0.25, 0.5).
  int lo = p, hi = n + 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (u < U[mid])
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

// The order non-zero basis functions N[span - p + r] at u, and their derivatives.
void Basis(const std::vector<double>& U, int order, int span, double u, double* N, double* dN) {
  const int p = order - 1;
  std::array<double, kMaxOrder> prev{}, cur{};
  cur[0] = 1;
  // Repeated knots give terms of zero width; the recurrence counts those as 0 instead of dividing
  // by zero.
  auto ratio = [](double a, double b) { return b != 0 ? a / b : 0.0; };
  for (int d = 1; d <= p; ++d) {
    // Raises the degree by one per pass: `prev` holds the d functions of degree d - 1, and `cur`
    // receives the d + 1 of degree d. In a span [0, 1] at u = 0.25, the first pass turns {1} into
    // {0.75, 0.25}. Stopping at p leaves degree p - 1 in `prev`, which the derivatives need.
    prev = cur;
    for (int r = 0; r <= d; ++r) {
      const int k = span - d + r;
      double v = 0;
      if (r >= 1) v += ratio(u - U[k], U[k + d] - U[k]) * prev[r - 1];
      if (r <= d - 1) v += ratio(U[k + d + 1] - u, U[k + d + 1] - U[k + 1]) * prev[r];
      cur[r] = v;
    }
  }
  for (int r = 0; r <= p; ++r) N[r] = cur[r];
  // Derivatives from the degree p - 1 functions (in `prev` after the loop).
  if (p == 0) {
    dN[0] = 0;
    return;
  }
  for (int r = 0; r <= p; ++r) {
    const int k = span - p + r;
    double v = 0;
    if (r >= 1) v += ratio(double(p), U[k + p] - U[k]) * prev[r - 1];
    if (r <= p - 1) v -= ratio(double(p), U[k + p + 1] - U[k + 1]) * prev[r];
    dN[r] = v;
  }
}

// Accepts a non-decreasing vector of numCVs + order knots, so a cubic (order 4) with 4 CVs needs
// 8.
bool KnotsFit(const std::vector<double>& U, int order, int numCVs) {
  if (order < 2 || order > kMaxOrder || numCVs < order) return false;
  if (int(U.size()) != numCVs + order) return false;
  for (size_t k = 1; k < U.size(); ++k)
    if (!(U[k] >= U[k - 1])) return false;  // also refuses NaN
  // The range must have a width: FindSpan needs a non-empty span, and Tessellate divides by the
  // range.
  return U[order - 1] < U[numCVs];
}

// Parameters of `steps` pieces per non-empty knot span of the range.
std::vector<double> SpanSamples(const std::vector<double>& U, int order, int numCVs, int steps) {
  std::vector<double> s;
  for (int k = order - 1; k < numCVs; ++k) {
    // An empty span would only repeat the same parameter and produce cells without area. Knots {0,
    // 0, 0, 0, 1, 1, 1, 1} at 2 steps give 0, 0.5 and 1, the end being added once after the loop.
    if (U[k] >= U[k + 1]) continue;
    for (int i = 0; i < steps; ++i) s.push_back(U[k] + (U[k + 1] - U[k]) * i / steps);
  }
  s.push_back(U[numCVs]);
  return s;
}

// Whether the knot vector starts (or ends) with `order` equal knots, so the
// surface's edge is made of the edge CVs alone.
bool ClampedStart(const std::vector<double>& U, int order) { return U[order - 1] == U[0]; }
bool ClampedEnd(const std::vector<double>& U, int order) { return U[U.size() - order] == U.back(); }

}  // namespace

// ---- NURBSSurface ------------------------------------------------------------

bool NURBSSurface::SetSurface(int uOrder, int vOrder, int numU, int numV,
                              std::vector<double> uKnots, std::vector<double> vKnots,
                              std::vector<Point3> cvs, std::vector<double> weights) {
  // Every check comes before the first assignment to a member, so a refused call leaves the
  // surface as it was.
  if (!KnotsFit(uKnots, uOrder, numU) || !KnotsFit(vKnots, vOrder, numV)) return false;
  if (int(cvs.size()) != numU * numV) return false;
  // Without weights the surface is non-rational, which equals a weight of 1 everywhere.
  if (weights.empty()) weights.assign(cvs.size(), 1.0);
  if (weights.size() != cvs.size()) return false;
  // Positive weights keep the divisor in Evaluate from cancelling to zero; the negated test also
  // refuses NaN.
  for (double w : weights)
    if (!(w > 0)) return false;
  uOrder_ = uOrder;
  vOrder_ = vOrder;
  numU_ = numU;
  numV_ = numV;
  uKnots_ = std::move(uKnots);
  vKnots_ = std::move(vKnots);
  cvs_ = std::move(cvs);
  weights_ = std::move(weights);
  return true;
}

void NURBSSurface::GetParameterRange(double& uMin, double& uMax, double& vMin, double& vMax) const {
  if (!IsValid()) {
    uMin = uMax = vMin = vMax = 0;
    return;
  }
  // The range leaves out the outer knots, because only between these two are a full `order` of
  // basis functions present.
  uMin = uKnots_[uOrder_ - 1];
  uMax = uKnots_[numU_];
  vMin = vKnots_[vOrder_ - 1];
  vMax = vKnots_[numV_];
}

// Parameters outside the range are clamped to its edge. On failure `pt` and the derivatives are
// not written.
bool NURBSSurface::Evaluate(double u, double v, Point3& pt, Point3* dPdU, Point3* dPdV) const {
  if (!IsValid()) return false;
  double uMin, uMax, vMin, vMax;
  GetParameterRange(uMin, uMax, vMin, vMax);
  u = std::clamp(u, uMin, uMax);
  v = std::clamp(v, vMin, vMax);
  const int su = FindSpan(uKnots_, uOrder_, numU_, u), sv = FindSpan(vKnots_, vOrder_, numV_, v);
  std::array<double, kMaxOrder> Nu, dNu, Nv, dNv;
  Basis(uKnots_, uOrder_, su, u, Nu.data(), dNu.data());
  Basis(vKnots_, vOrder_, sv, v, Nv.data(), dNv.data());
  // Homogeneous sums: A = Σ N w P, W = Σ N w, and their u and v derivatives.
  double A[3] = {0, 0, 0}, Au[3] = {0, 0, 0}, Av[3] = {0, 0, 0};
  double W = 0, Wu = 0, Wv = 0;
  for (int b = 0; b < vOrder_; ++b) {
    const int j = sv - (vOrder_ - 1) + b;
    for (int a = 0; a < uOrder_; ++a) {
      const int i = su - (uOrder_ - 1) + a;
      // CVs are stored row by row with u running fastest. A span is never below order - 1, so i
      // and j start at 0 or above.
      const int k = i + j * numU_;
      const double w = weights_[k];
      const double n = Nu[a] * Nv[b] * w, nu = dNu[a] * Nv[b] * w, nv = Nu[a] * dNv[b] * w;
      const Point3& P = cvs_[k];
      for (int c = 0; c < 3; ++c) {
        A[c] += n * P[c];
        Au[c] += nu * P[c];
        Av[c] += nv * P[c];
      }
      W += n;
      Wu += nu;
      Wv += nv;
    }
  }
  if (W == 0) return false;
  double S[3];
  for (int c = 0; c < 3; ++c) S[c] = A[c] / W;
  pt = Point3(S[0], S[1], S[2]);
  // The quotient rule on S = A / W: S' = (A' - W' S) / W, reusing the point already divided.
  if (dPdU)
    *dPdU = Point3((Au[0] - Wu * S[0]) / W, (Au[1] - Wu * S[1]) / W, (Au[2] - Wu * S[2]) / W);
  if (dPdV)
    *dPdV = Point3((Av[0] - Wv * S[0]) / W, (Av[1] - Wv * S[1]) / W, (Av[2] - Wv * S[2]) / W);
  return true;
}

// Adds to the mesh without clearing it, so several surfaces can share one. If the memory budget
// refuses, nothing is added.
void NURBSSurface::Tessellate(Mesh& mesh, int steps) const {
  if (!IsValid()) return;
  steps = std::clamp(steps, 1, MAX_TESS_STEPS);
  // The grid grows with the knot spans of a file's surface: ask first.
  auto spans = [](const std::vector<double>& U, int order, int count) {
    uint64_t n = 0;
    for (int k = order - 1; k < count; ++k) n += U[k] < U[k + 1] ? 1 : 0;
    return n;
  };
  const uint64_t su = spans(uKnots_, uOrder_, numU_), sv = spans(vKnots_, vOrder_, numV_);
  // About 256 bytes per triangle by the time it is rendered (as the mesh primitives).
  const uint64_t faces = SaturatingMul(SaturatingMul(2 * su, sv), uint64_t(steps) * steps);
  if (!GetMemoryBudget()->Admit(SaturatingMul(faces, 256),
                                "a NURBS surface of " + std::to_string(su) + " x " + std::to_string(sv) +
                                    " knot spans at " + std::to_string(steps) + " steps"))
    return;
  const std::vector<double> us = SpanSamples(uKnots_, uOrder_, numU_, steps);
  const std::vector<double> vs = SpanSamples(vKnots_, vOrder_, numV_, steps);
  double uMin, uMax, vMin, vMax;
  GetParameterRange(uMin, uMax, vMin, vMax);
  // Edge rows made of one repeated CV are poles; equal first and last CV
  // columns close the surface in u. Both share their vertices in the mesh.
  auto rowIsPoint = [&](int j) {
    for (int i = 1; i < numU_; ++i)
      if (!(GetCV(i, j) == GetCV(0, j))) return false;
    return true;
  };
  // Equal CV columns close the surface only if both ends are clamped; otherwise its edge is a
  // blend of several columns.
  bool closedU = ClampedStart(uKnots_, uOrder_) && ClampedEnd(uKnots_, uOrder_);
  for (int j = 0; j < numV_ && closedU; ++j) closedU = GetCV(0, j) == GetCV(numU_ - 1, j);
  meshbuild::Grid g;
  // The grid counts cells, one fewer than the samples.
  g.nu = int(us.size()) - 1;
  g.nv = int(vs.size()) - 1;
  g.wrapU = closedU;
  g.pole0 = ClampedStart(vKnots_, vOrder_) && rowIsPoint(0);
  g.pole1 = ClampedEnd(vKnots_, vOrder_) && rowIsPoint(numV_ - 1);
  g.matID = matID_;
  meshbuild::AddGrid(
      mesh, g,
      [&](int i, int j) {
        // A pole takes its CV directly, so its position carries no rounding from Evaluate.
        if (g.pole0 && j == 0) return GetCV(0, 0);
        if (g.pole1 && j == g.nv) return GetCV(0, numV_ - 1);
        Point3 p;
        Evaluate(us[i], vs[j], p);
        return p;
      },
      [&](int i, int j) {
        // Texture coordinates run from 0 to 1 over the parameter range, whatever the knot values
        // are.
        return UVVert((us[i] - uMin) / (uMax - uMin), (vs[j] - vMin) / (vMax - vMin), 0.0);
      });
}

// ---- NURBSSet ----------------------------------------------------------------

int NURBSSet::AppendObject(std::shared_ptr<NURBSObject> obj) {
  objects_.push_back(std::move(obj));
  return int(objects_.size()) - 1;
}

NURBSSet NURBSSet::DeepCopy() const {
  NURBSSet copy;
  // Null entries are copied as null, so indices mean the same in both sets.
  for (const auto& o : objects_) copy.AppendObject(o ? o->Copy() : nullptr);
  return copy;
}

void NURBSSet::Tessellate(Mesh& mesh, int steps) const {
  // Cleared once here, because each surface only appends its grid.
  mesh.Clear();
  for (const auto& o : objects_)
    if (o && IsNURBSSurfaceType(o->GetType()))
      static_cast<const NURBSSurface&>(*o).Tessellate(mesh, steps);
}

// ---- NURBSSurfaceObject -----------------------------------------------------------

bool NURBSSurfaceObject::CanConvertToType(const Class_ID& type) {
  return type == triObjectClassID || type == defObjectClassID || type == ClassID();
}

// Returns this object itself for its own and the deformable type, and a newly made mesh object for
// the triangle type. A caller has to compare the result with the source to tell whether it
// received a new object.
Object* NURBSSurfaceObject::ConvertToType(TimeValue, const Class_ID& type) {
  if (type == ClassID() || type == defObjectClassID) return this;
  if (type != triObjectClassID) return nullptr;
  TriObject* tri = CreateNewTriObject();
  set_.Tessellate(tri->mesh, tessSteps_);
  return tri;
}

// Finds the surface holding point `i` of the common numbering and reduces `i` to an index within
// it. With surfaces of 16 and 45 CVs, 20 becomes 4 in the second. An index out of range gives
// null.
NURBSSurface* NURBSSurfaceObject::SurfaceOfPoint(int& i) {
  if (i < 0) return nullptr;
  for (int k = 0; k < set_.GetNumObjects(); ++k) {
    NURBSObject* o = set_.GetNURBSObject(k);
    if (!o || !IsNURBSSurfaceType(o->GetType())) continue;
    auto* s = static_cast<NURBSSurface*>(o);
    if (i < s->NumCVs()) return s;
    i -= s->NumCVs();
  }
  return nullptr;
}

// Has to count the same objects as SurfaceOfPoint, or valid indices would find no surface; point
// objects are left out of both.
int NURBSSurfaceObject::NumPoints() {
  int n = 0;
  for (int k = 0; k < set_.GetNumObjects(); ++k) {
    NURBSObject* o = set_.GetNURBSObject(k);
    if (o && IsNURBSSurfaceType(o->GetType())) n += static_cast<NURBSSurface*>(o)->NumCVs();
  }
  return n;
}

// An index out of range reads as the default point, and SetPoint ignores it.
Point3 NURBSSurfaceObject::GetPoint(int i) {
  NURBSSurface* s = SurfaceOfPoint(i);
  return s ? s->CV(i) : Point3();
}

void NURBSSurfaceObject::SetPoint(int i, const Point3& p) {
  if (NURBSSurface* s = SurfaceOfPoint(i)) s->CV(i) = p;
}

// Copies the surfaces whatever the channel mask says. The set holds shared pointers, so a plain
// copy of it would let edits to the new object move the CVs of this one.
Object* NURBSSurfaceObject::ShallowCopy(ChannelMask) {
  auto* copy = new NURBSSurfaceObject;
  copy->set_ = set_.DeepCopy();
  copy->tessSteps_ = tessSteps_;
  return copy;
}

// Tries the object itself first and then its evaluated result. The set receives shared pointers,
// not copies, so a change made through it reaches the object. On failure the set is left empty.
bool GetNURBSSet(Object* obj, TimeValue t, NURBSSet& set) {
  set.Clear();
  auto* n = dynamic_cast<NURBSSurfaceObject*>(obj);
  if (!n && obj) n = dynamic_cast<NURBSSurfaceObject*>(obj->Eval(t).obj);
  if (!n) return false;
  NURBSSet& own = n->GetNURBSSet();
  for (int i = 0; i < own.GetNumObjects(); ++i) set.AppendObject(own.GetShared(i));
  return true;
}

// ---- Persistence ----------------------------------------------------------------

namespace {
// These ids are stored in files. The loaders skip ids they do not know, so changing a value here
// silently drops that data from existing files.
constexpr uint16_t NURBS_STEPS_CHUNK = 0x2200;
constexpr uint16_t NURBS_SURFACE_CHUNK = 0x2210;  // holds the chunks below
constexpr uint16_t NURBS_POINT_CHUNK = 0x2220;    // holds name and position
constexpr uint16_t ENTRY_NAME_CHUNK = 0x2230;
constexpr uint16_t SURF_HEADER_CHUNK = 0x2211;  // u order, v order, u CVs, v CVs, material id
constexpr uint16_t SURF_UKNOTS_CHUNK = 0x2212;
constexpr uint16_t SURF_VKNOTS_CHUNK = 0x2213;
constexpr uint16_t SURF_CVS_CHUNK = 0x2214;
constexpr uint16_t SURF_WEIGHTS_CHUNK = 0x2215;
constexpr uint16_t POINT_POS_CHUNK = 0x2221;

void SaveName(ISave* isave, const std::string& name) {
  isave->BeginChunk(ENTRY_NAME_CHUNK);
  isave->WriteString(name);
  isave->EndChunk();
}

// Collects the chunks in any order and builds the surface only after the last one. Missing weights
// become 1, while a missing header, knot vector or CV array makes the load fail.
IOResult LoadSurface(ILoad* iload, NURBSSet& set) {
  int32_t header[5] = {0, 0, 0, 0, 0};
  std::vector<double> uk, vk, w;
  std::vector<Point3> cvs;
  std::string name;
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    IOResult r = IO_OK;
    switch (iload->CurChunkID()) {
      case SURF_HEADER_CHUNK:
        for (int32_t& h : header)
          if (r == IO_OK) r = iload->ReadValue(h);
        break;
      case SURF_UKNOTS_CHUNK:
        r = chunks::ReadArray(iload, uk);
        break;
      case SURF_VKNOTS_CHUNK:
        r = chunks::ReadArray(iload, vk);
        break;
      case SURF_CVS_CHUNK:
        r = chunks::ReadArray(iload, cvs);
        break;
      case SURF_WEIGHTS_CHUNK:
        r = chunks::ReadArray(iload, w);
        break;
      case ENTRY_NAME_CHUNK:
        r = iload->ReadString(name);
        break;
      default:
        break;
    }
    if (r != IO_OK || iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  // IO_END is the normal end of the enclosing chunk; any other result is handed to the caller.
  if (res != IO_END) return res;
  auto s = std::make_shared<NURBSSurface>();
  // Counts from the file are checked against the arrays before anything is sized by them.
  if (header[2] <= 0 || header[3] <= 0 || int64_t(header[2]) * header[3] != int64_t(cvs.size()))
    return IO_ERROR;
  // Applies the same checks as for surfaces made in code, so knots from a file cannot lead Basis
  // outside its arrays.
  if (!s->SetSurface(header[0], header[1], header[2], header[3], std::move(uk), std::move(vk),
                     std::move(cvs), std::move(w)))
    return IO_ERROR;
  s->MatID(MtlID(header[4]));
  s->SetName(name);
  set.AppendObject(s);
  return IO_OK;
}

IOResult LoadPoint(ILoad* iload, NURBSSet& set) {
  auto p = std::make_shared<NURBSPoint>();
  std::string name;
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    IOResult r = IO_OK;
    if (iload->CurChunkID() == POINT_POS_CHUNK)
      r = iload->ReadValue(p->pos);
    else if (iload->CurChunkID() == ENTRY_NAME_CHUNK)
      r = iload->ReadString(name);
    if (r != IO_OK || iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  if (res != IO_END) return res;
  p->SetName(name);
  set.AppendObject(p);
  return IO_OK;
}
}  // namespace

IOResult NURBSSurfaceObject::Save(ISave* isave) {
  isave->BeginChunk(NURBS_STEPS_CHUNK);
  isave->WriteValue(int32_t(tessSteps_));
  isave->EndChunk();
  for (int k = 0; k < set_.GetNumObjects(); ++k) {
    NURBSObject* o = set_.GetNURBSObject(k);
    // Null entries are not written, so objects behind one have a lower index after reloading.
    if (!o) continue;
    if (o->GetType() == kNPoint) {
      isave->BeginChunk(NURBS_POINT_CHUNK);
      SaveName(isave, o->GetName());
      isave->BeginChunk(POINT_POS_CHUNK);
      isave->WriteValue(static_cast<NURBSPoint*>(o)->pos);
      isave->EndChunk();
      isave->EndChunk();
    } else if (IsNURBSSurfaceType(o->GetType())) {
      auto* s = static_cast<NURBSSurface*>(o);
      std::vector<Point3> cvs;
      std::vector<double> w;
      // Written row by row with u fastest, the order in which SetSurface takes the arrays back.
      for (int j = 0; j < s->GetNumVCVs(); ++j)
        for (int i = 0; i < s->GetNumUCVs(); ++i) {
          cvs.push_back(s->GetCV(i, j));
          w.push_back(s->GetWeight(i, j));
        }
      isave->BeginChunk(NURBS_SURFACE_CHUNK);
      SaveName(isave, o->GetName());
      isave->BeginChunk(SURF_HEADER_CHUNK);
      for (int32_t h :
           {s->GetUOrder(), s->GetVOrder(), s->GetNumUCVs(), s->GetNumVCVs(), int(s->MatID())})
        isave->WriteValue(h);
      isave->EndChunk();
      chunks::WriteArray(isave, SURF_UKNOTS_CHUNK, s->GetUKnots());
      chunks::WriteArray(isave, SURF_VKNOTS_CHUNK, s->GetVKnots());
      chunks::WriteArray(isave, SURF_CVS_CHUNK, cvs);
      chunks::WriteArray(isave, SURF_WEIGHTS_CHUNK, w);
      isave->EndChunk();
    }
  }
  return IO_OK;
}

// Reads into a local set and step count; the object changes only once the whole input has been
// read without error.
IOResult NURBSSurfaceObject::Load(ILoad* iload) {
  NURBSSet loaded;
  int32_t steps = tessSteps_;
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    IOResult r = IO_OK;
    switch (iload->CurChunkID()) {
      case NURBS_STEPS_CHUNK:
        r = iload->ReadValue(steps);
        break;
      case NURBS_SURFACE_CHUNK:
        r = LoadSurface(iload, loaded);
        break;
      case NURBS_POINT_CHUNK:
        r = LoadPoint(iload, loaded);
        break;
      default:
        break;
    }
    if (r != IO_OK || iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  if (res != IO_END) return res;
  set_ = std::move(loaded);
  SetTessSteps(steps);
  return IO_OK;
}

// ---- Factories -------------------------------------------------------------------

std::shared_ptr<NURBSSurface> MakeNURBSPlane(float length, float width) {
  // One cubic Bezier patch with its CVs at the Greville points: linear in (u, v).
  std::vector<Point3> cvs;
  // The CVs are evenly spaced from edge to edge: a width of 30 puts them at x = -15, -5, 5 and 15.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      cvs.emplace_back(width * (i / 3.0 - 0.5), length * (j / 3.0 - 0.5), 0.0);
  const std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
  auto s = std::make_shared<NURBSSurface>();
  s->SetSurface(4, 4, 4, 4, knots, knots, std::move(cvs));
  return s;
}

std::shared_ptr<NURBSSurface> MakeNURBSSphere(float radius) {
  // The cosine of 45 degrees, the middle weight that makes a quadratic arc an exact quarter
  // circle. Halfway along the arc with CVs (1, 0), (1, 1) and (0, 1), x is (0.25 + 0.5h) / (0.5 +
  // 0.5h) = 0.7071, which lies on the circle.
  const double h = std::sqrt(0.5);
  // The unit circle as nine quadratic rational CVs, and the meridian from pole to pole as five.
  const double cx[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1}, cy[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
  const double cw[9] = {1, h, 1, h, 1, h, 1, h, 1};
  const double mr[5] = {0, 1, 1, 1, 0}, mz[5] = {-1, -1, 0, 1, 1}, mw[5] = {1, h, 1, h, 1};
  std::vector<Point3> cvs;
  std::vector<double> w;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 9; ++i) {
      // Each row is the circle scaled by the meridian's radius. That radius is 0 in the first and
      // last rows, and the first and last columns coincide, so Tessellate finds two poles and a
      // surface closed in u.
      cvs.emplace_back(radius * mr[j] * cx[i], radius * mr[j] * cy[i], radius * mz[j]);
      // A surface of revolution needs the product of both curves' weights.
      w.push_back(cw[i] * mw[j]);
    }
  auto s = std::make_shared<NURBSSurface>();
  // Doubled inner knots separate the arcs: four quarter circles round the axis and two from pole
  // to pole.
  s->SetSurface(3, 3, 9, 5, {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1},
                {0, 0, 0, 0.5, 0.5, 1, 1, 1}, std::move(cvs), std::move(w));
  return s;
}
