/*
 * Builds a transform from three tracks, position, rotation in degrees and scale, and writes
 * matrices back into them. Reading goes through GetLocalTM and then the parent matrix, unless a
 * look-at target replaces the rotation track. Writing splits the matrix with DecomposeTM, which
 * undoes GetLocalTM's order, and stores the parts through Set. Tracks and target are held as
 * references, so a change below them is passed on as a change of the transform.
 */
#include "host/transform_control.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/node.h"
#include "host/paramblock.h"

namespace {

// Controllers whose look-at is being resolved on this thread: a target that
// leads back to one of them is a cycle and is ignored at the inner level.
thread_local std::vector<const TransformController*> resolving;

Point3 TrackValue(Control* c, TimeValue t, Interval& valid, const Point3& none) {
  // A track without keys gives the caller's default and leaves valid alone; this is how an empty
  // scale track reads as 1 and not 0.
  if (!c || c->NumKeys() == 0) return none;
  float v[3] = {0, 0, 0};
  c->GetValue(t, v, valid);
  return Point3(v[0], v[1], v[2]);
}

Point3 Radians(const Point3& d) { return {DegToRad(d.x), DegToRad(d.y), DegToRad(d.z)}; }

// Rows of a rotation whose -Z axis points along `dir` with Y kept up.
Matrix3 LookAlong(const Point3& dir) {
  const Point3 z = -dir.Normalize();
  if (z == Point3()) return Matrix3();
  Point3 up = Point3::ZAxis;
  // Within about 0.8 degrees of world Z the cross product below would nearly vanish, so world Y
  // takes over as the up hint.
  if (std::fabs(z % up) > 0.9999f) up = Point3::YAxis;
  // For dir (0, 1, 0), z is (0, -1, 0), x becomes (1, 0, 0) and y becomes (0, 0, 1).
  const Point3 x = (up ^ z).Normalize();
  const Point3 y = z ^ x;
  Matrix3 m(x, y, z, Point3());
  m.ValidateFlags();
  return m;
}

}  // namespace

void DecomposeTM(const Matrix3& m, Point3& position, Point3& rotationDegrees, Point3& scale) {
  position = m.GetTrans();
  Point3 r[3] = {m.GetRow(0), m.GetRow(1), m.GetRow(2)};
  scale = Point3(r[0].Length(), r[1].Length(), r[2].Length());
  // No rotation can express a mirrored matrix, so the reflection goes into the X scale. A diagonal
  // of (1, 1, -1) gives scale (-1, 1, 1), and the division below leaves the proper rotation with
  // diagonal (-1, 1, -1).
  if (m.Determinant() < 0) {
    scale.x = -scale.x;
  }
  for (int i = 0; i < 3; ++i) r[i] = scale[i] != 0 ? r[i] / scale[i] : Point3();
  // m = Rx(a) * Ry(b) * Rz(c): row 0 is (cb cc, cb sc, -sb), and the z column
  // of rows 1 and 2 is (sa cb, ca cb).
  const float sb = clamp(-r[0].z, -1.f, 1.f);
  const float b = std::asin(sb);
  float a, c;
  // The limit lies about a quarter of a degree from 90; beyond it cos b is too small for the two
  // atan2 calls to be reliable.
  if (std::fabs(sb) < 0.99999f) {
    a = std::atan2(r[1].z, r[2].z);
    c = std::atan2(r[0].y, r[0].x);
  } else {
    // Gimbal lock: X and Z turn about the same axis; put it all in X.
    c = 0;
    // With c = 0, r[1].y is cos a and r[2].y is -sin a, whatever the sign of b.
    a = std::atan2(-r[2].y, r[1].y);
  }
  rotationDegrees = Point3(RadToDeg(a), RadToDeg(b), RadToDeg(c));
}

TransformController::TransformController(KeyInterp interp) {
  for (int i = 0; i < 3; ++i) MakeRefByID(FOREVER, i, new Control(3, interp));
}

bool TransformController::SetTrack(Track which, Control* track) {
  // Values are read and written as float[3], so a track of another dimension is refused; null is
  // refused too, so this call cannot empty a slot.
  if (!track || track->Dimension() != 3 || which < POSITION || which > SCALE) return false;
  ReplaceReference(which, track);
  NotifyDependents(FOREVER, PART_TM_CHAN, REFMSG_CHANGE);
  return true;
}

void TransformController::SetInterpolation(KeyInterp interp) {
  for (Control* c : tracks_)
    if (c) c->SetInterpolation(interp);
}

Point3 TransformController::GetPosition(TimeValue t, Interval& valid) {
  return TrackValue(tracks_[POSITION], t, valid, Point3());
}

Point3 TransformController::GetRotation(TimeValue t, Interval& valid) {
  return TrackValue(tracks_[ROTATION], t, valid, Point3());
}

Point3 TransformController::GetScale(TimeValue t, Interval& valid) {
  return TrackValue(tracks_[SCALE], t, valid, Point3(1, 1, 1));
}

void TransformController::Set(Track which, TimeValue t, const Point3& value) {
  Control* c = tracks_[which];
  if (!c) return;
  const float v[3] = {value.x, value.y, value.z};
  // With animation on, the value becomes a key at t; otherwise it goes in through SetValue.
  if (AnimateOn())
    c->SetKey(t, v);
  else
    c->SetValue(t, v);
}

void TransformController::SetPosition(TimeValue t, const Point3& p) { Set(POSITION, t, p); }
void TransformController::SetRotation(TimeValue t, const Point3& d) { Set(ROTATION, t, d); }
void TransformController::SetScale(TimeValue t, const Point3& s) { Set(SCALE, t, s); }

// Adds a key whatever AnimateOn says, unlike Set.
void TransformController::SetKey(Track which, TimeValue t, const Point3& value) {
  if (which < POSITION || which > SCALE || !tracks_[which]) return;
  const float v[3] = {value.x, value.y, value.z};
  tracks_[which]->SetKey(t, v);
}

void TransformController::SetLookAtTarget(INode* target) {
  ReplaceReference(TARGET_REF, target);
  NotifyDependents(FOREVER, PART_TM_CHAN, REFMSG_CHANGE);
}

Matrix3 TransformController::GetLocalTM(TimeValue t, Interval& valid) {
  const Point3 s = GetScale(t, valid);
  const Point3 r = GetRotation(t, valid);
  const Point3 p = GetPosition(t, valid);
  // Vectors are rows, so the scale acts first, then X, Y and Z rotation. DecomposeTM relies on
  // this order.
  Matrix3 m = ScaleMatrix(s) * RotateXYZMatrix(Radians(r));
  m.SetTrans(p);
  m.ValidateFlags();
  return m;
}

Matrix3 TransformController::GetWorldTM(TimeValue t, const Matrix3& parentTM, Interval& valid) {
  // If A looks at B and B at A, evaluating A comes back to A through B; the inner call then uses
  // the rotation track, which ends the recursion.
  const bool cycle = std::find(resolving.begin(), resolving.end(), this) != resolving.end();
  if (!target_ || cycle) return GetLocalTM(t, valid) * parentTM;

  resolving.push_back(this);
  // Only the position passes through parentTM here. The axes are built directly in world space, so
  // the parent's rotation and scale do not reach them.
  const Point3 from = GetPosition(t, valid) * parentTM;
  const Point3 to = target_->GetNodeTM(t, &valid).GetTrans();
  resolving.pop_back();
  Matrix3 m = ScaleMatrix(GetScale(t, valid)) * LookAlong(to - from);
  m.SetTrans(from);
  m.ValidateFlags();
  return m;
}

void TransformController::SetWorldTM(TimeValue t, const Matrix3& parentTM, const Matrix3& worldTM) {
  const Matrix3 toParent = Inverse(parentTM);
  Point3 pos, rot, scl;
  if (target_) {
    // The target decides the rotation; the scale is taken in world space.
    DecomposeTM(worldTM, pos, rot, scl);
    SetScale(t, scl);
    SetPosition(t, worldTM.GetTrans() * toParent);
    return;
  }
  // World is local times parent, so multiplying by the parent's inverse on the right recovers the
  // local matrix.
  DecomposeTM(worldTM * toParent, pos, rot, scl);
  SetScale(t, scl);
  SetRotation(t, rot);
  SetPosition(t, pos);
}

RefTargetHandle TransformController::GetReference(int i) {
  if (i >= 0 && i < 3) return tracks_[i];
  return i == TARGET_REF ? targetRef_ : nullptr;
}

void TransformController::SetReference(int i, RefTargetHandle target) {
  if (i >= 0 && i < 3) {
    tracks_[i] = dynamic_cast<Control*>(target);
  } else if (i == TARGET_REF) {
    targetRef_ = target;
    // A handle that is not an INode leaves target_ null, and GetWorldTM then uses the rotation
    // track.
    target_ = dynamic_cast<INode*>(target);
  }
}

RefResult TransformController::NotifyRefChanged(const Interval&, RefTargetHandle target,
                                                PartID& partID, RefMessage message) {
  // Whatever changed below, dependents see a change of the transform.
  if (message == REFMSG_CHANGE) partID = PART_TM_CHAN;
  // A vanishing target leaves the rotation to the track again.
  if (message == REFMSG_TARGET_DELETED && target && target == targetRef_)
    NotifyDependents(FOREVER, PART_TM_CHAN, REFMSG_CHANGE);
  return REF_SUCCEED;
}

Animatable* TransformController::SubAnim(int i) { return i >= 0 && i < 3 ? tracks_[i] : nullptr; }

std::string TransformController::SubAnimName(int i) {
  static const char* const names[3] = {"Position", "Rotation", "Scale"};
  return i >= 0 && i < 3 ? names[i] : "";
}
