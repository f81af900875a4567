// Picking emitters, gizmos, deflectors and the vector node, with the filters
// of the panel's pick modes.
#include "fire/Fire.h"
#include "flames/FlameGenerator.h"
#include "frame/ClassIds.h"
#include "host/core.h"
#include "host/node.h"
#include "host/undo.h"

namespace {
// The object the node shows at the current time, with its modifiers applied. Node must not be
// null, so callers test it first.
Object* currentObject(INode* node) {
  return node->EvalWorldState(GetCOREInterface()->GetTime()).obj;
}
}  // namespace

std::vector<std::string> Fire::PickRoles() { return {"emitters", "gizmos", "deflectors", "vector"}; }

// The first generator fixes the kind for the whole fire, and a node of another kind is turned
// away. With a generator helper picked first, a mesh is refused until that helper is gone. The
// reason is written only on refusal.
bool Fire::canPickEmitter(INode* node, std::string& reason) {
  if (!node || node == shapeNode_) {
    reason = "the flame shape node cannot emit";
    return false;
  }
  if (refs.indexOf(node) >= 0) {
    reason = "the node is already picked by this fire";
    return false;
  }
  Object* o = currentObject(node);
  Object* base = node->GetObjectRef() ? node->GetObjectRef()->FindBaseObject() : nullptr;
  // -1 stands for no generator yet, which lets a node of any accepted kind through.
  const int first = generators_.empty() ? -1 : generators_.front()->kind();
  // Particle systems and helpers are recognised by their base object. This comes before the
  // geometry test, since a particle system can report the geometry superclass too and would then
  // count as a surface.
  if (base && base->GetInterface(I_PARTICLEOBJ)) {
    if (first == -1 || first == GEN_PARTICLE) return true;
    reason = "a particle system cannot join emitters of another kind";
    return false;
  }
  if (base && base->ClassID() == GENERATOR_HELPER_CLASS_ID) {
    if (first == -1 || first == GEN_SHAPE) return true;
    reason = "a generator helper cannot join emitters of another kind";
    return false;
  }
  if (o && (o->SuperClassID() == SHAPE_CLASS_ID || o->SuperClassID() == GEOMOBJECT_CLASS_ID)) {
    if (first == -1 || first == GEN_EMITTER) return true;
    reason = "a surface or shape cannot join emitters of another kind";
    return false;
  }
  reason = "only meshes, shapes, NURBS surfaces, particle systems and generator helpers emit";
  return false;
}

bool Fire::canPickDeflector(INode* node, std::string& reason) {
  if (!node || node == shapeNode_ || refs.indexOf(node) >= 0) {
    reason = "the node is the flame shape node or already picked by this fire";
    return false;
  }
  Object* o = currentObject(node);
  if (o && o->SuperClassID() == GEOMOBJECT_CLASS_ID) return true;
  reason = "only geometric objects deflect flames";
  return false;
}

bool Fire::PickNode(const std::string& role, INode* node, std::string& reason) {
  if (!node) {
    reason = "no node";
    return false;
  }
  if (role == "emitters") {
    if (!canPickEmitter(node, reason)) return false;
    // The reference goes in first, so that placing the shape node and rebuilding already see the
    // new emitter. Resetting builtTime_ before automaticRebuild keeps the last build from passing
    // as current.
    refs.addReference(node, FIRE_TYPE_EMITTER);
    placeShapeNode(GetCOREInterface()->GetTime());
    builtTime_ = FIRE_NEVER_BUILT;
    automaticRebuild(SHAPE_REDRAW_COMPLETE);
    return true;
  }
  if (role == "gizmos") {
    if (!OKGizmo(node)) {
      reason = "only unused sphere, box and cylinder gizmos restrict a fire";
      return false;
    }
    // The hold turns whatever AppendGizmo records into a single undo step under this name.
    theHold.Begin();
    AppendGizmo(node);
    theHold.Accept("Pick Gizmo");
    return true;
  }
  if (role == "deflectors") {
    if (!canPickDeflector(node, reason)) return false;
    refs.addReference(node, FIRE_TYPE_DEFLECTOR);
    builtTime_ = FIRE_NEVER_BUILT;
    automaticRebuild(SHAPE_REDRAW_COMPLETE);
    return true;
  }
  if (role == "vector") {
    Object* o = currentObject(node);
    if (!o || o->ClassID() != VECTOR_HELPER_CLASS_ID) {
      reason = "only a vector helper sets the flame direction";
      return false;
    }
    // The vector node has a reference slot of its own, so a new pick replaces the old one instead
    // of joining a list.
    ReplaceReference(FIRE_REF_VECTOR_NODE, node, false);
    builtTime_ = FIRE_NEVER_BUILT;
    automaticRebuild(SHAPE_REDRAW_COMPLETE);
    return true;
  }
  reason = "unknown role '" + role + "' (emitters, gizmos, deflectors, vector)";
  return false;
}

std::vector<INode*> Fire::PickedNodes(const std::string& role) {
  std::vector<INode*> nodes;
  // Type 0 covers both "vector", which is answered from vectorNode_ because it is not in the typed
  // list, and an unknown role, which yields an empty result.
  int type = role == "emitters" ? FIRE_TYPE_EMITTER
             : role == "gizmos" ? FIRE_TYPE_GIZMO
             : role == "deflectors" ? FIRE_TYPE_DEFLECTOR
                                    : 0;
  if (role == "vector") {
    if (vectorNode_) nodes.push_back(vectorNode_);
    return nodes;
  }
  if (type == 0) return nodes;
  refs.walk(type, [&](int, const TypedRefList::Entry& e) {
    nodes.push_back(static_cast<INode*>(e.target));
    return true;
  });
  return nodes;
}
