/*
 * Births points on a mesh's triangles and finds the same points again as the mesh moves. build
 * comes first: it puts the world mesh at t into surface_, the reference mesh into refMesh_ and the
 * reference face areas into area_. emit draws a face from area_ and packs two weights and the face
 * index into emitParams; positionAt evaluates those on the mesh update last traced, or else on the
 * build mesh. A face index is carried between these meshes, so they must number their faces alike.
 */
#include "flames/emitters/MeshEmitter.h"

#include "flames/FlameRandom.h"
#include "host/node.h"

namespace {
// The triple product of the rows is the determinant, negative when handedness flips: scaling by
// (-1, 1, 1) gives -1.
bool mirrors(const Matrix3& m) { return ((m.GetRow(0) ^ m.GetRow(1)) % m.GetRow(2)) < 0; }

bool sameTopology(const Mesh& a, const Mesh& b) {
  return a.getNumVerts() == b.getNumVerts() && a.getNumFaces() == b.getNumFaces();
}
}  // namespace

void MeshEmitter::build(const ObjectState&, INode* n, TimeValue t, int* busy, int original,
                        ProgressWindow* progress, int traced, TimeValue atTime) {
  storeBuildArgs(n, t, busy, original, traced);
  const TimeValue refTime = referenceTime(atTime);

  bool haveRef = worldMeshAt(refTime, refMesh_, nullptr);
  if (!haveRef) traceable = false;
  Mesh current;
  if (!worldMeshAt(t, current, &localBox)) return;
  // Equal counts let one face index address both meshes; otherwise the current mesh stands in as
  // reference and tracing is off.
  if (!haveRef || !sameTopology(refMesh_, current)) {
    refMesh_ = current;
    traceable = false;
  }
  const Matrix3 toObject = Inverse(node->GetObjTMBeforeWSM(refTime));
  for (Point3& v : refMesh_.verts) v = v * toObject;

  surface_.build(current, mirrors(node->GetObjTMAfterWSM(t)), progress);

  const int nf = refMesh_.getNumFaces();
  for (int f = 0; f < nf; ++f) {
    area_.add(sizeOf(MeshSurface::doubledArea(refMesh_, f)));
    progressStep(progress, 2.0f / float(nf));
  }
}

void MeshEmitter::emit(Point3& startPos, Point3& normal, uint64_t& rng, Point3& emitUVW,
                       Point3& emitPoint, float emitParams[3]) {
  const float r0 = FlameRandom::draw(rng);
  const int f = area_.pick(r0 * area_.total);
  if (f < 0) return;
  float a = FlameRandom::draw(rng), b = FlameRandom::draw(rng);
  // Folds the square of draws onto the triangle a + b <= 1 without a redraw: (0.75, 0.5) becomes
  // (0.25, 0.5).
  if (a + b > 1) {
    a = 1 - a;
    b = 1 - b;
  }
  emitParams[0] = a;
  emitParams[1] = b;
  storeIndex(emitParams[2], f);

  const Mesh& cur = surface_.mesh();
  startPos = MeshSurface::pointOn(cur, f, a, b);
  normal = surface_.normalAt(f, a, b);
  emitPoint = MeshSurface::pointOn(refMesh_, f, a, b);
  emitUVW = startPos;
  if (cur.HasTVFaces()) {
    const TVFace& tf = cur.tvFace[size_t(f)];
    const int nt = cur.getNumTVerts();
    // Texture indices out of range leave emitUVW at the start position.
    if (int(tf.t[0]) < nt && int(tf.t[1]) < nt && int(tf.t[2]) < nt) {
      const UVVert t0 = cur.tVerts[tf.t[0]];
      emitUVW = t0 + a * (cur.tVerts[tf.t[1]] - t0) + b * (cur.tVerts[tf.t[2]] - t0);
    }
  }
}

void MeshEmitter::update(TimeValue t) {
  if (!(useOriginal && trace && traceable)) {
    hasTraced_ = false;
    return;
  }
  if (hasTraced_ && tracedValidity_.InInterval(t)) return;
  Mesh m;
  if (worldMeshAt(t, m, nullptr) && sameTopology(m, surface_.mesh())) {
    tracedMesh_ = std::move(m);
    hasTraced_ = true;
    // The module's own pipeline walk knows no validity: the mesh holds for t alone.
    tracedValidity_.SetInstant(t);
  } else {
    hasTraced_ = false;
    traceable = false;
  }
}

Point3 MeshEmitter::positionAt(const float emitParams[3]) {
  const Mesh& m = hasTraced_ ? tracedMesh_ : surface_.mesh();
  const int f = loadIndex(emitParams[2]);
  if (f < 0 || f >= m.getNumFaces()) return Point3();
  return MeshSurface::pointOn(m, f, emitParams[0], emitParams[1]);
}
