#pragma once
/// \file Binding a node to a space warp, as a scene file's "spacewarps" asks.

#include "scene/JsonAt.h"

class INode;

/// Binds `node` to the space warp of `warpNode`; fails at `at` when
/// `warpNode` holds no space warp or the warp refuses the node.
void BindSpaceWarp(INode* node, INode* warpNode, const JsonAt& at);
