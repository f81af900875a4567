#pragma once
/// \file Creating objects with the mouse: the host feeds an object's creation
/// callback the clicks and drags of the user in a view, and makes the node
/// when the callback is done.
///
/// Points are numbered: point 0 is the first press, point 1 the next, and so
/// on. A drag sends MOUSE_MOVE with the number of the point being placed; a
/// release (or a click) sends MOUSE_POINT. The callback answers whether
/// creation goes on, is complete, or is called off.

#include <string>
#include <vector>

#include "host/math.h"
#include "host/render.h"

class INode;
class Object;
class ViewExp;

// Mouse messages of a creation.
constexpr int MOUSE_ABORT = 0;
constexpr int MOUSE_POINT = 1;
constexpr int MOUSE_MOVE = 2;
constexpr int MOUSE_FREEMOVE = 3;

// Answers of a creation callback.
constexpr int CREATE_CONTINUE = 1;
constexpr int CREATE_STOP = 0;
constexpr int CREATE_ABORT = -1;

class CreateMouseCallBack {
 public:
  virtual ~CreateMouseCallBack() = default;
  /// One mouse event at screen point m; `mat` is the new node's transform
  /// relative to the view's construction plane, which the callback may set.
  virtual int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) = 0;
};

/// One event of a creation.
struct MouseEvent {
  int msg = MOUSE_POINT;
  int point = 0;
  IPoint2 m;
};

/// Creates `obj` with the mouse in `view`: a node holding it is made first
/// (named from the object's NodeNameBase, made unique), the events are fed
/// to the object's callback in order, and the node's transform follows the
/// callback's matrix on the construction plane. When the callback stops, the
/// node is kept and returned; when it aborts, or the events end before it
/// is done, the node and the object are deleted and null is returned. An
/// object without a callback is refused (null, and the object is deleted).
INode* CreateWithMouse(Object* obj, ViewExp& view, const std::vector<MouseEvent>& events);
