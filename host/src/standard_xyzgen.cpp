/*
 * Maps the shaded point to texture coordinates in two stages: Update folds the parameters at a
 * time into one matrix, and GetXYZ multiplies each point by it. The constructor and ParamsChanged
 * also run Update, so the matrix follows edits without waiting for the next frame.
 */
#include "standard_xyzgen.h"

namespace {
const char* const kSystems[] = {"object", "world"};
const ParamSpec kXYZParams[] = {
    {"source", TYPE_INT, 0.0f, false, 0, 0, kSystems},
    {"offset", TYPE_POINT3, 0.0f},
    {"tiling", TYPE_POINT3, 1.0f},
    {"angle", TYPE_POINT3, 0.0f},
};
}  // namespace

StandardXYZGen::StandardXYZGen() : ParamObject<XYZGen>(kXYZParams) {
  Interval valid = FOREVER;
  Update(0, valid);
}

void StandardXYZGen::Update(TimeValue t, Interval& valid) {
  time_ = t;
  system_ = IntParam(SOURCE, t, valid) == WORLD ? WORLD : OBJECT;
  const Point3 angle = Point3Param(ANGLE, t, valid);
  // The order matters: the offset comes last, so tiling does not scale it. Unrotated, x = 3 with
  // tiling 2 and offset 1 gives 7, not 8.
  Matrix3 m;
  m.RotateX(DegToRad(angle.x));
  m.RotateY(DegToRad(angle.y));
  m.RotateZ(DegToRad(angle.z));
  m.Scale(Point3Param(TILING, t, valid));
  m.Translate(Point3Param(OFFSET, t, valid));
  transform_ = m;
}

void StandardXYZGen::ParamsChanged() {
  Interval valid = FOREVER;
  Update(time_, valid);
}

void StandardXYZGen::Reset() {
  IParamBlock* block = GetParamBlock();
  block->SetValue(SOURCE, 0, int(OBJECT));
  block->SetValue(OFFSET, 0, Point3(0, 0, 0));
  block->SetValue(TILING, 0, Point3(1, 1, 1));
  block->SetValue(ANGLE, 0, Point3(0, 0, 0));
}

void StandardXYZGen::GetXYZ(ShadeContext& sc, Point3& p, Point3& dp) {
  const Point3 at = system_ == WORLD ? sc.PointTo(sc.P(), REF_WORLD) : sc.PObj();
  p = at * transform_;
  dp = Point3();
}
