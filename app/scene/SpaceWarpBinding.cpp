/*
 * Attaches a warp's modifier to a node, checking both nodes first so that those failures leave
 * nothing to clean up.
 */
#include "scene/SpaceWarpBinding.h"

#include "host/node.h"
#include "host/object.h"

void BindSpaceWarp(INode* node, INode* warpNode, const JsonAt& at) {
  Object* obj = warpNode->GetObjectRef() ? warpNode->GetObjectRef()->FindBaseObject() : nullptr;
  // The unchecked cast relies on IsWSMObject; a node without an object also yields null and fails
  // below.
  auto* warp = obj && obj->IsWSMObject() ? static_cast<WSMObject*>(obj) : nullptr;
  if (!warp) at.Fail("'" + warpNode->GetName() + "' is not a space warp");
  if (warpNode == node) at.Fail("a space warp cannot act on its own node");
  for (int i = 0; i < node->NumWSMBindings(); ++i)
    if (node->GetWSMBinding(i)->GetWSMNode() == warpNode)
      at.Fail("'" + node->GetName() + "' is already bound to '" + warpNode->GetName() + "'");
  SimpleWSMMod* binding = warp->CreateWSMMod(warpNode);
  if (!binding) at.Fail("the space warp '" + warpNode->GetName() + "' cannot be bound to nodes");
  if (!node->BindSpaceWarp(warpNode, binding)) {
    // Fail does not return, so the refused binding has to be deleted first or it would leak.
    binding->DeleteMe();
    at.Fail("'" + node->GetName() + "' cannot be bound to '" + warpNode->GetName() + "'");
  }
}
