#pragma once
/// \file The host's binary scene file (.irs): one chunked stream holding a
/// header with the format version, the classes the file uses, every object
/// reachable from the scene (its class, its references by object index and
/// its own chunks), the node hierarchy, the effect lists and the render
/// settings.
///
/// Loading never trusts the file: every length, count and index is checked
/// against what is left of its chunk and against what the file holds. A
/// damaged or truncated file is refused with a SceneFileError that names
/// the chunk and the offset, and the scene in memory stays as it was.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/class_id.h"
#include "host/math.h"
#include "host/time.h"

class ClassDirectory;
class INode;
class Scene;

/// The format version this host writes; files of a later version are refused.
constexpr uint32_t SCENE_FILE_VERSION = 1;

/// What the file keeps for rendering, filled by the application.
struct SceneFileSettings {
  int width = 640;
  int height = 480;
  int firstFrame = 0;
  int lastFrame = 0;
  /// The camera node, a node of the scene; null for none.
  INode* camera = nullptr;
  /// The output file pattern; empty for none.
  std::string output;
  Color background;
  /// Frames per second; a divisor of 4800 (the ticks per frame follow from it).
  int framesPerSecond = 30;
  /// How the atmospheric effects meet a ray (RenderVolumes: 0 shade, 1
  /// march); files written before it was kept read as 0.
  int volumes = 0;
};

/// A scene file that cannot be written or read. For a damaged file, what()
/// names the file, the chunk and the offset where reading stopped.
class SceneFileError : public std::runtime_error {
 public:
  SceneFileError(const std::string& message, uint16_t chunkId = 0, size_t offset = 0)
      : std::runtime_error(message), chunkId_(chunkId), offset_(offset) {}
  /// The chunk being read when the damage showed (0 at the top level).
  uint16_t chunkId() const { return chunkId_; }
  /// The byte offset from the start of the file.
  size_t offset() const { return offset_; }

 private:
  uint16_t chunkId_;
  size_t offset_;
};

/// The scene as file bytes. Objects are saved through their Save calls;
/// throws SceneFileError when an object has no registered class or its Save fails.
std::vector<uint8_t> WriteSceneBytes(Scene& scene, const SceneFileSettings& settings);
/// Writes the file whole or not at all (through a temporary beside it);
/// a failure throws SceneFileError with the path and the reason.
void WriteSceneFile(Scene& scene, const SceneFileSettings& settings, const std::string& path);

/// Loads scene bytes into a fresh scene that becomes the host's current
/// scene (GetCOREInterface()); the old scene is deleted once the load has
/// succeeded. Objects are created through TheClassDirectory() with the
/// loading flag, read through their Load calls, given their references,
/// back-patched, and then the post-load callbacks run by priority. The
/// frame rate becomes the file's. On any problem a SceneFileError names
/// the place; the objects made so far are deleted and the old scene, the
/// frame rate and the current time are as they were. `name` names the
/// bytes in messages. Loading records no undo.
SceneFileSettings ReadSceneBytes(const uint8_t* data, size_t size, const std::string& name);
/// ReadSceneBytes of a file; files above 1 GiB are refused.
SceneFileSettings ReadSceneFile(const std::string& path);

/// What a scene file holds, read without creating anything.
struct SceneFileSummary {
  struct ClassUse {
    SClass_ID superClass;
    Class_ID classId;
    std::string name;
    int objects = 0;         ///< objects of the class in the file
    bool available = false;  ///< whether a registered class answers it
  };
  uint32_t version = 0;
  std::vector<ClassUse> classes;
  int objects = 0;
  int nodes = 0;
  int atmospherics = 0;
  int effects = 0;
};
/// Reads the file's header, classes and lists; a damaged file throws
/// SceneFileError as ReadSceneFile would.
SceneFileSummary SummarizeSceneFile(const std::string& path);

/// Registers the classes a scene file needs besides the objects' own:
/// nodes, transform controllers, keyframe controllers, parameter blocks and
/// derived objects (module name "host", not public).
void RegisterSceneClasses(ClassDirectory& directory);
