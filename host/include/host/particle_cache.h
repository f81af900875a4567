#pragma once
/// \file A particle system read from a file that another program wrote: one
/// record per particle and frame. Two plain forms are read:
///
/// - CSV (any other name): a header line naming the columns, in any order,
///   from frame, id, x, y, z (required), size and age (optional); then one
///   line per particle and frame. A line holding only a frame number marks a
///   frame without particles. Blank lines and lines starting with '#' are
///   skipped.
/// - JSON Lines (".jsonl", ".ndjson"): one object per line,
///   {"frame": 3, "id": 7, "position": [x, y, z], "size": 1, "age": 2};
///   {"frame": 4} alone marks a frame without particles.
///
/// Frames are whole numbers and come in increasing order without gaps; ids
/// are 32-bit integers, at most once per frame; sizes default to 1 and ages
/// (in frames, not negative) default to the frames since the particle
/// appeared without a break. Any other content is refused with the file's
/// name, the line and what was expected.
///
/// The particles are ids 0 .. count − 1 of the interface: the file's ids in
/// increasing order (FileId gives them back). Positions are in the node's
/// object space; between frames they are interpolated linearly where the
/// particle is in both, and outside the file's frames there are none.

#include <cstdint>
#include <string>
#include <vector>

#include "host/particles.h"

/// One particle of one frame.
struct CachedParticle {
  int32_t index;  ///< the particle's id for the interface
  float size;
  float age;  ///< frames
  Point3 position;
};

/// The particles of a file, frame by frame.
struct ParticleFrames {
  int32_t firstFrame = 0;
  /// Per frame from firstFrame: the start of its particles in `particles`,
  /// and one more entry for the end.
  std::vector<size_t> frameStart;
  std::vector<CachedParticle> particles;  ///< each frame's sorted by index
  std::vector<int32_t> fileIds;           ///< index → the file's id, increasing

  int32_t FrameCount() const { return frameStart.empty() ? 0 : int32_t(frameStart.size() - 1); }
  /// The particle `index` in frame `frame`, or null.
  const CachedParticle* Find(int64_t frame, int32_t index) const;
};

/// Reads a cache file; throws std::runtime_error "file:line: what" on any
/// fault, and when the memory budget refuses the file's size.
ParticleFrames ReadParticleFile(const std::string& path);

class ParticleCache : public ParamObject<GeomObject>, public IParticleObject {
 public:
  enum Param { FRAME_OFFSET };
  ParticleCache();
  Class_ID ClassID() override { return PARTICLE_CACHE_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "particle cache"; }
  void* GetInterface(uint32_t id) override;

  /// Reads `path`; on failure keeps the particles it had and returns the
  /// message (empty on success).
  std::string LoadFile(const std::string& path);
  const std::string& FilePath() const { return path_; }
  const ParticleFrames& Frames() const { return frames_; }
  /// The file's id of interface id `index`, or −1.
  int64_t FileId(int index) const;

  TimeValue ParticleLife(TimeValue t, int id) override;
  Point3 ParticlePosition(TimeValue t, int id) override;
  float ParticleSize(TimeValue t, int id) override;
  TimeValue ParticleAge(TimeValue t, int id) override;

  /// The file's path, read again when the scene is loaded.
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
  /// Why the file named by a loaded scene could not be read, or empty.
  const std::string& LoadError() const { return loadError_; }

 private:
  /// The particle at t, interpolated between the frames around it.
  bool Sample(TimeValue t, int id, CachedParticle& out);

  std::string path_;
  std::string loadError_;
  ParticleFrames frames_;
};
