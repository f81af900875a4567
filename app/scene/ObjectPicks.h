#pragma once
/// \file Nodes that an object of a node picks by role, named in the object's
/// entry: the spline of a generator helper ("spline": "Circle").

#include <string>
#include <vector>

#include "scene/LoadContext.h"

class Object;

/// The keys of an object's entry that name nodes it picks (its picking roles).
std::vector<std::string> ObjectPickKeys(Object* obj);
/// Picks the nodes that `objectEntry` names by role for the object of
/// `node`; a node the object refuses fails at its name with the reason.
void PickObjectNodes(LoadContext& cx, INode* node, const JsonAt& objectEntry);
