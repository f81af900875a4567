#pragma once
// What the fuzz targets of whole scenes share: a host session with the
// modules built beside the target (as the command opens them), message
// boxes answered at once, and a folder of the process's own for inputs that
// are read by path.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "scene/SceneLoader.h"

#define FUZZ_CHECK(cond)             \
  do {                               \
    if (!(cond)) __builtin_trap();   \
  } while (0)

/// Opens the session once: the host's classes and the modules of the
/// "plugins" folder beside the program (IGNIREX_PLUGIN_PATH overrides it).
void OpenFuzzSession();

/// A folder of this process's own, removed when the process exits; it holds
/// "tri.obj", a triangle that scene inputs may name.
const std::filesystem::path& FuzzFolder();

/// Writes the bytes to FuzzFolder()/name and returns the file's path.
std::string WriteFuzzFile(const std::string& name, const uint8_t* data, size_t size);

/// Whether the bytes start as a binary scene file does (its header chunk).
bool LooksLikeBinaryScene(const uint8_t* data, size_t size);

/// Loads the bytes as the command loads a scene file: written to a file,
/// ".irs" when they look like a binary scene and ".json" otherwise. Throws
/// what the loaders throw (SceneError, SceneFileError).
LoadedScene LoadFuzzScene(const uint8_t* data, size_t size);
