/*
 * Gives a mesh-holding object its type conversion, point access, copying and chunk storage, and
 * lets a GeomObject supply a mesh for rendering. When GetRenderMesh sets needDelete the caller
 * owns the mesh; otherwise the mesh still belongs to the object.
 */
#include "host/mesh.h"

#include <new>

#include "host/derived.h"

namespace {
constexpr uint16_t TRIOBJ_MESH_CHUNK = 0x2000;
}  // namespace

bool TriObject::CanConvertToType(const Class_ID& type) {
  return type == triObjectClassID || type == defObjectClassID;
}

Object* TriObject::ConvertToType(TimeValue, const Class_ID& type) {
  return CanConvertToType(type) ? this : nullptr;
}

Mesh* GeomObject::GetRenderMesh(TimeValue t, INode*, View&, bool& needDelete) {
  needDelete = false;
  if (!CanConvertToType(triObjectClassID)) return nullptr;
  Object* converted = ConvertToType(t, triObjectClassID);
  if (!converted) return nullptr;
  Mesh& mesh = static_cast<TriObject*>(converted)->GetMesh();
  if (converted == this) return &mesh;
  // The mesh lives inside the converted object, so it must be copied before that object is
  // discarded. If this allocation fails, the result is null and needDelete stays false.
  Mesh* copy = new (std::nothrow) Mesh(mesh);
  DiscardPipelineTemp(converted, t);
  needDelete = copy != nullptr;
  return copy;
}

Point3 TriObject::GetPoint(int i) {
  return i >= 0 && i < mesh.getNumVerts() ? mesh.verts[i] : Point3();
}

void TriObject::SetPoint(int i, const Point3& p) {
  if (i >= 0 && i < mesh.getNumVerts()) mesh.verts[i] = p;
}

Box3 TriObject::GetDeformBBox(TimeValue, const Matrix3* tm) { return mesh.getBoundingBox(tm); }

Object* TriObject::ShallowCopy(ChannelMask) {
  TriObject* copy = CreateNewTriObject();
  copy->mesh = mesh;
  return copy;
}

IOResult TriObject::Save(ISave* isave) {
  isave->BeginChunk(TRIOBJ_MESH_CHUNK);
  IOResult r = mesh.Save(isave);
  isave->EndChunk();
  return r;
}

IOResult TriObject::Load(ILoad* iload) {
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    // Chunks with other IDs are simply closed again, which skips them.
    if (iload->CurChunkID() == TRIOBJ_MESH_CHUNK && mesh.Load(iload) != IO_OK) return IO_ERROR;
    if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  // IO_END marks the normal end of the chunks, not a failure.
  return res == IO_END ? IO_OK : res;
}

TriObject* CreateNewTriObject() { return new TriObject; }
