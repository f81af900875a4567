#pragma once
/// \file Picking nodes into an object's lists by role: what a panel's pick
/// buttons do, offered to the host so a scene file can do it too. An object
/// that keeps node lists answers GetInterface(NODE_PICKING_INTERFACE).

#include <string>
#include <vector>

class INode;

constexpr uint32_t NODE_PICKING_INTERFACE = 0x4E504B31;

class INodePicking {
 public:
  virtual ~INodePicking() = default;
  /// The roles this object takes nodes for (for example "emitters").
  virtual std::vector<std::string> PickRoles() = 0;
  /// Adds `node` in `role`. False with a reason the user can act on when the
  /// node is refused (a wrong kind of object, already picked, unknown role).
  virtual bool PickNode(const std::string& role, INode* node, std::string& reason) = 0;
  /// The nodes picked in `role`, in list order.
  virtual std::vector<INode*> PickedNodes(const std::string& role) = 0;
};
