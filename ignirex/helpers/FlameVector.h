#pragma once
/// \file What the fire asks of the object of its vector helper node: the
/// flame direction and length that node sets.

#include "host/math.h"
#include "host/time.h"

class INode;

/// Interface number of IFlameVector (Object::GetInterface).
constexpr uint32_t FLAME_VECTOR_INTERFACE = 0x20071999;

class IFlameVector {
 public:
  virtual ~IFlameVector() = default;
  virtual Point3 flameDirection(INode* node, TimeValue t) = 0;
  virtual float flameLength(INode* node, TimeValue t) = 0;
};
