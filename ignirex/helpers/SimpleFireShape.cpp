// The flame shape: refilled from its fire's flames, copied without its
// fire, saved with its fire's reference id.
#include "helpers/SimpleFireShape.h"

#include <new>

#include "fire/Fire.h"
#include "frame/ClassIds.h"
#include "host/node.h"
#include "shared/FlameLines.h"

// Presents a fire's flames to the host as an ordinary polyline shape. When the host evaluates the
// shape, a fire set to automatic update is asked to rebuild its shape node, and fillFromFire
// replaces the polylines with the current flames. The fire pointer is a plain link that setFire
// and fireGone change. Saving stores the fire's reference id, loading has it patched back, and
// copies take the lines and shape settings but no fire.
Animatable* CreateSimpleFireShape(bool) { return new (std::nothrow) SimpleFireShape; }

Class_ID SimpleFireShape::ClassID() { return copying_ ? linearShapeClassID : FLAME_SHAPE_CLASS_ID; }

void* SimpleFireShape::GetInterface(uint32_t id) {
  if (id == FLAME_SHAPE_INTERFACE) return static_cast<IFlameShape*>(this);
  return LinearShape::GetInterface(id);
}

namespace {
int updateTypeOf(Fire* fire, TimeValue t) {
  int type = 0;
  Interval valid = FOREVER;
  fire->GetPBValue(PB_UPDATE_TYPE, t, type, valid);
  return type;
}
}  // namespace

ObjectState SimpleFireShape::Eval(TimeValue t) {
  // A render has built the fire for its frame: a viewport build now would
  // replace the flames the frame is being shaded and lit with.
  if (fire_ && fire_->hasBlocks() && !fire_->rendering() && updateTypeOf(fire_, t) == UPDATE_AUTOMATIC &&
      fire_->busyCount() == 0) {
    // Raising the count makes a nested Eval during the rebuild fail the busyCount test above, so
    // the rebuild cannot start itself again.
    fire_->raiseBusy();
    fire_->rebuildShapeNode(false, t, SHAPE_REDRAW_NONE);
    fire_->lowerBusy();
  }
  return ObjectState(this);
}

Interval SimpleFireShape::ObjectValidity(TimeValue t) {
  if (!fire_ || !fire_->hasBlocks()) return LinearShape::ObjectValidity(t);
  if (updateTypeOf(fire_, t) == UPDATE_MANUAL) return FOREVER;
  const TimeValue built = fire_->builtTime();
  // Valid only for the instant of the last build: a fire built at time 800 gives 800 to 800, so
  // another time calls for a new evaluation. A manual fire answers FOREVER instead, as time alone
  // does not refill it.
  return Interval(built, built);
}

void SimpleFireShape::copyLinearData(LinearShape& to) {
  copying_ = true;
  to.shape = shape;
  to.SetRenderable(GetRenderable());
  to.SetThickness(GetThickness());
  to.SetGenUVs(GetGenUVs());
  copying_ = false;
}

ReferenceTarget* SimpleFireShape::Clone(RemapDir&) {
  auto* copy = new (std::nothrow) SimpleFireShape;
  if (copy) copyLinearData(*copy);
  return copy;
}

Object* SimpleFireShape::ShallowCopy(ChannelMask) {
  auto* copy = new (std::nothrow) SimpleFireShape;
  if (copy) copyLinearData(*copy);
  return copy;
}

IOResult SimpleFireShape::Save(ISave* isave) {
  isave->BeginChunk(FLAME_SHAPE_FIRE_CHUNK);
  // -1 stands for no fire, and Load starts from the same value.
  const int32_t id = fire_ ? isave->GetRefID(fire_) : -1;
  isave->WriteValue(id);
  isave->EndChunk();
  return LinearShape::Save(isave);
}

IOResult SimpleFireShape::Load(ILoad* iload) {
  // The fire's chunk must come first, as Save writes it; the linear shape then reads the rest.
  if (iload->OpenChunk() != IO_OK || iload->CurChunkID() != FLAME_SHAPE_FIRE_CHUNK) return IO_ERROR;
  int32_t id = -1;
  if (iload->ReadValue(id) != IO_OK || iload->CloseChunk() != IO_OK) return IO_ERROR;
  iload->RecordBackpatch(id, &fire_);
  return LinearShape::Load(iload);
}

void SimpleFireShape::fillFromFire(Fire* fire, TimeValue t) {
  if (!fire) return;
  INode* node = fire->shapeNode();
  // The inverse takes flame points into the node's object space, so the node's own transform puts
  // them back where the fire placed them.
  const Matrix3 M = node ? Inverse(node->GetObjTMAfterWSM(t)) : Matrix3();
  shape.NewShape();
  const FlameRecord* flames = fire->flames();
  const int count = flames ? fire->flameRecordCount() : 0;
  int lines = 0;
  // Counts the lines first so that the space is reserved once. The filling loop must use the same
  // test.
  for (int k = 0; k < count; ++k) lines += flameHasLine(flames[k]) ? 1 : 0;
  shape.lines.reserve(size_t(lines));
  for (int k = 0; k < count; ++k) {
    const FlameRecord& r = flames[k];
    if (!flameHasLine(r)) continue;
    PolyLine& line = shape.NewLine();
    for (int i = 0; i < r.pointCount; ++i)
      if (flamePointPresent(r, i)) line.Append(r.points[i] * M);
  }
  // Sent only after the refill, even when there are no flames, so that dependents see the finished
  // or emptied shape.
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  if (node) node->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}
