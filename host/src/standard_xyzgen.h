#pragma once
// The host's "XYZ Coordinates" generator: the shaded point in object or
// world coordinates, rotated, scaled and moved.

#include "host/param_object.h"
#include "host/texmap.h"

class StandardXYZGen : public ParamObject<XYZGen> {
 public:
  enum Param { SOURCE, OFFSET, TILING, ANGLE };
  enum System { OBJECT = 0, WORLD = 1 };
  StandardXYZGen();

  Class_ID ClassID() override { return STANDARD_XYZGEN_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "XYZ Coordinates"; }
  SClass_ID SuperClassID() override { return XYZGEN_CLASS_ID; }

  /// Takes the parameters at t for the evaluations that follow.
  void Update(TimeValue t, Interval& valid) override;
  void Reset() override;
  void GetXYZ(ShadeContext& sc, Point3& p, Point3& dp) override;
  ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) override;

  /// The matrix that takes the shaded point to the generator's point.
  const Matrix3& Transform() const { return transform_; }

 protected:
  void ParamsChanged() override;

 private:
  TimeValue time_ = 0;
  int system_ = OBJECT;
  Matrix3 transform_;
};
