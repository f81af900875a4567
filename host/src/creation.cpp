/*
 * Replays a list of mouse events through an object's creation callback, placing the new node after
 * each one by the callback's matrix times the construction plane's; only CREATE_STOP keeps the
 * node, while any other ending deletes it and returns null.
 */
#include "host/creation.h"

#include "host/core.h"
#include "host/node.h"
#include "host/scene.h"
#include "host/viewport.h"

INode* CreateWithMouse(Object* obj, ViewExp& view, const std::vector<MouseEvent>& events) {
  if (!obj) return nullptr;
  Interface* ip = GetCOREInterface();
  CreateMouseCallBack* cb = obj->GetCreateMouseCallBack();
  if (!cb) {
    obj->DeleteMe();
    return nullptr;
  }
  INode* node = ip->CreateObjectNode(obj, ip->MakeNameUnique(obj->NodeNameBase() + "01"));
  const TimeValue t = ip->GetTime();
  Matrix3 mat;
  int result = CREATE_CONTINUE;
  for (const MouseEvent& e : events) {
    result = cb->proc(&view, e.msg, e.point, 0, e.m, mat);
    node->SetNodeTM(t, mat * view.GetConstructionTM());
    if (result != CREATE_CONTINUE) break;
  }
  if (result == CREATE_STOP) return node;
  ip->DeleteNode(node);
  return nullptr;
}
