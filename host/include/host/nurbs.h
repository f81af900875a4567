#pragma once
/// \file NURBS surfaces: the entries of a NURBS set, tensor-product rational
/// B-spline surfaces, and the NURBS surface object (NURBS_SURFACE_CLASS_ID).

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/mesh.h"
#include "host/object.h"

/// Entry type numbers of a NURBS set. Every type above 0x17 is a surface.
enum NURBSType : int {
  kNPoint = 0x01,      ///< a free point
  kNCVCurve = 0x10,    ///< a CV curve (not offered by this host)
  kNCVSurface = 0x18,  ///< a CV surface
};
/// Whether an entry of this type is a surface.
constexpr bool IsNURBSSurfaceType(int type) { return type > 0x17; }

/// One entry of a NURBS set.
class NURBSObject {
 public:
  virtual ~NURBSObject() = default;
  int GetType() const { return type_; }
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  /// A copy of the entry sharing nothing with it.
  virtual std::shared_ptr<NURBSObject> Copy() const = 0;

 protected:
  explicit NURBSObject(int type) : type_(type) {}

 private:
  int type_;
  std::string name_;
};

/// A free point of a NURBS set.
class NURBSPoint : public NURBSObject {
 public:
  explicit NURBSPoint(const Point3& p = Point3()) : NURBSObject(kNPoint), pos(p) {}
  Point3 pos;
  std::shared_ptr<NURBSObject> Copy() const override { return std::make_shared<NURBSPoint>(*this); }
};

/// A tensor-product rational B-spline surface. CV (i, j) is the i-th along u
/// and the j-th along v; a knot vector has CV count + order entries and the
/// parameter range runs from knot order − 1 to knot CV count. The front of the
/// surface is the side of ∂S/∂u × ∂S/∂v.
class NURBSSurface : public NURBSObject {
 public:
  /// An empty surface; Evaluate fails until SetSurface succeeds.
  NURBSSurface() : NURBSObject(kNCVSurface) {}

  /// Sets orders (degree + 1), knots, CVs (u fastest: index i + j · numU) and
  /// weights (empty: all 1). False, changing nothing, when the counts do not
  /// fit, an order is below 2, a knot vector decreases or has an empty range,
  /// or a weight is not positive.
  bool SetSurface(int uOrder, int vOrder, int numU, int numV, std::vector<double> uKnots,
                  std::vector<double> vKnots, std::vector<Point3> cvs,
                  std::vector<double> weights = {});
  bool IsValid() const { return numU_ > 0; }

  int GetUOrder() const { return uOrder_; }
  int GetVOrder() const { return vOrder_; }
  int GetNumUCVs() const { return numU_; }
  int GetNumVCVs() const { return numV_; }
  const std::vector<double>& GetUKnots() const { return uKnots_; }
  const std::vector<double>& GetVKnots() const { return vKnots_; }
  Point3 GetCV(int i, int j) const { return cvs_[i + j * numU_]; }
  void SetCV(int i, int j, const Point3& p) { cvs_[i + j * numU_] = p; }
  double GetWeight(int i, int j) const { return weights_[i + j * numU_]; }
  int NumCVs() const { return numU_ * numV_; }
  /// CV by flat index (i + j · numU).
  Point3& CV(int k) { return cvs_[k]; }

  void GetParameterRange(double& uMin, double& uMax, double& vMin, double& vMax) const;
  /// The point at (u, v) (clamped into the range) and, when asked, the partial
  /// derivatives. False for an invalid surface.
  bool Evaluate(double u, double v, Point3& pt, Point3* dPdU = nullptr,
                Point3* dPdV = nullptr) const;

  MtlID MatID() const { return matID_; }
  void MatID(MtlID id) { matID_ = id; }

  /// Appends the surface as `steps` quads per knot span in each direction,
  /// with (u, v) scaled to [0, 1] as texture coordinates and the surface's
  /// material id on every face.
  void Tessellate(Mesh& mesh, int steps) const;
  std::shared_ptr<NURBSObject> Copy() const override {
    return std::make_shared<NURBSSurface>(*this);
  }

 private:
  int uOrder_ = 0, vOrder_ = 0, numU_ = 0, numV_ = 0;
  std::vector<double> uKnots_, vKnots_;
  std::vector<Point3> cvs_;
  std::vector<double> weights_;
  MtlID matID_ = 0;
};

/// An ordered set of NURBS entries. Entries are shared: a set filled from an
/// object by GetNURBSSet refers to that object's own entries.
class NURBSSet {
 public:
  int GetNumObjects() const { return int(objects_.size()); }
  NURBSObject* GetNURBSObject(int i) { return objects_[i].get(); }
  std::shared_ptr<NURBSObject> GetShared(int i) const { return objects_[i]; }
  /// Appends an entry; returns its index.
  int AppendObject(std::shared_ptr<NURBSObject> obj);
  void Clear() { objects_.clear(); }
  /// A set whose entries are copies of these.
  NURBSSet DeepCopy() const;
  /// Tessellates every surface entry into `mesh` (cleared first), each face
  /// carrying its surface's material id; `steps` quads per knot span.
  void Tessellate(Mesh& mesh, int steps) const;

 private:
  std::vector<std::shared_ptr<NURBSObject>> objects_;
};

/// The most quads per knot span a surface is cut into.
constexpr int MAX_TESS_STEPS = 100;

/// The host's NURBS surface object: a NURBS set evaluated to itself,
/// deformable over the CVs of its surfaces, converting to a TriObject.
class NURBSSurfaceObject : public GeomObject {
 public:
  /// The object's own entries.
  NURBSSet& GetNURBSSet() { return set_; }
  /// Quads per knot span when converted to a mesh (1 to MAX_TESS_STEPS).
  int GetTessSteps() const { return tessSteps_; }
  void SetTessSteps(int steps) { tessSteps_ = std::clamp(steps, 1, MAX_TESS_STEPS); }

  Class_ID ClassID() override { return NURBS_SURFACE_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "nurbs surface"; }
  /// triObjectClassID, defObjectClassID and its own class.
  bool CanConvertToType(const Class_ID& type) override;
  /// Itself when deformable or asked for its own class, else a new TriObject.
  Object* ConvertToType(TimeValue t, const Class_ID& type) override;

  bool IsDeformable() override { return true; }
  int NumPoints() override;
  Point3 GetPoint(int i) override;
  void SetPoint(int i, const Point3& p) override;
  /// A new object with copies of every entry.
  Object* ShallowCopy(ChannelMask channels) override;

  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;

 private:
  NURBSSurface* SurfaceOfPoint(int& i);
  NURBSSet set_;
  int tessSteps_ = 8;
};

/// Fills `set` (cleared first) with the NURBS entries of `obj` at t, shared
/// with the object, so material-id changes reach its tessellation. An object
/// that is not a NURBS surface object is evaluated once at t and tried again.
/// False, with an empty set, when neither holds NURBS.
bool GetNURBSSet(Object* obj, TimeValue t, NURBSSet& set);

/// A flat cubic surface in XY centred on the origin facing +Z: width along X
/// (u), length along Y (v), parameters over [0, 1] mapping linearly to the plane.
std::shared_ptr<NURBSSurface> MakeNURBSPlane(float length, float width);
/// An exact rational sphere around the origin: u around +Z counter-clockwise
/// from +X, v from the south to the north pole, both over [0, 1]; facing outwards.
std::shared_ptr<NURBSSurface> MakeNURBSSphere(float radius);
