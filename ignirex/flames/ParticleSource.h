#pragma once
/// \file How the particle flame generator lists a particle system's
/// particles at a time. Particles themselves (position, size, age) are asked
/// of the system's particle interface by id; a source says which ids exist.

#include <cstdint>

#include "fire/BuildMode.h"
#include "host/time.h"

class INode;
class Mesh;
class Object;

class ParticleSource {
 public:
  virtual ~ParticleSource() = default;
  /// Starts listing `object` (the particle system of `node`); for a viewport
  /// build the system is told that a render begins.
  virtual void begin(Object* object, INode* node, TimeValue t, BuildMode mode);
  virtual void end(TimeValue t);
  /// Gathers what the listing at t needs; `release` frees it.
  virtual void prepare(TimeValue t) = 0;
  virtual void release(TimeValue t) {}
  virtual int32_t count(TimeValue t) = 0;
  /// The id of the i-th listed particle; ids may repeat.
  virtual int32_t idOf(int32_t i) = 0;

 protected:
  Object* object_ = nullptr;
  INode* node_ = nullptr;
  BuildMode mode_ = BUILD_RENDER;
};

/// Systems that number their particles 0 .. count − 1: the count comes from
/// the particle-life query for id −1.
class DirectParticleSource : public ParticleSource {
 public:
  void prepare(TimeValue t) override;
  int32_t count(TimeValue t) override;
  int32_t idOf(int32_t i) override { return i; }
};

/// Any other system: its render mesh, whose faces carry their particle's id
/// as material id.
class MeshParticleSource : public ParticleSource {
 public:
  ~MeshParticleSource() override;
  void prepare(TimeValue t) override;
  /// Deletes the mesh when the system made a copy for the caller.
  void release(TimeValue t) override;
  int32_t count(TimeValue t) override;
  int32_t idOf(int32_t i) override;

 private:
  Mesh* mesh_ = nullptr;
  bool needDelete_ = false;
};

/// The source for the particle system `object`.
ParticleSource* createParticleSource(Object* object);
