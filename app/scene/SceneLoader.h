#pragma once
/// \file The scene-description loader: a JSON scene file (docs/scene-format.md)
/// becomes the host's current scene.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/math.h"
#include "host/renderer.h"
#include "host/time.h"
#include "scene/SceneError.h"

class INode;
class Atmospheric;
class Effect;

/// What "render" asks for.
struct RenderSettings {
  int width = 640;
  int height = 480;
  int firstFrame = 0;
  int lastFrame = 0;
  std::string camera;  ///< a node name; empty for none
  std::string output;  ///< the output file pattern; empty for none
  Color background;
  int samples = 1;     ///< anti-aliasing: samples per pixel along each axis
  /// Optional EXR layers: "fire", "crypto" or "all".
  std::vector<std::string> aov;
  /// "shade" (each effect shades its segment) or "march" (the renderer
  /// marches the volumes in depth order).
  RenderVolumes volumes = RenderVolumes::Shade;
};

/// A loaded scene: the file's settings and what it created in the host's
/// current scene (GetCOREInterface()->GetScene()), which owns all of it.
struct LoadedScene {
  std::string file;
  /// Where the file's relative paths start (its folder; empty: the working directory).
  std::filesystem::path folder;
  RenderSettings render;
  int framesPerSecond = 30;
  std::vector<INode*> nodes;              ///< the file's nodes in file order, then the fires' shape nodes
  std::vector<Atmospheric*> environment;  ///< in file order
  std::vector<Effect*> effects;           ///< in file order
  /// What loaded but a user should hear of, one sentence each: a value
  /// outside its parameter's range ("file:line:column: ..."), a fire light
  /// without a fire.
  std::vector<std::string> warnings;
};

/// The scene's own output pattern as a path to write to: a relative pattern
/// starts in the scene file's folder, as the file's OBJ files do. Empty when
/// the scene names no output.
std::string SceneOutputPattern(const LoadedScene& scene);

/// Loads a scene file into a fresh scene that becomes the host's current
/// scene. Classes come from TheClassDirectory() (the caller has loaded the
/// modules). Relative paths in the file (OBJ files) are taken from the
/// file's folder. On any problem a SceneError names the place; the half-built
/// scene is then discarded (the host is left with an empty scene) and the
/// frame rate is restored. Loading records no undo.
LoadedScene LoadSceneFile(const std::string& path);

/// As LoadSceneFile for a text already read; `file` names it in messages and
/// `baseDir` is where relative paths start.
LoadedScene LoadSceneText(std::string_view text, const std::string& file,
                          const std::filesystem::path& baseDir);
