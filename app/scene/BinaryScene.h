#pragma once
/// \file Scenes in the host's binary scene file (.irs): `ignirex save` writes
/// the loaded scene into one, and every command that takes a scene reads
/// one back as it reads a JSON scene.

#include <string>

#include "scene/SceneLoader.h"

/// Whether `path` names a binary scene file (by its extension, ".irs").
bool IsBinarySceneFile(const std::string& path);

/// Writes the host's current scene, which `scene` describes, with its render
/// settings and frame rate into `path`, whole or not at all. Throws
/// SceneFileError (host/scene_file.h).
void SaveBinaryScene(const LoadedScene& scene, const std::string& path);

/// Loads a binary scene file into a fresh scene that becomes the host's
/// current scene. Throws SceneFileError naming the place of any damage; the
/// scene in memory then stays as it was.
LoadedScene LoadBinarySceneFile(const std::string& path);

/// A binary scene file by its extension, else a JSON scene (LoadSceneFile).
LoadedScene LoadAnySceneFile(const std::string& path);
