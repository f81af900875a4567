#pragma once
/// \file What a fire offers of its flame shape node to tools outside the
/// module: making the node (the node whose bound force space warps push the
/// flames), and refilling it with the flames of a frame.

#include <cstdint>

#include "host/time.h"

class INode;

/// Interface number of IFireShapeNode (Animatable::GetInterface on a fire).
constexpr uint32_t FIRE_SHAPE_NODE_INTERFACE = 0x2710FFFB;

class IFireShapeNode {
 public:
  virtual ~IFireShapeNode() = default;
  /// The flame shape node, made first when there is none; null when it cannot be made.
  virtual INode* makeShapeNode() = 0;
  /// The flame shape node; null when there is none.
  virtual INode* currentShapeNode() = 0;
  /// Refills the node's lines with the flames of a viewport build at t.
  virtual void refillShapeNode(TimeValue t) = 0;
};
