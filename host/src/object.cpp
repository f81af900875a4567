/*
 * Fallback bounds for objects, grown by adding their points one at a time to an empty box, and a
 * checked lookup of the object behind a WSM modifier's node.
 */
#include "host/object.h"

#include "host/node.h"

Box3 Object::GetDeformBBox(TimeValue t, const Matrix3* tm) {
  Box3 box;
  if (!IsDeformable()) return box;
  // Points are transformed before they join, which fits tighter than transforming the finished
  // box.
  for (int i = 0, n = NumPoints(); i < n; ++i) box += tm ? GetPoint(i) * *tm : GetPoint(i);
  return box;
}

void Object::GetLocalBoundBox(TimeValue t, INode*, ViewExp*, Box3& box) {
  box = GetDeformBBox(t);
}

void Object::GetWorldBoundBox(TimeValue t, INode* node, ViewExp*, Box3& box) {
  if (!node) {
    box = GetDeformBBox(t);
    return;
  }
  const Matrix3 tm = node->GetObjectTM(t);
  box = GetDeformBBox(t, &tm);
}

std::string Object::NodeNameBase() {
  std::string name;
  GetClassName(name);
  return name;
}

WSMObject* SimpleWSMMod::GetWSMObject(TimeValue t) {
  INode* node = GetWSMNode();
  if (!node) return nullptr;
  Object* obj = node->EvalWorldState(t).obj;
  return obj && obj->IsWSMObject() ? static_cast<WSMObject*>(obj) : nullptr;
}
