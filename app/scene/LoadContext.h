#pragma once
/// \file What the parts of the scene loader share while one file loads.

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/JsonAt.h"
#include "scene/SceneLoader.h"

class Scene;
class IEffectLists;

/// An object whose effect lists wait for the environment to be loaded.
struct PendingEffectLists {
  IEffectLists* lists;
  std::string label;  ///< the node, for messages: "'Torch light' (Ignirex Light)"
  JsonAt entry;       ///< the object's entry, where the lists are named
  /// What an empty main list means, for the warning.
  std::string whenEmpty = "it renders unlit";
};

struct LoadContext {
  const SceneSource& source;
  std::filesystem::path baseDir;
  Scene& scene;
  LoadedScene& out;
  std::unordered_map<std::string, INode*> nodesByName;
  std::vector<std::string> nodeNames;  ///< in file order, for suggestions
  std::vector<PendingEffectLists> pendingLists;

  /// The node named by `name` (a string value); an unknown name fails there
  /// with a suggestion.
  INode* FindNode(const JsonAt& name) const;
};

/// Creates the nodes of "nodes" with their objects and modifiers, then their
/// transforms, parents, targets and space-warp bindings.
void LoadNodes(LoadContext& cx, const JsonAt& nodes);
/// Creates the atmospheric effects of "environment".
void LoadEnvironment(LoadContext& cx, const JsonAt& environment);
/// Fills the effect lists of the objects that keep them, by effect name.
void LoadEffectLists(LoadContext& cx);
/// Creates the render effects of "effects".
void LoadEffects(LoadContext& cx, const JsonAt& effects);
/// Reads "render" (after the nodes, for the camera).
void LoadRenderSettings(LoadContext& cx, const JsonAt& render);
