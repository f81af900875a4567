#pragma once
/// \file Materials and texture maps in scene files: a node's "material"
/// (a material class with its parameters and its map slots), and the map
/// slots of anything that holds maps (a material, a map, the fire's
/// "texture map"). A map entry is a map class with its parameters, its
/// coordinate generator's "coordinates", its "color field" when it has one,
/// and its own map slots.

#include <string>
#include <vector>

#include "scene/JsonAt.h"

class INode;
class ReferenceTarget;

/// The slot names `holder` takes as keys (none when it holds no maps).
std::vector<std::string> MapSlotKeys(ReferenceTarget* holder);
/// Makes a map for every slot key of `entry` and puts it in its slot;
/// `label` names the holder in messages.
void LoadMapSlots(ReferenceTarget* holder, const JsonAt& entry, const std::string& label);
/// Makes the node's material from its "material" entry.
void LoadNodeMaterial(INode* node, const JsonAt& entry);
