/*
 * Lets a node's object pick other nodes by role, as named in its scene entry. The base object is
 * asked for its picking interface, and without one there are no roles and nothing is picked. Keys
 * that are not roles are passed over.
 */
#include "scene/ObjectPicks.h"

#include <algorithm>

#include "host/node.h"
#include "host/node_picking.h"
#include "host/object.h"

namespace {

INodePicking* PickingOf(Object* obj) {
  Object* base = obj ? obj->FindBaseObject() : nullptr;
  return base ? static_cast<INodePicking*>(base->GetInterface(NODE_PICKING_INTERFACE)) : nullptr;
}

}  // namespace

std::vector<std::string> ObjectPickKeys(Object* obj) {
  INodePicking* picking = PickingOf(obj);
  return picking ? picking->PickRoles() : std::vector<std::string>();
}

void PickObjectNodes(LoadContext& cx, INode* node, const JsonAt& objectEntry) {
  INodePicking* picking = PickingOf(node->GetObjectRef());
  if (!picking) return;
  const std::vector<std::string> roles = picking->PickRoles();
  for (const auto& [role, value] : objectEntry.Members()) {
    if (std::find(roles.begin(), roles.end(), role) == roles.end()) continue;
    // A single name becomes a list of one, so "Circle" and ["Circle"] take the same path.
    const std::vector<JsonAt> names = value.json().is_array() ? value.Elements("node names") : std::vector<JsonAt>{value};
    for (const JsonAt& name : names) {
      INode* picked = cx.FindNode(name);
      std::string reason;
      if (!picking->PickNode(role, picked, reason))
        name.Fail("'" + node->GetName() + "' cannot pick '" + picked->GetName() + "' as its \"" + role + "\"" +
                  (reason.empty() ? std::string() : ": " + reason));
    }
  }
}
