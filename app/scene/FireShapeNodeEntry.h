#pragma once
/// \file A fire's flame shape node in a scene file: "shape node" makes it,
/// "spacewarps" binds space warps to it, so that their forces push the
/// flames; and the warning for force warps bound to a fire's emitters
/// instead, where they push no flame.

#include <string>
#include <vector>

#include "scene/LoadContext.h"

class ReferenceTarget;

/// The keys an effect's entry takes for a flame shape node: "shape node"
/// and "spacewarps" for effects that have one, none for others.
std::vector<std::string> ShapeNodeKeys(ReferenceTarget* effect);
/// Reads "shape node" (true, false or the node's name) and "spacewarps"
/// (warp node names; they make the node when "shape node" is absent), then
/// warns at the entry about force warps bound to the effect's emitters.
/// Runs once the effect has picked its emitters.
void LoadShapeNode(LoadContext& cx, ReferenceTarget* effect, const JsonAt& entry, const std::string& label);
/// One sentence per force space warp bound to an emitter of the fire `effect`
/// (particle systems excepted: the warp moves their particles); `label`
/// names the fire.
std::vector<std::string> ForceWarpsOnEmitters(ReferenceTarget* effect, const std::string& label);
