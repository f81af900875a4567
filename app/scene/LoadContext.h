#pragma once
/// \file What the parts of the scene loader share while one file loads.

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/JsonAt.h"
#include "scene/SceneLoader.h"

class Scene;

struct LoadContext {
  const SceneSource& source;
  std::filesystem::path baseDir;
  Scene& scene;
  LoadedScene& out;
  std::unordered_map<std::string, INode*> nodesByName;
  std::vector<std::string> nodeNames;  ///< in file order, for suggestions

  /// The node named by `name` (a string value); an unknown name fails there
  /// with a suggestion.
  INode* FindNode(const JsonAt& name) const;
};

/// Creates the nodes of "nodes" with their objects and modifiers, then their
/// transforms, parents, targets and space-warp bindings.
void LoadNodes(LoadContext& cx, const JsonAt& nodes);
/// Creates the atmospheric effects of "environment".
void LoadEnvironment(LoadContext& cx, const JsonAt& environment);
/// Creates the render effects of "effects".
void LoadEffects(LoadContext& cx, const JsonAt& effects);
/// Reads "render" (after the nodes, for the camera).
void LoadRenderSettings(LoadContext& cx, const JsonAt& render);
