/*
 * Gives a fire effect a scene node for its flame shape and connects space warps to that node.
 * LoadShapeNode asks the effect for IFireShapeNode and returns at once when it has none. Otherwise
 * it works out from the two keys whether a node is wanted, has the effect make it, registers it in
 * the LoadContext and binds the named warps. Last, it passes the sentences from
 * ForceWarpsOnEmitters on as warnings, which do not stop the load.
 */
#include "scene/FireShapeNodeEntry.h"

#include "host/node.h"
#include "host/node_picking.h"
#include "host/object.h"
#include "host/spacewarps.h"
#include "scene/SpaceWarpBinding.h"
#include "scene/Suggest.h"
#include "shared/FireShapeNode.h"

namespace {

IFireShapeNode* ShapeNodeOf(ReferenceTarget* effect) {
  return static_cast<IFireShapeNode*>(effect->GetInterface(FIRE_SHAPE_NODE_INTERFACE));
}

INode* MakeNode(IFireShapeNode* fire, const JsonAt& at, const std::string& label) {
  INode* node = fire->makeShapeNode();
  if (!node) at.Fail(label + " could not make its flame shape node");
  return node;
}

// The name of "shape node": true keeps the host's, a string names the node.
void NameNode(LoadContext& cx, INode* node, const JsonAt& v) {
  if (v.json().is_string()) {
    const std::string name = v.String();
    if (name.empty()) v.Fail("a node's name cannot be empty");
    if (cx.nodesByName.count(name)) v.Fail("a node named '" + ShortName(name) + "' exists already");
    node->SetName(name);
  }
  // The name is read back from the node, so a kept host name is registered just like a given one.
  // LoadNodes pairs out.nodes with its entries by index, so nothing may be added here before it
  // has created its own nodes.
  cx.nodesByName.emplace(node->GetName(), node);
  cx.nodeNames.push_back(node->GetName());
  cx.out.nodes.push_back(node);
}

}  // namespace

std::vector<std::string> ShapeNodeKeys(ReferenceTarget* effect) {
  if (!ShapeNodeOf(effect)) return {};
  return {"shape node", "spacewarps"};
}

void LoadShapeNode(LoadContext& cx, ReferenceTarget* effect, const JsonAt& entry, const std::string& label) {
  IFireShapeNode* fire = ShapeNodeOf(effect);
  if (!fire) return;
  INode* node = nullptr;
  const std::optional<JsonAt> shape = entry.Find("shape node");
  const std::optional<JsonAt> warps = entry.Find("spacewarps");
  // Warps alone ask for a node. With "shape node" present, true or a name asks for one and false
  // does not; false together with "spacewarps" is refused, even for an empty list.
  bool wanted = warps.has_value();
  if (shape) {
    if (!shape->json().is_boolean() && !shape->json().is_string())
      shape->Expected("true, false or the name of the flame shape node");
    wanted = !shape->json().is_boolean() || shape->Boolean();
    if (!wanted && warps)
      warps->FailAtKey("space warps act on the flame shape node, which \"shape node\": false leaves out");
  }
  if (wanted) {
    // Errors point at "shape node", or at "spacewarps" when that key alone asked for the node. The
    // latter is no string, so NameNode then keeps the host's name.
    node = MakeNode(fire, shape ? *shape : *warps, label);
    NameNode(cx, node, shape ? *shape : *warps);
  }
  // The node cannot be null here: warps without a wanted node have failed above.
  if (warps)
    for (const JsonAt& name : warps->Elements("space-warp node names")) BindSpaceWarp(node, cx.FindNode(name), name);
  for (const std::string& w : ForceWarpsOnEmitters(effect, label)) entry.Warn(w);
}

std::vector<std::string> ForceWarpsOnEmitters(ReferenceTarget* effect, const std::string& label) {
  std::vector<std::string> out;
  auto* picking = static_cast<INodePicking*>(effect->GetInterface(NODE_PICKING_INTERFACE));
  if (!picking || !ShapeNodeOf(effect)) return out;
  for (INode* emitter : picking->PickedNodes("emitters")) {
    // The base object is looked up because modifiers may wrap the emitter's object.
    Object* base = emitter && emitter->GetObjectRef() ? emitter->GetObjectRef()->FindBaseObject() : nullptr;
    if (!base || base->GetInterface(I_PARTICLEOBJ)) continue;
    // The last binding is the first made: file order.
    for (int i = emitter->NumWSMBindings() - 1; i >= 0; --i) {
      SimpleWSMMod* binding = emitter->GetWSMBinding(i);
      INode* warp = binding ? binding->GetWSMNode() : nullptr;
      if (!warp || binding->InputType() != FORCE_INPUT_CLASS_ID) continue;
      out.push_back("the force of '" + warp->GetName() + "' is bound to '" + emitter->GetName() + "', an emitter of " +
                    label + ", where it pushes no flame; bind it to the fire's flame shape node instead: \"spacewarps\": [\"" +
                    warp->GetName() + "\"] on the fire's entry");
    }
  }
  return out;
}
