#pragma once
/// \file Animation controllers: keyframe tracks of one or three floats.

#include <vector>

#include "host/math.h"
#include "host/reference.h"

/// How a key's value moves to the next key.
enum class KeyInterp { Linear, Smooth, Step };

/// A keyframe track of `dimension` floats (1 for float and integer
/// parameters, 3 for points and colours). Between keys it interpolates;
/// before the first and after the last key it holds the end values.
class Control : public ReferenceTarget {
 public:
  /// A track without keys; a dimension other than 1 is taken as 3.
  explicit Control(int dimension, KeyInterp interp = KeyInterp::Smooth);

  struct Key {
    TimeValue time;
    float value[3];
  };

  int Dimension() const { return dimension_; }
  KeyInterp Interpolation() const { return interp_; }
  void SetInterpolation(KeyInterp interp);

  /// Value at t into `value` (Dimension() floats); narrows `valid` to the
  /// span over which the value stays the same.
  void GetValue(TimeValue t, float* value, Interval& valid) const;
  /// Sets (or adds) the key at t.
  void SetKey(TimeValue t, const float* value);
  /// Changes the value at t: the key at t when there is one, else every key
  /// moves by the same offset (the shape of the animation stays).
  void SetValue(TimeValue t, const float* value);
  int NumKeys() const { return int(keys_.size()); }
  const Key& GetKey(int i) const { return keys_[i]; }
  void DeleteKey(int i);

  Class_ID ClassID() override;
  SClass_ID SuperClassID() override;
  void GetClassName(std::string& name) override { name = "Keyframe controller"; }
  IOResult Save(ISave* isave) override;
  /// Takes dimension, interpolation and keys from the stream; damaged data
  /// gives IO_ERROR and leaves the controller as it was.
  IOResult Load(ILoad* iload) override;

 private:
  void Changed();
  int dimension_;
  KeyInterp interp_;
  std::vector<Key> keys_;  // sorted by time, no two at one time
};

constexpr Class_ID KEYFRAME_FLOAT_CLASS_ID(0x2007, 0);
constexpr Class_ID KEYFRAME_POINT3_CLASS_ID(0x2008, 0);
