#pragma once
/// \file What a light's object entry holds besides its parameters: the kind
/// of shadows it casts ("shadow type", with "shadow map size") and the nodes
/// it lights or leaves out ("include" or "exclude").

#include <string>
#include <vector>

#include "scene/JsonAt.h"

class Object;
struct LoadContext;

/// The keys of a light's entry that are no parameters (none for other objects).
std::vector<std::string> LightDataKeys(Object* obj);
/// Reads those keys of `entry` into the light `obj` (once every node exists,
/// so that the lists can name any node of the file).
void ReadLightData(LoadContext& cx, Object* obj, const JsonAt& entry);
/// "shadow map 512; excludes Wall, Floor"; empty when the light has the defaults.
std::string DescribeLightData(Object* obj);
