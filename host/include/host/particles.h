#pragma once
/// \file Particle systems: the particle interface that every particle system
/// answers (Object::GetInterface(I_PARTICLEOBJ)) and the host's two emitting
/// systems. Particles are known by id; each query gives the particle's state
/// at any time, forwards or backwards, so a caller may sample them freely.
///
/// The emitters are closed-form: particle k is born at a time fixed by the
/// birth rate (or total count) over the emission frames, leaves the node's
/// disc of "radius" along the node's +Z axis within a cone of "spread"
/// degrees, and flies straight at its speed, pulled down by "gravity". Its
/// randomness comes from "seed" and k alone. Parameters read per particle
/// ("life", "speed", "spread", "radius", "size", "gravity" and their
/// variations) are taken at its birth time, so keys change new particles only.
/// Positions are in world space: the node places each particle at its birth.

#include <cstdint>

#include "host/mesh.h"
#include "host/object.h"
#include "host/param_object.h"

/// What a particle system answers to the particle interface request.
class IParticleObject {
 public:
  virtual ~IParticleObject() = default;
  /// The life span in ticks of particle `id` at t. For id −1: the number of
  /// ids in use at t.
  virtual TimeValue ParticleLife(TimeValue t, int id) = 0;
  /// World position of particle `id` at t.
  virtual Point3 ParticlePosition(TimeValue t, int id) = 0;
  virtual float ParticleSize(TimeValue t, int id) = 0;
  /// Age in ticks of particle `id` at t; negative when no particle has the id at t.
  virtual TimeValue ParticleAge(TimeValue t, int id) = 0;
};

/// The particle interface of an object, or null for objects that are no particle system.
inline IParticleObject* GetParticleInterface(Object* obj) {
  return obj ? static_cast<IParticleObject*>(obj->GetInterface(I_PARTICLEOBJ)) : nullptr;
}

// Class ids of the particle systems [GEOMOBJECT].
/// "particle emitter": ids 0 .. count − 1, answered directly by the interface.
constexpr Class_ID PARTICLE_EMITTER_CLASS_ID(0x4AF46A9A, 0x7675162D);
/// "mesh particles": the same emission rendered as one small tetrahedron per
/// particle, whose four faces carry the particle's id as their material id.
constexpr Class_ID MESH_PARTICLES_CLASS_ID(0x0A110050, 0x47454F4D);
/// "particle cache": per-frame particles read from a file (host/particle_cache.h).
constexpr Class_ID PARTICLE_CACHE_CLASS_ID(0x0A110051, 0x47454F4D);

/// Material ids are 16 bits: a mesh particle system has at most this many ids.
constexpr int64_t MESH_PARTICLE_ID_LIMIT = 65536;

/// The emitting particle system. Ids: with "ids" 0 every particle has its
/// own (id k for particle k); with "ids" M > 0 particle k takes id k mod M,
/// and an id always stands for the latest particle born with it, so a new
/// particle takes its id over from an older one, alive or not.
class ParticleEmitter : public ParamObject<GeomObject>, public IParticleObject {
 public:
  enum Param {
    BIRTH_RATE, TOTAL, EMIT_START, EMIT_STOP, LIFE, LIFE_VARIATION, SPEED, SPEED_VARIATION,
    SPREAD, RADIUS, SIZE, SIZE_VARIATION, END_SIZE, GRAVITY, SEED, IDS
  };
  ParticleEmitter();
  Class_ID ClassID() override { return PARTICLE_EMITTER_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "particle emitter"; }
  /// The particle interface. The object converts to nothing else: its
  /// particles do not render as geometry.
  void* GetInterface(uint32_t id) override;

  TimeValue ParticleLife(TimeValue t, int id) override;
  Point3 ParticlePosition(TimeValue t, int id) override;
  float ParticleSize(TimeValue t, int id) override;
  TimeValue ParticleAge(TimeValue t, int id) override;

  /// The number of particles born up to t (at most the total).
  int64_t BornBy(TimeValue t);

 protected:
  /// The particle of `id` at t and its state; false when the id has none alive.
  struct State {
    double ageTicks = 0, lifeTicks = 0;
    Point3 position;
    float size = 0;
  };
  bool StateOf(TimeValue t, int64_t id, State& state);
  /// The number of ids in use at t.
  int64_t IdsInUse(TimeValue t);
  /// The id space: 0 for one id per particle.
  virtual int64_t IdCount();
};

/// The emitter whose particles render as meshes: its render mesh (and its
/// triangle-mesh conversion) holds one tetrahedron of the particle's size
/// per living particle, each face's material id the particle's id. It has
/// at most MESH_PARTICLE_ID_LIMIT ids ("ids" 0 means that many).
class MeshParticles : public ParticleEmitter {
 public:
  Class_ID ClassID() override { return MESH_PARTICLES_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "mesh particles"; }
  bool CanConvertToType(const Class_ID& type) override;
  /// A new TriObject with the render mesh of the object's first node.
  Object* ConvertToType(TimeValue t, const Class_ID& type) override;
  /// A new mesh the caller deletes; null when the memory budget refuses it.
  Mesh* GetRenderMesh(TimeValue t, INode* node, View& view, bool& needDelete) override;

 protected:
  int64_t IdCount() override;
};

/// The first node whose object is `obj` (directly or under modifiers); null when none.
INode* FirstNodeOf(Object* obj);
