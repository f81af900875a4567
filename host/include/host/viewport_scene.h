#pragma once
/// \file What the host draws of a scene in a view: meshes as their visible
/// edges and shapes as their polylines in their nodes' wire colours, gizmos
/// as their outlines, and every other object as it draws itself.

#include <vector>

#include "host/math.h"
#include "host/time.h"

class INode;
class Scene;
class ViewExp;

/// Draws every node of `scene` that is not hidden, at t, into the view's
/// graphics window. Meshes and shapes take the node's wire colour (the
/// selection colour when selected, the freeze colour when frozen); gizmos
/// their outline in the gizmo colour; other objects draw themselves
/// (Object::Display), and one that draws nothing gets a marker at its pivot
/// in the colour of its kind (cameras, lights, space warps, helpers). A
/// mesh whose edges the memory budget refuses is left out and the refusal
/// kept for the caller (GetMemoryBudget()->TakeRefusal()).
void DrawSceneNodes(Scene& scene, TimeValue t, ViewExp& view);

/// The construction grid on world XY: lines every `spacing` out to `extent`
/// from the origin in the grid colour, the two axes in the axis colour (at
/// most 201 lines each way: a spacing too fine for the extent widens).
void DrawGrid(ViewExp& view, float spacing, float extent);

/// The box around what `nodes` hold at t: their points in world space, or
/// their pivots for objects without points. Empty for no nodes.
Box3 NodesBox(const std::vector<INode*>& nodes, TimeValue t);
