#pragma once
/// \file The host's built-in geometry classes: their class ids, the mesh
/// primitives (plane, box, sphere, cylinder, torus, cone) and the registration
/// of every geometry class (primitives, shapes, NURBS, modifiers, space warps).
///
/// Primitives are procedural: their version-1 block holds the parameters
/// (names in each class's table, readable through IParamBlock::GetLocalName),
/// they evaluate to themselves and convert to a new TriObject the caller owns.
/// Dimensions follow the host's axes: width along X, length along Y, height
/// along Z; boxes, cylinders and cones stand on the XY plane, planes, spheres
/// and tori are centred on the origin. Every primitive has texture coordinates.

#include <mutex>

#include "host/class_id.h"
#include "host/mesh.h"
#include "host/param_object.h"

class ClassDirectory;

// Class ids of the built-in geometry (super class in brackets).
constexpr Class_ID PLANE_CLASS_ID(0x0A110001, 0x47454F4D);     ///< [GEOMOBJECT] "plane"
constexpr Class_ID BOX_CLASS_ID(0x0A110002, 0x47454F4D);       ///< [GEOMOBJECT] "box"
constexpr Class_ID SPHERE_CLASS_ID(0x0A110003, 0x47454F4D);    ///< [GEOMOBJECT] "sphere"
constexpr Class_ID CYLINDER_CLASS_ID(0x0A110004, 0x47454F4D);  ///< [GEOMOBJECT] "cylinder"
constexpr Class_ID TORUS_CLASS_ID(0x0A110005, 0x47454F4D);     ///< [GEOMOBJECT] "torus"
constexpr Class_ID CONE_CLASS_ID(0x0A110006, 0x47454F4D);      ///< [GEOMOBJECT] "cone"
/// [SHAPE] "line": a Bezier spline shape (SplineShape), the class shapes convert to.
constexpr Class_ID splineShapeClassID(0x0A110010, 0x47454F4D);
/// [SHAPE] "linear shape": a polyline shape (LinearShape).
constexpr Class_ID linearShapeClassID(0x0A110011, 0x47454F4D);
constexpr Class_ID CIRCLE_CLASS_ID(0x0A110012, 0x47454F4D);     ///< [SHAPE] "circle"
constexpr Class_ID ARC_CLASS_ID(0x0A110013, 0x47454F4D);        ///< [SHAPE] "arc"
constexpr Class_ID RECTANGLE_CLASS_ID(0x0A110014, 0x47454F4D);  ///< [SHAPE] "rectangle"
constexpr Class_ID HELIX_CLASS_ID(0x0A110015, 0x47454F4D);      ///< [SHAPE] "helix"
// The NURBS surface object uses NURBS_SURFACE_CLASS_ID [GEOMOBJECT] "nurbs surface";
// the triangle mesh object triObjectClassID [GEOMOBJECT] "mesh" (object.h).
constexpr Class_ID BEND_CLASS_ID(0x0A110020, 0x47454F4D);   ///< [OSM] "bend"
constexpr Class_ID NOISE_CLASS_ID(0x0A110021, 0x47454F4D);  ///< [OSM] "noise"
// Space warps: the node-level objects [WSM_OBJECT] and their bindings [WSM].
constexpr Class_ID GRAVITY_CLASS_ID(0x0A110030, 0x47454F4D);  ///< [WSM_OBJECT] "gravity"
constexpr Class_ID WIND_CLASS_ID(0x0A110031, 0x47454F4D);     ///< [WSM_OBJECT] "wind"
constexpr Class_ID WAVE_CLASS_ID(0x0A110032, 0x47454F4D);     ///< [WSM_OBJECT] "wave"
/// [WSM] the wave's binding; gravity and wind bind with GRAVITY_MOD_CLASS_ID and
/// WIND_MOD_CLASS_ID (object.h).
constexpr Class_ID WAVE_MOD_CLASS_ID(0x0A110033, 0x47454F4D);

/// Adds every geometry class of the host (module name "host") to `directory`.
void RegisterGeometryClasses(ClassDirectory& directory);

/// A procedural mesh object: builds its mesh from its parameters, caches it
/// over the parameters' validity and converts to a TriObject.
class SimpleObject : public ParamObject<GeomObject> {
 public:
  ObjectState Eval(TimeValue t) override;
  Interval ObjectValidity(TimeValue t) override;
  /// triObjectClassID, defObjectClassID and the class itself.
  bool CanConvertToType(const Class_ID& type) override;
  /// This object for its own class id, else a new TriObject the caller owns.
  Object* ConvertToType(TimeValue t, const Class_ID& type) override;
  Box3 GetDeformBBox(TimeValue t, const Matrix3* tm = nullptr) override;
  /// A copy of the mesh at time t (safe to call from several threads).
  Mesh MeshAt(TimeValue t);

 protected:
  using ParamObject::ParamObject;
  /// Builds the mesh at t; narrows `valid` by the parameters it reads.
  virtual void BuildMesh(TimeValue t, Mesh& mesh, Interval& valid) = 0;
  void ParamsChanged() override;

 private:
  // Fills the cache for t; the caller holds the lock.
  void UpdateCache(TimeValue t);
  std::mutex mutex_;
  Mesh cache_;
  Interval cacheValid_;  // empty: nothing cached
};

/// A plane in XY facing +Z, centred on the origin, `segments` × `segments` quads.
class PlaneObject : public SimpleObject {
 public:
  enum Param { LENGTH, WIDTH, SEGMENTS };
  PlaneObject();
  Class_ID ClassID() override { return PLANE_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "plane"; }

 protected:
  void BuildMesh(TimeValue t, Mesh& mesh, Interval& valid) override;
};

/// A box on the XY plane; every side cut into `segments` × `segments` quads.
class BoxObject : public SimpleObject {
 public:
  enum Param { LENGTH, WIDTH, HEIGHT, SEGMENTS };
  BoxObject();
  Class_ID ClassID() override { return BOX_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "box"; }

 protected:
  void BuildMesh(TimeValue t, Mesh& mesh, Interval& valid) override;
};

/// A sphere centred on the origin: `segments` around, half as many from pole to
/// pole. "hemisphere" (0 to 0.99) cuts that fraction of the height away from the
/// bottom and closes the cut with a flat cap.
class SphereObject : public SimpleObject {
 public:
  enum Param { RADIUS, SEGMENTS, HEMISPHERE };
  SphereObject();
  Class_ID ClassID() override { return SPHERE_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "sphere"; }

 protected:
  void BuildMesh(TimeValue t, Mesh& mesh, Interval& valid) override;
};

/// A cylinder along +Z from the XY plane, optionally capped at both ends.
class CylinderObject : public SimpleObject {
 public:
  enum Param { RADIUS, HEIGHT, SIDES, HEIGHT_SEGMENTS, CAP };
  CylinderObject();
  Class_ID ClassID() override { return CYLINDER_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "cylinder"; }

 protected:
  void BuildMesh(TimeValue t, Mesh& mesh, Interval& valid) override;
};

/// A torus around the Z axis: "radius1" from the centre to the tube's middle,
/// "radius2" the tube's radius; `segments` around the ring, `sides` around the tube.
class TorusObject : public SimpleObject {
 public:
  enum Param { RADIUS1, RADIUS2, SEGMENTS, SIDES };
  TorusObject();
  Class_ID ClassID() override { return TORUS_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "torus"; }

 protected:
  void BuildMesh(TimeValue t, Mesh& mesh, Interval& valid) override;
};

/// A (truncated) cone along +Z: "radius1" at the base, "radius2" at the top;
/// ends of non-zero radius are capped.
class ConeObject : public SimpleObject {
 public:
  enum Param { RADIUS1, RADIUS2, HEIGHT, SIDES };
  ConeObject();
  Class_ID ClassID() override { return CONE_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "cone"; }

 protected:
  void BuildMesh(TimeValue t, Mesh& mesh, Interval& valid) override;
};
