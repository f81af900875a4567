/*
 * Pins down the conventions of the matrix, box and quaternion code by comparing results with
 * hand-worked values and with one another. Points are row vectors, so a product applies its left
 * factor first, and rotations are right-handed; the axis rotations then serve as the reference for
 * in-place operations, Euler angles and quaternions. Comparisons within a tolerance go through the
 * two ExpectNear overloads, while the flag tests hold the identity claims a matrix carries against
 * its entries.
 */
#include "host/math.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr float kEps = 1e-5f;

// The tolerance is absolute and applies to each coordinate; passing 0 asks for exact values.
void ExpectNear(const Point3& a, const Point3& b, float eps = kEps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectNear(const Matrix3& a, const Matrix3& b, float eps = kEps) {
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    ExpectNear(a[r], b[r], eps);
  }
}

// A matrix with rotation, non-uniform scale, shear and translation.
Matrix3 GeneralAffine() {
  // The determinant is 2 * 1.05 - 0.3 * 0.15 = 2.055, well away from zero, so the inverse tests
  // can use this matrix too.
  return Matrix3(Point3(2.0f, 0.3f, 0.0f), Point3(0.1f, 1.5f, -0.4f), Point3(0.2f, 0.0f, 0.7f),
                 Point3(5.0f, -2.0f, 3.0f));
}

TEST(Matrix3, PointsTransformAsRowVectorsRotationThenTranslation) {
  Matrix3 m = RotateZMatrix(PI / 2);
  m.Translate(Point3(10, 0, 0));
  // X turns to +Y, then moves by the translation row.
  ExpectNear(Point3(1, 0, 0) * m, Point3(10, 1, 0));
  // Writing the matrix first doesn't switch to column vectors; both orders mean the same
  // row-vector product.
  ExpectNear(m * Point3(1, 0, 0), Point3(10, 1, 0));
  // The product applies its left factor first.
  ExpectNear(Point3(1, 0, 0) * (TransMatrix(Point3(10, 0, 0)) * RotateZMatrix(PI / 2)),
             Point3(0, 11, 0));
  ExpectNear(Point3(1, 0, 0) * (RotateZMatrix(PI / 2) * TransMatrix(Point3(10, 0, 0))),
             Point3(10, 1, 0));
}

TEST(Matrix3, AxisRotationsAreRightHanded) {
  struct Case {
    const char* name;
    Matrix3 (*rotate)(float);
    Point3 from, to;
  };
  // The two cases for an axis reach different rows of its matrix, so a wrong sign in either sine
  // term shows.
  const Case cases[] = {
      {"X: Y to Z", RotateXMatrix, Point3::YAxis, Point3::ZAxis},
      {"X: Z to -Y", RotateXMatrix, Point3::ZAxis, -Point3::YAxis},
      {"Y: Z to X", RotateYMatrix, Point3::ZAxis, Point3::XAxis},
      {"Y: X to -Z", RotateYMatrix, Point3::XAxis, -Point3::ZAxis},
      {"Z: X to Y", RotateZMatrix, Point3::XAxis, Point3::YAxis},
      {"Z: Y to -X", RotateZMatrix, Point3::YAxis, -Point3::XAxis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Matrix3 m = c.rotate(PI / 2);
    ExpectNear(c.from * m, c.to);
    EXPECT_NEAR(m.Determinant(), 1.0f, kEps);
  }
}

TEST(Matrix3, RotateXYZAppliesXThenYThenZ) {
  const Point3 angles(0.3f, -0.7f, 1.1f);
  const Point3 p(1, 2, 3);
  const Point3 stepwise =
      p * RotateXMatrix(angles.x) * RotateYMatrix(angles.y) * RotateZMatrix(angles.z);
  ExpectNear(p * RotateXYZMatrix(angles), stepwise);
  // The other order gives another point, so the test can tell them apart.
  const Point3 reversed =
      p * RotateZMatrix(angles.z) * RotateYMatrix(angles.y) * RotateXMatrix(angles.x);
  EXPECT_GT(Length(stepwise - reversed), 0.1f);
}

TEST(Matrix3, InPlaceOperationsMultiplyOnTheirSide) {
  const Matrix3 base = GeneralAffine();
  const float a = 0.6f;
  const Point3 v(1.5f, -2.0f, 0.5f);
  struct Case {
    const char* name;
    std::function<void(Matrix3&)> apply;
    Matrix3 expected;
  };
  // Operations without the Pre prefix multiply on the right: they act after base, so rotations and
  // scales change its translation row as well. The Pre forms multiply on the left and act before
  // it. With v, Translate moves the translation from (5, -2, 3) to (6.5, -4, 3.5), while
  // PreTranslate sends v through base first and ends at (7.9, -4.55, 4.15).
  const std::vector<Case> cases = {
      {"RotateX", [&](Matrix3& m) { m.RotateX(a); }, base * RotateXMatrix(a)},
      {"RotateY", [&](Matrix3& m) { m.RotateY(a); }, base * RotateYMatrix(a)},
      {"RotateZ", [&](Matrix3& m) { m.RotateZ(a); }, base * RotateZMatrix(a)},
      {"PreRotateX", [&](Matrix3& m) { m.PreRotateX(a); }, RotateXMatrix(a) * base},
      {"PreRotateY", [&](Matrix3& m) { m.PreRotateY(a); }, RotateYMatrix(a) * base},
      {"PreRotateZ", [&](Matrix3& m) { m.PreRotateZ(a); }, RotateZMatrix(a) * base},
      {"Scale", [&](Matrix3& m) { m.Scale(v); }, base * ScaleMatrix(v)},
      {"PreScale", [&](Matrix3& m) { m.PreScale(v); }, ScaleMatrix(v) * base},
      {"Translate", [&](Matrix3& m) { m.Translate(v); }, base * TransMatrix(v)},
      {"PreTranslate", [&](Matrix3& m) { m.PreTranslate(v); }, TransMatrix(v) * base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix3 m = base;
    c.apply(m);
    ExpectNear(m, c.expected);
  }
  // Spot check of the products by hand: a pre-scale leaves the translation alone.
  Matrix3 m = base;
  m.PreScale(v);
  ExpectNear(m.GetTrans(), base.GetTrans());
  ExpectNear(m.GetRow(0), base.GetRow(0) * v.x);
}

TEST(Matrix3, InverseUndoesAGeneralAffineMatrix) {
  const Matrix3 m = GeneralAffine();
  const Matrix3 inv = Inverse(m);
  ExpectNear(m * inv, Matrix3());
  ExpectNear(inv * m, Matrix3());
  const Point3 p(-3.0f, 4.0f, 0.5f);
  ExpectNear((p * m) * inv, p, 1e-4f);
  EXPECT_NEAR(inv.Determinant(), 1.0f / m.Determinant(), 1e-5f);
}

TEST(Matrix3, InverseOfASingularMatrixIsTheIdentity) {
  // A test for a determinant of exactly zero would let the last case through and divide by a tiny
  // number. In the third, row 2 is the sum of rows 0 and 1, and the translation (7, 8, 9) has to
  // disappear along with the rest.
  const Matrix3 cases[] = {
      Matrix3(0),
      ScaleMatrix(Point3(1, 0, 1)),
      // Row 2 lies in the plane of rows 0 and 1.
      Matrix3(Point3(1, 2, 3), Point3(2, 0, 1), Point3(3, 2, 4), Point3(7, 8, 9)),
      // Rank two (r0 + r2 = 2 r1), but float rounding leaves a tiny determinant.
      Matrix3(Point3(0.1f, 0.2f, 0.3f), Point3(0.4f, 0.5f, 0.6f), Point3(0.7f, 0.8f, 0.9f),
              Point3()),
  };
  for (const Matrix3& m : cases) {
    const Matrix3 inv = Inverse(m);
    EXPECT_TRUE(inv.IsIdentity());
    ExpectNear(inv, Matrix3(), 0);
  }
}

TEST(Matrix3, VectorTransformIgnoresTranslation) {
  const Matrix3 m = GeneralAffine();
  const Point3 v(1, -1, 2);
  // A direction gets the first three rows alone: v becomes (2.3, -1.2, 1.8), without the (5, -2,
  // 3) a point would gain.
  ExpectNear(VectorTransform(m, v), v * m - m.GetTrans());
  ExpectNear(VectorTransform(v, m), VectorTransform(m, v));
  ExpectNear(VectorTransform(TransMatrix(Point3(5, 6, 7)), v), v);
}

TEST(Matrix3, DeterminantIsTheVolumeFactor) {
  EXPECT_FLOAT_EQ(ScaleMatrix(Point3(2, 3, 4)).Determinant(), 24.0f);
  EXPECT_FLOAT_EQ(ScaleMatrix(Point3(-1, 1, 1)).Determinant(), -1.0f);
  EXPECT_FLOAT_EQ(TransMatrix(Point3(9, 9, 9)).Determinant(), 1.0f);
}

TEST(Matrix3, NoScaleKeepsAxisDirections) {
  // With the scale on the left each row is an axis times its factor, so dividing a row by its
  // length restores the rotation. A non-uniform scale on the right would also skew the rows
  // against each other.
  Matrix3 m = ScaleMatrix(Point3(2.0f, 3.0f, 0.5f)) * RotateZMatrix(0.4f);
  m.SetTrans(Point3(1, 2, 3));
  m.NoScale();
  ExpectNear(m, RotateZMatrix(0.4f) * TransMatrix(Point3(1, 2, 3)));
  EXPECT_NE(m.GetIdentFlags() & SCL_IDENT, 0u);
}

TEST(Matrix3, ValidateFlagsClaimsOnlyWhatHolds) {
  struct Case {
    const char* name;
    Matrix3 m;
    uint32_t flags;
  };
  // The half turn and the mirror both have axes of unit length. The half turn has determinant 1
  // and is a pure rotation; the mirror has -1, so neither its rotation nor its scale may be
  // claimed as identity.
  const Case cases[] = {
      {"identity", Matrix3(), MAT_IDENT},
      {"translation", TransMatrix(Point3(1, 0, 0)), ROT_IDENT | SCL_IDENT},
      {"rotation", RotateYMatrix(0.3f), POS_IDENT | SCL_IDENT},
      {"scale", ScaleMatrix(Point3(2, 2, 2)), POS_IDENT | ROT_IDENT},
      // Axis-aligned with unit lengths, yet a half turn about Z.
      {"half turn", ScaleMatrix(Point3(-1, -1, 1)), POS_IDENT | SCL_IDENT},
      {"mirror", ScaleMatrix(Point3(-1, 1, 1)), POS_IDENT},
      {"general", GeneralAffine(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix3 m = c.m;
    // With the flags cleared first, the result has to come from the entries.
    m.SetIdentFlags(0);
    m.ValidateFlags();
    EXPECT_EQ(m.GetIdentFlags(), c.flags);
    EXPECT_EQ(m.IsIdentity(), c.flags == MAT_IDENT);
  }
}

TEST(Matrix3, ProductsAndInversesKeepFlagsHonest) {
  const Matrix3 factors[] = {Matrix3(),
                             TransMatrix(Point3(1, 2, 3)),
                             RotateXMatrix(0.5f),
                             RotateZMatrix(-1.0f),
                             ScaleMatrix(Point3(2, 1, 1)),
                             GeneralAffine()};
  for (const Matrix3& a : factors) {
    for (const Matrix3& b : factors) {
      for (const Matrix3& m : {a * b, Inverse(a * b)}) {
        // A result may carry fewer flags than its entries allow, but not more. The mask keeps the
        // bits set in m and missing in truth, so claiming POS_IDENT | SCL_IDENT where just
        // POS_IDENT holds would leave SCL_IDENT.
        Matrix3 truth = m;
        truth.ValidateFlags();
        // Every flag the result carries must hold for its entries.
        EXPECT_EQ(m.GetIdentFlags() & ~truth.GetIdentFlags(), 0u);
      }
    }
  }
  // The loop above would accept a product with no flags at all, so the full set is asked for here.
  EXPECT_TRUE((Matrix3() * Matrix3()).IsIdentity());
  EXPECT_EQ((Matrix3() * Matrix3()).GetIdentFlags(), uint32_t(MAT_IDENT));
  EXPECT_FALSE((Matrix3() * TransMatrix(Point3(0, 0, 1))).IsIdentity());
}

TEST(Matrix3, EqualityComparesEntries) {
  Matrix3 a = GeneralAffine();
  Matrix3 b = GeneralAffine();
  b.ValidateFlags();
  EXPECT_TRUE(a == b);
  // A change of 1e-5 in one entry is enough to differ, so the comparison has no such tolerance.
  b.SetRow(2, Point3(0.2f, 0.0f, 0.70001f));
  EXPECT_FALSE(a == b);
}

TEST(Box3, GrowsWithPointsAndBoxes) {
  Box3 box;
  EXPECT_TRUE(box.IsEmpty());
  EXPECT_FALSE(box.Contains(Point3()));
  ExpectNear(box.Width(), Point3());
  box += Point3(1, -2, 3);
  box += Point3(-1, 4, 0);
  EXPECT_FALSE(box.IsEmpty());
  ExpectNear(box.Min(), Point3(-1, -2, 0), 0);
  ExpectNear(box.Max(), Point3(1, 4, 3), 0);
  ExpectNear(box.Center(), Point3(0.0f, 1.0f, 1.5f), 0);
  EXPECT_TRUE(box.Contains(Point3(1, 4, 3)));
  EXPECT_FALSE(box.Contains(Point3(1.01f, 0.0f, 1.0f)));

  Box3 other;
  box += other;  // an empty box adds nothing
  ExpectNear(box.Min(), Point3(-1, -2, 0), 0);
  other += box;
  ExpectNear(other.Max(), Point3(1, 4, 3), 0);

  box.EnlargeBy(0.5f);
  // Each side moves out by 0.5, so the widths 2, 6 and 3 grow by 1. An empty box has no sides to
  // move and stays empty.
  ExpectNear(box.Width(), Point3(3, 7, 4), 0);
  Box3 empty;
  empty.EnlargeBy(1);
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(Box3, TransformCoversTheTransformedCorners) {
  const Box3 unit(Point3(0, 0, 0), Point3(1, 1, 1));
  Matrix3 m = RotateZMatrix(PI / 4);
  m.Translate(Point3(10, 0, 0));
  const Box3 out = unit * m;
  // The corners (1, 0), (0, 1) and (1, 1) turn to (h, h), (-h, h) and (0, 2h). Transforming just
  // the minimum and maximum corners would give x = 10 for both and lose the width.
  const float h = std::sqrt(0.5f);
  ExpectNear(out.Min(), Point3(10 - h, 0.0f, 0.0f));
  ExpectNear(out.Max(), Point3(10 + h, 2 * h, 1.0f));
  EXPECT_TRUE((Box3() * m).IsEmpty());
}

TEST(Quat, AgreesWithAxisRotationMatrices) {
  struct Case {
    Point3 axis;
    Matrix3 (*rotate)(float);
  };
  const Case cases[] = {{Point3::XAxis, RotateXMatrix},
                        {Point3::YAxis, RotateYMatrix},
                        {Point3(0, 0, 3), RotateZMatrix}};  // the axis need not be unit
  for (const Case& c : cases) {
    for (float angle : {0.0f, 0.4f, -2.5f, PI}) {
      SCOPED_TRACE(angle);
      ExpectNear(Quat::FromAxisAngle(c.axis, angle).ToMatrix(), c.rotate(angle));
    }
  }
  const Quat q = Quat::FromAxisAngle(Point3(1, 2, -1), 0.9f);
  const Point3 axis = Point3(1, 2, -1).Normalize();
  ExpectNear(axis * q.ToMatrix(), axis);  // the axis stays put
  // A scaled quaternion is the same rotation.
  ExpectNear(Quat(q.x * 3, q.y * 3, q.z * 3, q.w * 3).ToMatrix(), q.ToMatrix());
}

TEST(Quat, ProductAndEulerFollowMatrixOrder) {
  const Quat a = Quat::FromAxisAngle(Point3(1, 1, 0), 0.7f);
  const Quat b = Quat::FromAxisAngle(Point3(0, 1, 2), -1.3f);
  // The quaternion product applies its left factor first, as matrices do; the two axes differ, so
  // a swapped product gives another rotation.
  ExpectNear((a * b).ToMatrix(), a.ToMatrix() * b.ToMatrix());
  const Point3 angles(0.3f, -0.7f, 1.1f);
  ExpectNear(Quat::FromEuler(angles).ToMatrix(), RotateXYZMatrix(angles));
}

TEST(Quat, SlerpTakesTheShorterArcAtConstantSpeed) {
  const Quat a;
  const Quat b = Quat::FromAxisAngle(Point3::ZAxis, 2.0f);
  ExpectNear(Slerp(a, b, 0).ToMatrix(), a.ToMatrix());
  ExpectNear(Slerp(a, b, 1).ToMatrix(), b.ToMatrix());
  ExpectNear(Slerp(a, b, 0.25f).ToMatrix(), RotateZMatrix(0.5f));
  // -b is the same rotation; the path must not go the long way round.
  const Quat negB(-b.x, -b.y, -b.z, -b.w);
  // The dot product with a is cos 1 = 0.54 for b but -0.54 for negB; the negative sign marks the
  // long way and calls for a flip.
  ExpectNear(Slerp(a, negB, 0.5f).ToMatrix(), RotateZMatrix(1.0f));
  // Nearly equal rotations still give a unit quaternion between them.
  const Quat c = Quat::FromAxisAngle(Point3::ZAxis, 1e-3f);
  // The usual formula divides by the sine of the angle between the quaternions, which is about
  // 5e-4 here and 0 for equal ones.
  const Quat mid = Slerp(a, c, 0.5f);
  EXPECT_NEAR(mid.x * mid.x + mid.y * mid.y + mid.z * mid.z + mid.w * mid.w, 1.0f, kEps);
  ExpectNear(mid.ToMatrix(), RotateZMatrix(5e-4f));
}

TEST(Point3, AxisConstants) {
  EXPECT_EQ(Point3::Origin, Point3(0, 0, 0));
  EXPECT_EQ(Point3::XAxis ^ Point3::YAxis, Point3::ZAxis);
  EXPECT_EQ(Point3::YAxis ^ Point3::ZAxis, Point3::XAxis);
}

}  // namespace
