/*
 * Builds the mesh on demand and keeps it with the interval over which it holds. Eval,
 * ObjectValidity, GetDeformBBox and MeshAt all bring the cache up to date through UpdateCache,
 * each under the same mutex. ParamsChanged only empties the interval, so the next query does the
 * rebuilding.
 */
#include "host/primitives.h"

// The caller must hold mutex_: both cache fields are read and replaced here without locking.
void SimpleObject::UpdateCache(TimeValue t) {
  if (cacheValid_.InInterval(t)) return;
  Interval valid = FOREVER;
  Mesh mesh;
  BuildMesh(t, mesh, valid);
  cache_ = std::move(mesh);
  // Whatever the parameters say, the mesh holds at least at t itself.
  cacheValid_ = valid.InInterval(t) ? valid : Interval(t, t);
}

ObjectState SimpleObject::Eval(TimeValue t) {
  std::lock_guard lock(mutex_);
  UpdateCache(t);
  return ObjectState(this);
}

Interval SimpleObject::ObjectValidity(TimeValue t) {
  std::lock_guard lock(mutex_);
  UpdateCache(t);
  return cacheValid_;
}

bool SimpleObject::CanConvertToType(const Class_ID& type) {
  return type == triObjectClassID || type == defObjectClassID || type == ClassID();
}

Object* SimpleObject::ConvertToType(TimeValue t, const Class_ID& type) {
  if (type == ClassID()) return this;
  if (type != triObjectClassID && type != defObjectClassID) return nullptr;
  TriObject* tri = CreateNewTriObject();
  // MeshAt takes the lock itself, so none is taken here.
  tri->mesh = MeshAt(t);
  return tri;
}

Box3 SimpleObject::GetDeformBBox(TimeValue t, const Matrix3* tm) {
  std::lock_guard lock(mutex_);
  UpdateCache(t);
  return cache_.getBoundingBox(tm);
}

Mesh SimpleObject::MeshAt(TimeValue t) {
  std::lock_guard lock(mutex_);
  UpdateCache(t);
  return cache_;
}

void SimpleObject::ParamsChanged() {
  std::lock_guard lock(mutex_);
  cacheValid_.SetEmpty();
}
