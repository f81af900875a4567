// The particle cache object: a file's particles through the particle interface.
#include <cmath>
#include <stdexcept>

#include "host/node.h"
#include "host/particle_cache.h"

namespace {
const ParamSpec kCacheParams[] = {
    {"frame offset", TYPE_FLOAT, 0.0f, false},
};
constexpr uint16_t CACHE_PATH_CHUNK = 0x0200;
}  // namespace

ParticleCache::ParticleCache() : ParamObject(kCacheParams) {}

void* ParticleCache::GetInterface(uint32_t id) {
  // The cast comes before the conversion to void*, so the caller gets the address of the
  // IParticleObject part.
  if (id == I_PARTICLEOBJ) return static_cast<IParticleObject*>(this);
  return ParamObject::GetInterface(id);
}

// Returns an empty string on success and the error text otherwise. If the reader throws, the
// former frames and path stay in place.
std::string ParticleCache::LoadFile(const std::string& path) {
  try {
    frames_ = ReadParticleFile(path);
  } catch (const std::exception& e) {
    return e.what();
  }
  path_ = path;
  loadError_.clear();
  NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
  return {};
}

int64_t ParticleCache::FileId(int index) const {
  return index >= 0 && size_t(index) < frames_.fileIds.size() ? frames_.fileIds[size_t(index)] : -1;
}

bool ParticleCache::Sample(TimeValue t, int id, CachedParticle& out) {
  Interval valid = FOREVER;
  // A positive offset delays the file: at scene frame 4.5 with offset 1, file frame 3.5 is
  // sampled, halfway between frames 3 and 4.
  const double frame = double(t) / GetTicksPerFrame() - double(FloatParam(FRAME_OFFSET, t, valid));
  // Written as a negated test so that NaN fails too; the bound keeps the int64_t conversions below
  // in range.
  if (!(std::fabs(frame) < 4e9)) return false;
  const double f0 = std::floor(frame), fraction = frame - f0;
  const CachedParticle* a = frames_.Find(int64_t(f0), id);
  if (!a) return false;
  out = *a;
  const CachedParticle* b = fraction > 0 ? frames_.Find(int64_t(f0) + 1, id) : nullptr;
  // A younger particle next frame took the id over: no blending between the two.
  if (b && b->age >= a->age) {
    const float w = float(fraction);
    out.position = a->position * (1 - w) + b->position * w;
    out.size = a->size * (1 - w) + b->size * w;
    out.age = a->age * (1 - w) + b->age * w;
  } else {
    // With no partner to blend with, position and size hold still and only the age runs on: 10 at
    // the frame becomes 10.5 halfway.
    out.age = a->age + float(fraction);
  }
  INode* node = FirstNodeOf(this);
  // Positions pass through the first node's transform at t; the size is not scaled.
  if (node) out.position = out.position * node->GetObjectTM(t);
  return true;
}

// An id of -1 asks for the number of ids instead of a life span.
TimeValue ParticleCache::ParticleLife(TimeValue t, int id) {
  if (id == -1) return TimeValue(frames_.fileIds.size());
  // The file tells no life spans: the particle has lived as long as its age.
  return ParticleAge(t, id) < 0 ? 0 : ParticleAge(t, id);
}

Point3 ParticleCache::ParticlePosition(TimeValue t, int id) {
  CachedParticle p;
  return Sample(t, id, p) ? p.position : Point3();
}

float ParticleCache::ParticleSize(TimeValue t, int id) {
  CachedParticle p;
  return Sample(t, id, p) ? p.size : 0.0f;
}

// Turns the age from frames into whole ticks, with -1 for a particle that isn't there at t.
TimeValue ParticleCache::ParticleAge(TimeValue t, int id) {
  CachedParticle p;
  if (!Sample(t, id, p)) return -1;
  const double ticks = std::floor(double(p.age) * GetTicksPerFrame());
  return ticks >= double(TIME_PosInfinity) ? TIME_PosInfinity : TimeValue(ticks);
}

IOResult ParticleCache::Save(ISave* isave) {
  isave->BeginChunk(CACHE_PATH_CHUNK);
  const IOResult res = isave->WriteString(path_);
  isave->EndChunk();
  return res;
}

IOResult ParticleCache::Load(ILoad* iload) {
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    if (iload->CurChunkID() == CACHE_PATH_CHUNK) {
      std::string path;
      if (iload->ReadString(path) != IO_OK) return IO_ERROR;
      // LoadFile sets the path only on success, so it is kept here first: a scene whose particle
      // file can't be read still saves the same path again.
      path_ = path;
      // A file that can't be read leaves its message in loadError_ and doesn't fail the load.
      loadError_ = path.empty() ? std::string() : LoadFile(path);
    }
    if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  return res == IO_END ? IO_OK : res;
}
