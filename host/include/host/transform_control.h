#pragma once
/// \file The node transform controller: position, rotation and scale tracks
/// and an optional look-at target.
///
/// Rotation is a track of Euler angles in degrees about X, then Y, then Z
/// (the order of RotateXYZMatrix), interpolated per angle like any other
/// three-float track. The local transform is scale, then rotation, then
/// translation: `ScaleMatrix(s) * RotateXYZMatrix(rad(r)) * TransMatrix(p)`.

#include "host/control.h"
#include "host/math.h"
#include "host/reference.h"

class INode;

constexpr Class_ID PRS_CONTROL_CLASS_ID(0x2005, 0);

/// A position/rotation/scale controller. References: 0 position track,
/// 1 rotation track (degrees), 2 scale track, 3 the look-at target node.
class TransformController : public ReferenceTarget {
 public:
  enum Track { POSITION = 0, ROTATION = 1, SCALE = 2 };
  static constexpr int TARGET_REF = 3;

  /// Three empty tracks with the given interpolation: position and rotation
  /// zero, scale one until a key is set.
  explicit TransformController(KeyInterp interp = KeyInterp::Smooth);

  /// The keyframe track of a component (a three-float Control).
  Control* GetTrack(Track which) { return tracks_[which]; }
  /// Replaces a track; null is refused. The track must have dimension 3.
  bool SetTrack(Track which, Control* track);
  /// Sets the interpolation of all three tracks.
  void SetInterpolation(KeyInterp interp);

  // Values at t; `valid` narrows to where they hold.
  Point3 GetPosition(TimeValue t, Interval& valid);
  /// Euler angles in degrees.
  Point3 GetRotation(TimeValue t, Interval& valid);
  Point3 GetScale(TimeValue t, Interval& valid);

  // Changes at t: a key while the animate button is on, else the track's
  // value (the key at t, or every key shifted by the same amount).
  void SetPosition(TimeValue t, const Point3& p);
  void SetRotation(TimeValue t, const Point3& degrees);
  void SetScale(TimeValue t, const Point3& s);
  /// Sets (or adds) a key of one track at t, whatever the animate button says.
  void SetKey(Track which, TimeValue t, const Point3& value);

  /// With a target, the rotation track is ignored: the node's local -Z axis
  /// points at the target's origin and its local Y axis stays as close to
  /// world +Z as it can (world +Y when looking straight up or down). The
  /// target's own transform is followed through the reference; a target
  /// that leads back to this controller (a cycle) is ignored while it does.
  /// Null removes the target.
  void SetLookAtTarget(INode* target);
  INode* GetLookAtTarget() { return target_; }

  /// The transform in the parent's space (scale, rotation, translation).
  Matrix3 GetLocalTM(TimeValue t, Interval& valid);
  /// The world transform of a node whose parent's world transform is `parentTM`.
  Matrix3 GetWorldTM(TimeValue t, const Matrix3& parentTM, Interval& valid);
  /// Sets the tracks at t so that GetWorldTM(t, parentTM) gives `worldTM`
  /// (up to float rounding; shear cannot be represented and is dropped).
  void SetWorldTM(TimeValue t, const Matrix3& parentTM, const Matrix3& worldTM);

  int NumRefs() override { return 4; }
  RefTargetHandle GetReference(int i) override;
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;
  int NumSubs() override { return 3; }
  Animatable* SubAnim(int i) override;
  std::string SubAnimName(int i) override;
  Class_ID ClassID() override { return PRS_CONTROL_CLASS_ID; }
  SClass_ID SuperClassID() override { return CTRL_MATRIX3_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "Position/Rotation/Scale"; }

 private:
  void Set(Track which, TimeValue t, const Point3& value);
  Control* tracks_[3] = {nullptr, nullptr, nullptr};
  INode* target_ = nullptr;
  ReferenceTarget* targetRef_ = nullptr;  // what reference 3 holds
};

/// Splits an affine matrix into the translation, Euler angles in degrees
/// (X, Y, Z order) and scale that TransformController composes. A mirroring
/// matrix gives a negative x scale.
void DecomposeTM(const Matrix3& m, Point3& position, Point3& rotationDegrees, Point3& scale);
