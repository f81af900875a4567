/*
 * Moves a scene between the host and its binary file, and picks the reader for a path. Saving
 * passes on the host's current scene and takes just the settings from the LoadedScene. Loading has
 * the host read the file first, then lists what its current scene holds and gathers warnings about
 * particle caches and atmospherics.
 */
#include "scene/BinaryScene.h"

#include <filesystem>

#include "host/atmospheric.h"
#include "host/core.h"
#include "host/effect.h"
#include "host/node.h"
#include "host/scene.h"
#include "host/scene_file.h"
#include "scene/FireShapeNodeEntry.h"
#include "scene/ParticleCacheData.h"

// Case counts, and a bare ".irs" does not match: something must stand before the extension.
bool IsBinarySceneFile(const std::string& path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".irs") == 0;
}

void SaveBinaryScene(const LoadedScene& scene, const std::string& path) {
  Interface* ip = GetCOREInterface();
  SceneFileSettings s;
  s.width = scene.render.width;
  s.height = scene.render.height;
  s.firstFrame = scene.render.firstFrame;
  s.lastFrame = scene.render.lastFrame;
  // The file's settings hold the camera as a node, the render settings hold it by name; an empty
  // name means no camera.
  s.camera = scene.render.camera.empty() ? nullptr : ip->GetINodeByName(scene.render.camera);
  s.output = scene.render.output;
  s.background = scene.render.background;
  s.volumes = int(scene.render.volumes);
  s.framesPerSecond = scene.framesPerSecond;
  WriteSceneFile(ip->GetScene(), s, path);
}

LoadedScene LoadBinarySceneFile(const std::string& path) {
  const SceneFileSettings s = ReadSceneFile(path);
  // Used after the read, which makes the loaded scene the host's current one; listing earlier
  // would describe the old scene.
  Scene& scene = GetCOREInterface()->GetScene();
  LoadedScene out;
  out.file = path;
  out.folder = std::filesystem::path(path).parent_path();
  out.render.width = s.width;
  out.render.height = s.height;
  out.render.firstFrame = s.firstFrame;
  out.render.lastFrame = s.lastFrame;
  if (s.camera) out.render.camera = s.camera->GetName();
  out.render.output = s.output;
  out.render.background = s.background;
  out.render.volumes = RenderVolumes(s.volumes);
  out.framesPerSecond = s.framesPerSecond;
  for (int i = 0; i < scene.NumNodes(); ++i) {
    INode* node = scene.GetNode(i);
    out.nodes.push_back(node);
    Object* obj = node && node->GetObjectRef() ? node->GetObjectRef()->FindBaseObject() : nullptr;
    if (std::string w = ParticleCacheWarning(obj, "'" + node->GetName() + "' (particle cache)"); !w.empty())
      out.warnings.push_back(std::move(w));
  }
  for (int i = 0; i < scene.NumAtmospheric(); ++i) {
    Atmospheric* a = scene.GetAtmospheric(i);
    out.environment.push_back(a);
    // Without an instance name the label repeats GetName(), as in 'X' (X).
    const std::string name = a->GetInstanceName().empty() ? a->GetName() : a->GetInstanceName();
    for (std::string& w : ForceWarpsOnEmitters(a, "'" + name + "' (" + a->GetName() + ")"))
      out.warnings.push_back(std::move(w));
  }
  for (int i = 0; i < scene.NumEffects(); ++i) out.effects.push_back(scene.GetEffect(i));
  return out;
}

LoadedScene LoadAnySceneFile(const std::string& path) {
  return IsBinarySceneFile(path) ? LoadBinarySceneFile(path) : LoadSceneFile(path);
}
