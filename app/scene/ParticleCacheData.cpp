/*
 * Loads a particle cache from the file its entry names and reports on it afterwards. Reading hands
 * the cache a normalized path, absolute where possible, and raises any message it returns at the
 * "file" value; the two text methods use the cache's stored load error. Objects of other classes
 * are left alone or give empty results.
 */
#include "scene/ParticleCacheData.h"

#include "host/particle_cache.h"

std::vector<std::string> ParticleCacheKeys(Object* obj) {
  if (dynamic_cast<ParticleCache*>(obj)) return {"file"};
  return {};
}

void ReadParticleCacheData(Object* obj, const JsonAt& entry, const std::filesystem::path& baseDir) {
  auto* cache = dynamic_cast<ParticleCache*>(obj);
  if (!cache) return;
  const JsonAt file = entry.Member("file", "a particle cache");
  std::filesystem::path path(file.String());
  if (path.empty()) file.Fail("a particle cache needs the name of its file");
  if (path.is_relative()) path = baseDir / path;
  // Kept whole, so that a saved scene finds the file from anywhere.
  std::error_code ec;
  // With an error code this reports failure instead of throwing, and the path joined above is then
  // used.
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  const std::string message = cache->LoadFile((ec ? path : absolute).lexically_normal().string());
  if (!message.empty()) file.Fail(message);
}

std::string DescribeParticleCache(Object* obj) {
  auto* cache = dynamic_cast<ParticleCache*>(obj);
  if (!cache) return {};
  const ParticleFrames& f = cache->Frames();
  const std::string from = "'" + std::filesystem::path(cache->FilePath()).filename().string() + "'";
  if (!cache->LoadError().empty()) return "not read: " + cache->LoadError();
  // The last frame is computed in 64 bits so the sum cannot overflow: first frame 0 with 60 frames
  // ends at 59.
  return std::to_string(f.fileIds.size()) + (f.fileIds.size() == 1 ? " particle" : " particles") +
         " in frames " + std::to_string(f.firstFrame) + " to " +
         std::to_string(int64_t(f.firstFrame) + f.FrameCount() - 1) + " from " + from;
}

std::string ParticleCacheWarning(Object* obj, const std::string& label) {
  auto* cache = dynamic_cast<ParticleCache*>(obj);
  if (!cache || cache->LoadError().empty()) return {};
  return label + " has no particles: " + cache->LoadError();
}
