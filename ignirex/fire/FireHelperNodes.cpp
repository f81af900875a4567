// The nodes a fire makes for itself: a vector helper from its direction and
// length, and the flame shape node that shows its flames.
#include <cmath>

#include "fire/Fire.h"
#include "frame/ClassIds.h"
#include "helpers/FlameShapeLink.h"
#include "helpers/IgnirexVec.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/node.h"

namespace {

/// Wire colour of the flame shape node: red 255, green 150, blue 0.
constexpr uint32_t SHAPE_NODE_WIRE_COLOR = 0x000096FF;

/// A rotation taking +Y onto the unit vector n by the shortest turn.
Matrix3 rotationFromY(const Point3& n) {
  const Point3 y(0, 1, 0);
  const float c = DotProd(y, n);
  if (c < -0.999999f) return RotateZMatrix(PI);  // opposite: half a turn about Z
  // Rodrigues: v -> v + k × v + k × (k × v) / (1 + c), k = y × n.
  const Point3 k = CrossProd(y, n);
  auto turn = [&](const Point3& v) {
    const Point3 kv = CrossProd(k, v);
    return v + kv + CrossProd(k, kv) / (1.0f + c);
  };
  return Matrix3(turn(Point3(1, 0, 0)), turn(y), turn(Point3(0, 0, 1)), Point3());
}

}  // namespace

int Fire::emitterNodeCount() const { return refs.count(FIRE_TYPE_EMITTER); }

INode* Fire::firstEmitterNode() const {
  return static_cast<INode*>(refs.nth(FIRE_TYPE_EMITTER, 0));
}

void Fire::CreateVector() {
  Interface* ip = GetCOREInterface();
  const TimeValue t = ip->GetTime();
  auto* vec = static_cast<IgnirexVec*>(CreateInstance(HELPER_CLASS_ID, VECTOR_HELPER_CLASS_ID));
  if (!vec) return;
  Point3 d(0, 0, 1);
  float length = 0;
  Interval valid = FOREVER;
  GetPBValue(PB_DIRECTION, t, d, valid);
  GetPBValue(PB_LENGTH, t, length, valid);
  // A direction too short to point anywhere points up, as the flames then grow.
  const Point3 n = d.Length() < 0.000001f ? Point3(0, 0, 1) : Normalize(d);
  vec->setIconSize(length, t);
  vec->setLength(length, t);
  vec->rebuildArrow();
  INode* node = ip->CreateObjectNode(vec, ip->MakeNameUnique(vec->NodeNameBase() + "01"));
  Matrix3 tm = rotationFromY(n);
  if (INode* emitter = firstEmitterNode()) tm.SetTrans(emitter->GetNodeTM(t).GetTrans());
  node->SetNodeTM(t, tm);
  ReplaceReference(FIRE_REF_VECTOR_NODE, node, false);
  ip->RedrawViews(t);
}

void Fire::placeShapeNode(TimeValue t) {
  if (!shapeNode_) return;
  if (shapeNode_->GetParentNode() && !shapeNode_->GetParentNode()->IsRootNode())
    shapeNode_->Detach(t, true);
  if (emitterNodeCount() != 1) return;
  INode* emitter = firstEmitterNode();
  if (!emitter || emitter == shapeNode_) return;
  const Matrix3 placement = emitter->GetObjTMBeforeWSM(t);
  // An emitter below the shape node cannot become its parent (AttachChild refuses).
  if (emitter->AttachChild(shapeNode_, false)) shapeNode_->SetNodeTM(t, placement);
}

void Fire::buildShapeNode() {
  if (flameShapeOf(shapeNode_)) return;
  Interface* ip = GetCOREInterface();
  auto* shape = static_cast<Object*>(CreateInstance(SHAPE_CLASS_ID, FLAME_SHAPE_CLASS_ID));
  auto* link = shape ? static_cast<IFlameShape*>(shape->GetInterface(FLAME_SHAPE_INTERFACE)) : nullptr;
  if (!link) {
    if (shape) shape->DeleteMe();
    return;
  }
  link->setFire(this);
  const TimeValue t = ip->GetTime();
  INode* node = ip->CreateObjectNode(shape, ip->MakeNameUnique("IgnirexShapeNode"));
  node->SetWireColor(SHAPE_NODE_WIRE_COLOR);
  ReplaceReference(FIRE_REF_SHAPE_NODE, node, false);
  placeShapeNode(t);
  for (int kind : {INODE_LOCKPOS, INODE_LOCKROT, INODE_LOCKSCL})
    for (int axis : {INODE_LOCK_X, INODE_LOCK_Y, INODE_LOCK_Z}) node->SetTransformLock(kind, axis, true);
}

INode* Fire::makeShapeNode() {
  buildShapeNode();
  return flameShapeOf(shapeNode_) ? shapeNode_ : nullptr;
}
