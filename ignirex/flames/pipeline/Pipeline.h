#pragma once
/// \file The module's own walk of a node's modifier pipeline. The flame code
/// needs geometry and space warps at times other than the host's current
/// one, from worker threads, so it never relies on a node's cached world
/// state: it lists the modifiers and warps itself and runs them.
///
/// Host objects report failures through their results; the host never lets
/// an exception reach module code, so a failing object simply yields the
/// neutral result of the operation (an empty list, a null state, the input
/// point).

#include <string>
#include <vector>

#include "host/object.h"

/// One modifier of a node's stack or space-warp bindings, with its context.
struct ModifierEntry {
  Modifier* modifier;
  ModContext* context;
};

/// Modifiers in the order the host lists them: the top of the stack first.
using ModifierList = std::vector<ModifierEntry>;
/// Force fields; the list owns them (freeForceFields deletes them).
using ForceFieldList = std::vector<ForceField*>;

/// Empties `list`, then appends every enabled space warp bound to `node`.
void collectSpaceWarps(INode* node, ModifierList& list);
/// Empties `list`, then appends every enabled modifier of every derived object
/// below the node's object reference, top first.
void collectObjectModifiers(INode* node, ModifierList& list);
/// Empties `list`, then appends the force field of every enabled force space
/// warp (gravity, wind) bound to `node`, as the warp is at t.
void collectForceFields(INode* node, ForceFieldList& list, TimeValue t);
/// Deletes every force field and empties the list.
void freeForceFields(ForceFieldList& list);
/// 1000000 × the sum of the fields' forces at (t, p, v, particle 0).
Point3 sumForces(Point3 p, Point3 v, TimeValue t, const ForceFieldList& list);
/// `p` pushed through the deforming modifiers of `list` at t, bottom first.
/// Runs shared host modifiers: callers serialise calls on one list.
Point3 deformPoint(Point3 p, TimeValue t, const ModifierList& list);

/// The node's object at t after its object-space modifiers, its object
/// transform before space warps and its space warps: a heap state the caller
/// deletes, whose object is a temporary the caller disposes of (discardTemp)
/// when `owned` is true. Null without an object.
ObjectState* evalNodePipeline(INode* node, TimeValue t, bool& owned);
/// Disposes of an owned temporary pipeline object and clears the pointer.
void discardTemp(Object*& obj, TimeValue t);

/// A deformable object of exactly one point, made on the stack so that space
/// warps can move a single flame point.
class FlamePointObject : public Object {
 public:
  explicit FlamePointObject(const Point3& p) : point_(p) {}
  void GetClassName(std::string& name) override { name = "Tarvo Ignirex pointObject"; }
  ObjectState Eval(TimeValue) override { return ObjectState(this); }
  bool IsDeformable() override { return true; }
  int NumPoints() override { return 1; }
  Point3 GetPoint(int) override { return point_; }
  void SetPoint(int, const Point3& p) override { point_ = p; }

 private:
  Point3 point_;
};
