#pragma once
/// \file What the fire asks of the object of its flame shape node: refill
/// from the fire's flames, and forget the fire when it goes away.

#include "host/time.h"

class Fire;

/// Interface number of IFlameShape (Object::GetInterface).
constexpr uint32_t FLAME_SHAPE_INTERFACE = 0x5A0A4BD1;

class IFlameShape {
 public:
  virtual ~IFlameShape() = default;
  /// The fire whose flames the shape shows.
  virtual void setFire(Fire* fire) = 0;
  /// Refills the polylines from the fire's current flames at t.
  virtual void fillFromFire(Fire* fire, TimeValue t) = 0;
  /// The fire is being deleted.
  virtual void fireGone() = 0;
};
