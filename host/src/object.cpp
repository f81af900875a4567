#include "host/object.h"

#include "host/node.h"

Box3 Object::GetDeformBBox(TimeValue t, const Matrix3* tm) {
  Box3 box;
  if (!IsDeformable()) return box;
  for (int i = 0, n = NumPoints(); i < n; ++i) box += tm ? GetPoint(i) * *tm : GetPoint(i);
  return box;
}

WSMObject* SimpleWSMMod::GetWSMObject(TimeValue t) {
  INode* node = GetWSMNode();
  if (!node) return nullptr;
  Object* obj = node->EvalWorldState(t).obj;
  return obj && obj->IsWSMObject() ? static_cast<WSMObject*>(obj) : nullptr;
}
