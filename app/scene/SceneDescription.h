#pragma once
/// \file A readable account of a loaded scene, for `ignirex info scene.json`.

#include <string>

#include "scene/SceneLoader.h"

/// The render settings; every node with its object (class and parameters),
/// transform, modifiers and space warps; every atmospheric and render effect
/// with the nodes it picked and the parameters that differ from a fresh
/// object of its class.
std::string DescribeScene(const LoadedScene& scene);
