#pragma once
/// \file Scene objects and their evaluation: objects, object states, the
/// geometry pipeline (derived objects with modifiers), space warps and force
/// fields. Concrete geometry (meshes, shapes, NURBS, particles) lives in
/// mesh.h, shape.h, nurbs.h and particles.h.

#include <vector>

#include "host/math.h"
#include "host/reference.h"

class INode;
class Object;
class Modifier;
class ViewExp;
class CreateMouseCallBack;
class Mesh;
struct IPoint2;

/// Channel masks: which parts of an object a modifier touches or a copy takes.
using ChannelMask = uint32_t;
constexpr ChannelMask TOPO_CHANNEL = 1 << 0;
constexpr ChannelMask GEOM_CHANNEL = 1 << 1;
constexpr ChannelMask TEXMAP_CHANNEL = 1 << 2;
constexpr ChannelMask MTL_CHANNEL = 1 << 3;
constexpr ChannelMask SELECT_CHANNEL = 1 << 4;
constexpr ChannelMask SUBSEL_TYPE_CHANNEL = 1 << 5;
constexpr ChannelMask DISP_ATTRIB_CHANNEL = 1 << 6;
constexpr ChannelMask VERTCOLOR_CHANNEL = 1 << 7;
constexpr ChannelMask GFX_DATA_CHANNEL = 1 << 8;
constexpr ChannelMask DISP_APPROX_CHANNEL = 1 << 9;
constexpr ChannelMask EXTENSION_CHANNEL = 1 << 13;
constexpr ChannelMask TM_CHANNEL = 1 << 10;
constexpr ChannelMask GLOBMTL_CHANNEL = 1u << 31;
/// The channels a space warp or the pipeline walk readies: everything but the
/// display channels.
constexpr ChannelMask OBJ_CHANNELS = 0x800027FF;
constexpr ChannelMask ALL_CHANNELS = 0xFFFFFFFF;

// Class ids the pipeline recognises.
/// Objects whose points can be moved one by one (the input type of deformers).
constexpr Class_ID defObjectClassID(0x0000000A, 0);
constexpr Class_ID triObjectClassID(0x0009, 0);
constexpr Class_ID mapObjectClassID(0x0000000B, 0);
/// The derived object that holds a node's space-warp bindings.
constexpr Class_ID WSM_DERIVOB_CLASS_ID_CID(4, 0);
constexpr Class_ID DERIVOB_CLASS_ID(2, 0);
/// Evaluates to itself without a copy (the pipeline does not take ownership of it).
constexpr Class_ID EDITABLE_SURF_CLASS_ID(0x92AAB38C, 0);
constexpr Class_ID NURBS_SURFACE_CLASS_ID(0x76A11646, 0x12A822FB);
// The force space warps of the host.
constexpr Class_ID GRAVITY_MOD_CLASS_ID(0xE523F, 0);
constexpr Class_ID WIND_MOD_CLASS_ID(0xE523D, 0);
// The gizmo helper objects.
constexpr Class_ID SPHERE_GIZMO_CLASS_ID(0x3BC31904, 0x67D74EC7);
constexpr Class_ID CYLINDER_GIZMO_CLASS_ID(0x3BC31904, 0x67D74EC8);
constexpr Class_ID BOX_GIZMO_CLASS_ID(0x3BC31904, 0x67D74EC9);
/// Whether a class id is one of the three gizmo helpers.
constexpr bool IsGizmoClass(const Class_ID& c) {
  return c == SPHERE_GIZMO_CLASS_ID || c == CYLINDER_GIZMO_CLASS_ID || c == BOX_GIZMO_CLASS_ID;
}

/// Interface number of particle systems (Object::GetInterface).
constexpr uint32_t I_PARTICLEOBJ = 0x1050;

/// An object evaluated at a time: the object and, for objects still in their
/// own space, the transform that takes them to world space.
struct ObjectState {
  Object* obj = nullptr;
  Matrix3 tm;                 ///< object-to-world transform still to apply
  bool hasTM = false;         ///< false: the object is in the space its node puts it in
  Interval tmValid = FOREVER;
  ObjectState() = default;
  explicit ObjectState(Object* o) : obj(o) {}
  const Matrix3* GetTM() const { return hasTM ? &tm : nullptr; }
  void SetTM(const Matrix3& m, const Interval& valid) { tm = m; hasTM = true; tmValid = valid; }
  /// Back to "no transform": the geometry is in world space.
  void SetIdentityTM() { tm.IdentityMatrix(); hasTM = false; tmValid = FOREVER; }
};

/// Any object a node can hold: geometry, shapes, helpers, cameras, lights,
/// particle systems, derived objects and space-warp objects.
class Object : public ReferenceTarget {
 public:
  /// The object at time t (a procedural object builds its geometry; a
  /// derived object runs its modifiers).
  virtual ObjectState Eval(TimeValue t) { return ObjectState(this); }
  /// The validity of Eval's result around t.
  virtual Interval ObjectValidity(TimeValue t) { return FOREVER; }
  /// The bottom of a derived-object chain (the object itself otherwise).
  virtual Object* FindBaseObject() { return this; }

  virtual bool CanConvertToType(const Class_ID& type) { return type == ClassID(); }
  /// This object as another type: itself when it already is one, else a new
  /// object the caller owns.
  virtual Object* ConvertToType(TimeValue t, const Class_ID& type) {
    return CanConvertToType(type) ? this : nullptr;
  }

  // Deformation: objects made of points that modifiers move one by one.
  virtual bool IsDeformable() { return false; }
  virtual int NumPoints() { return 0; }
  virtual Point3 GetPoint(int i) { return Point3(); }
  virtual void SetPoint(int i, const Point3& p) {}
  /// Called after SetPoint calls so caches can be rebuilt.
  virtual void PointsWereChanged() {}
  /// Bounding box of the points as deformed, optionally transformed by `tm`.
  virtual Box3 GetDeformBBox(TimeValue t, const Matrix3* tm = nullptr);

  // Pipeline bookkeeping.
  /// A copy sharing nothing that `channels` covers; null when the class cannot copy.
  virtual Object* ShallowCopy(ChannelMask channels) { return nullptr; }
  virtual void ReadyChannelsForMod(ChannelMask channels) {}
  virtual void FreeChannels(ChannelMask channels) {}
  /// Clean-up of a temporary made at time t, before it is deleted.
  virtual void CleanupTemp(TimeValue t) {}
  void LockChannels(ChannelMask m) { lockedChannels_ |= m; }
  void UnlockChannels(ChannelMask m) { lockedChannels_ &= ~m; }
  ChannelMask ChannelsLocked() const { return lockedChannels_; }

  /// Whether this object is a shape (super class SHAPE_CLASS_ID) answering ShapeObject.
  virtual bool IsShapeObject() { return false; }
  /// Whether this is a space-warp object (it can give a force field).
  virtual bool IsWSMObject() { return false; }

  // The viewports (host/viewport.h). Geometry and shapes are drawn by the
  // host; other objects draw and pick themselves here.
  /// Draws the object of `node` at t into the view's graphics window; 0 when done.
  virtual int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) { return 0; }
  /// Tests the object of `node` against the window's hit region at screen
  /// point `p`, logging hits in the view; non-zero when something was hit.
  virtual int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p,
                      ViewExp* vpt) {
    return 0;
  }
  /// The object's box in world space at t as `node` places it.
  virtual void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box);
  /// The object's box in its own space at t.
  virtual void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box);
  /// How the user places a new object of this kind with the mouse; null
  /// when the object is made otherwise.
  virtual CreateMouseCallBack* GetCreateMouseCallBack() { return nullptr; }
  /// The name new nodes of this object are made from (made unique by the host).
  virtual std::string NodeNameBase();

  /// A render starts (or ends) at t: objects that render differently from
  /// how they show in the viewports (particle counts, detail) switch here.
  /// Calls pair up and may nest. The flags are the renderer's; 0 for none.
  virtual int RenderBegin(TimeValue t, unsigned long flags = 0) { return 1; }
  virtual int RenderEnd(TimeValue t) { return 1; }

 private:
  ChannelMask lockedChannels_ = 0;
};

/// What a render mesh is made for: the screen, the world-to-view transform
/// and the projection of view-space points onto the screen. Objects whose
/// render mesh depends on the view (detail, facing) read it.
class View {
 public:
  virtual ~View() = default;
  /// The screen point of a view-space point.
  virtual Point2 ViewToScreen(Point3 p) = 0;
  float screenW = 640, screenH = 480;
  Matrix3 worldToView;
  Matrix3 affineTM;
};

/// Geometric objects share one super class.
class GeomObject : public Object {
 public:
  SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
  /// The mesh that renders the object of `node` at t, in the object's own
  /// space; null when it has none. With `needDelete` set the mesh is a copy
  /// the caller deletes; otherwise it belongs to the object and stays good
  /// until the object changes or is evaluated again. By default the mesh of
  /// the object's triangle-mesh conversion.
  virtual Mesh* GetRenderMesh(TimeValue t, INode* node, View& view, bool& needDelete);
};

/// Per-application data a modifier keeps for one object it modifies.
struct ModContext {
  Matrix3 tm;        ///< the modifier's gizmo space relative to the object
  Box3 box;          ///< the object's box when the modifier was applied
  void* localData = nullptr;
};

/// An object-space modifier or a space-warp binding (world-space modifier).
class Modifier : public ReferenceTarget {
 public:
  /// The class of object the modifier works on (defObjectClassID for deformers).
  virtual Class_ID InputType() { return defObjectClassID; }
  /// Modifies the object in `os` at t; `node` is given for space warps.
  virtual void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) = 0;
  /// Which channels the modifier changes.
  virtual ChannelMask ChannelsChanged() { return GEOM_CHANNEL; }
  /// Around t, the span over which the modifier's effect stays the same; by
  /// default only t itself, so a modifier that animates is never cached wrongly.
  virtual Interval LocalValidity(TimeValue t) { return Interval(t, t); }
  SClass_ID SuperClassID() override { return OSM_CLASS_ID; }

  /// The flag byte; bit 0x20 disables the modifier.
  uint8_t Flags() const { return flags_; }
  bool IsEnabled() const { return !(flags_ & MOD_DISABLED); }
  void SetEnabled(bool on) { flags_ = on ? flags_ & ~MOD_DISABLED : flags_ | MOD_DISABLED; }
  static constexpr uint8_t MOD_DISABLED = 0x20;

  /// Writes the modifier's flags.
  IOResult Save(ISave* isave) override;
  /// Reads the flag chunk when it comes next; later chunks are the subclass's.
  IOResult Load(ILoad* iload) override;

 private:
  uint8_t flags_ = 0;
};

class ForceField;
class SimpleWSMMod;

/// A space-warp object: the node-level object a space-warp modifier binds to.
class WSMObject : public Object {
 public:
  SClass_ID SuperClassID() override { return WSM_OBJECT_CLASS_ID; }
  bool IsWSMObject() override { return true; }
  /// The force this warp exerts on `node` (the caller deletes it); null when none.
  virtual ForceField* GetForceField(INode* node) { return nullptr; }
  /// A new binding of this warp's node `warpNode`, to be bound to the nodes it
  /// acts on (INode::BindSpaceWarp); null when the warp offers none.
  virtual SimpleWSMMod* CreateWSMMod(INode* warpNode) { return nullptr; }
};

/// A force acting on particles (and flame points).
class ForceField {
 public:
  virtual ~ForceField() = default;
  /// Force at time t on a particle at `pos` moving with `vel`.
  virtual Point3 Force(TimeValue t, const Point3& pos, const Point3& vel, int index) = 0;
  virtual void DeleteThis() { delete this; }
};

/// A space-warp binding on a node: refers to the space warp's node and asks
/// its object for the warp at a time.
class SimpleWSMMod : public Modifier {
 public:
  SClass_ID SuperClassID() override { return WSM_CLASS_ID; }
  /// The space-warp node this binding refers to.
  virtual INode* GetWSMNode() = 0;
  /// The space warp's object evaluated at t.
  WSMObject* GetWSMObject(TimeValue t);
};

/// A derived object: a base object with a stack of modifiers. Modifier 0 is
/// the top of the stack (applied last).
class IDerivedObject : public Object {
 public:
  virtual int NumModifiers() = 0;
  virtual Modifier* GetModifier(int i) = 0;
  virtual ModContext* GetModContext(int i) = 0;
  /// The object this one derives from (possibly another derived object).
  virtual Object* GetObjRef() = 0;
};
