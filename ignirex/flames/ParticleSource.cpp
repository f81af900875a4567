#include "flames/ParticleSource.h"

#include <new>

#include "host/mesh.h"
#include "host/particles.h"

void ParticleSource::begin(Object* object, INode* node, TimeValue t, BuildMode mode) {
  object_ = object;
  node_ = node;
  mode_ = mode;
  if (mode == BUILD_VIEWPORT && object) object->RenderBegin(t, 0);
}

void ParticleSource::end(TimeValue t) {
  if (mode_ == BUILD_VIEWPORT && object_) object_->RenderEnd(t);
}

void DirectParticleSource::prepare(TimeValue t) {
  // Brings the system's state up to t; the validity itself is not needed.
  if (object_) object_->ObjectValidity(t);
}

int32_t DirectParticleSource::count(TimeValue t) {
  IParticleObject* particles = GetParticleInterface(object_);
  return particles ? particles->ParticleLife(t, -1) : 0;
}

namespace {
// The view a render mesh is asked through: a 640 × 480 screen, identity
// transforms, and a projection that drops z.
struct DefaultView : View {
  Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
};
}  // namespace

MeshParticleSource::~MeshParticleSource() { release(0); }

void MeshParticleSource::prepare(TimeValue t) {
  release(t);
  auto* geom = dynamic_cast<GeomObject*>(object_);
  if (!geom) return;
  DefaultView view;
  mesh_ = geom->GetRenderMesh(t, node_, view, needDelete_);
}

void MeshParticleSource::release(TimeValue) {
  if (needDelete_) delete mesh_;
  mesh_ = nullptr;
  needDelete_ = false;
}

int32_t MeshParticleSource::count(TimeValue) { return mesh_ ? mesh_->getNumFaces() : 0; }

int32_t MeshParticleSource::idOf(int32_t i) {
  if (!mesh_ || i < 0 || i >= mesh_->getNumFaces()) return 0;
  return mesh_->getFace(i).getMatID();
}

ParticleSource* createParticleSource(Object* object) {
  const Class_ID id = object ? object->ClassID() : Class_ID(0, 0);
  // The cache numbers its particles 0 .. count − 1 too, and is not limited
  // to the 16-bit ids of mesh faces.
  if (id == PARTICLE_EMITTER_CLASS_ID || id == PARTICLE_CACHE_CLASS_ID)
    return new (std::nothrow) DirectParticleSource;
  return new (std::nothrow) MeshParticleSource;
}
