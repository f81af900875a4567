#include "host/math.h"

const Point3 Point3::Origin(0.f, 0.f, 0.f);
const Point3 Point3::XAxis(1.f, 0.f, 0.f);
const Point3 Point3::YAxis(0.f, 1.f, 0.f);
const Point3 Point3::ZAxis(0.f, 0.f, 1.f);

namespace {

// Float rotations are orthonormal only to a few ulps; flags and identity
// tests accept that much.
constexpr float kTolerance = 1e-6f;

bool Near(float a, float b) { return std::fabs(a - b) <= kTolerance; }

// The 3x3 part as the matrix of a linear map (no translation).
Matrix3 Linear(const Point3& r0, const Point3& r1, const Point3& r2) {
  Matrix3 m(r0, r1, r2, Point3());
  m.ValidateFlags();
  return m;
}

}  // namespace

// ---- Matrix3 ---------------------------------------------------------------

bool Matrix3::IsIdentity() const {
  if ((flags & MAT_IDENT) == MAT_IDENT) return true;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      if (!Near(m[r][c], r == c ? 1.f : 0.f)) return false;
  return true;
}

void Matrix3::NoScale() {
  for (int r = 0; r < 3; ++r) m[r] = m[r].Normalize();
  ValidateFlags();
}

void Matrix3::ValidateFlags() {
  flags = 0;
  if (m[3] == Point3()) flags |= POS_IDENT;
  // No rotation: the axes keep their directions (an axis-aligned scale at most).
  bool axisAligned = true;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (r == c ? !(m[r][c] > 0) : m[r][c] != 0) axisAligned = false;
  if (axisAligned) flags |= ROT_IDENT;
  // No scale: orthonormal axes without a mirror (a pure rotation at most).
  bool orthonormal = Near(m[0].LengthSquared(), 1) && Near(m[1].LengthSquared(), 1) &&
                     Near(m[2].LengthSquared(), 1) && Near(m[0] % m[1], 0) &&
                     Near(m[1] % m[2], 0) && Near(m[2] % m[0], 0) && Determinant() > 0;
  if (orthonormal) flags |= SCL_IDENT;
}

Matrix3 Matrix3::operator*(const Matrix3& b) const {
  Matrix3 r(VectorTransform(b, m[0]), VectorTransform(b, m[1]), VectorTransform(b, m[2]), m[3] * b);
  // Each of these properties survives a product when both factors have it.
  r.flags = flags & b.flags;
  return r;
}

bool Matrix3::operator==(const Matrix3& o) const {
  return m[0] == o.m[0] && m[1] == o.m[1] && m[2] == o.m[2] && m[3] == o.m[3];
}

void Matrix3::PreTranslate(const Point3& p) {
  m[3] += VectorTransform(*this, p);
  if (p != Point3()) flags &= ~POS_IDENT;
}

void Matrix3::RotateX(float angle) { *this = *this * RotateXMatrix(angle); }
void Matrix3::RotateY(float angle) { *this = *this * RotateYMatrix(angle); }
void Matrix3::RotateZ(float angle) { *this = *this * RotateZMatrix(angle); }
void Matrix3::PreRotateX(float angle) { *this = RotateXMatrix(angle) * *this; }
void Matrix3::PreRotateY(float angle) { *this = RotateYMatrix(angle) * *this; }
void Matrix3::PreRotateZ(float angle) { *this = RotateZMatrix(angle) * *this; }
void Matrix3::Scale(const Point3& s) { *this = *this * ScaleMatrix(s); }
void Matrix3::PreScale(const Point3& s) { *this = ScaleMatrix(s) * *this; }

float Matrix3::Determinant() const { return m[0] % (m[1] ^ m[2]); }

// ---- Free matrix functions ---------------------------------------------------

Point3 operator*(const Point3& p, const Matrix3& M) {
  return M[0] * p.x + M[1] * p.y + M[2] * p.z + M[3];
}

Point3 VectorTransform(const Matrix3& M, const Point3& v) {
  return M[0] * v.x + M[1] * v.y + M[2] * v.z;
}

Matrix3 Inverse(const Matrix3& M) {
  // p' = p A + t, so p = p' A^-1 - t A^-1. The columns of A^-1 are the
  // cross products of A's rows over the determinant.
  const Point3 c0 = M[1] ^ M[2], c1 = M[2] ^ M[0], c2 = M[0] ^ M[1];
  const float det = M[0] % c0;
  // Singular, or so nearly coplanar that float cannot tell.
  const float scale = M[0].Length() * M[1].Length() * M[2].Length();
  if (!std::isfinite(det) || std::fabs(det) <= kTolerance * scale) return Matrix3();
  const Point3 r0 = Point3(c0.x, c1.x, c2.x) / det;
  const Point3 r1 = Point3(c0.y, c1.y, c2.y) / det;
  const Point3 r2 = Point3(c0.z, c1.z, c2.z) / det;
  Matrix3 inv(r0, r1, r2, Point3());
  inv.SetRow(3, -VectorTransform(inv, M[3]));
  inv.ValidateFlags();
  return inv;
}

Matrix3 RotateXMatrix(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Linear({1.f, 0.f, 0.f}, {0.f, c, s}, {0.f, -s, c});
}

Matrix3 RotateYMatrix(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Linear({c, 0.f, -s}, {0.f, 1.f, 0.f}, {s, 0.f, c});
}

Matrix3 RotateZMatrix(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Linear({c, s, 0.f}, {-s, c, 0.f}, {0.f, 0.f, 1.f});
}

Matrix3 TransMatrix(const Point3& p) {
  Matrix3 m;
  m.SetTrans(p);
  if (p == Point3()) m.SetIdentFlags(MAT_IDENT);
  return m;
}

Matrix3 ScaleMatrix(const Point3& s) {
  return Linear({s.x, 0.f, 0.f}, {0.f, s.y, 0.f}, {0.f, 0.f, s.z});
}

Matrix3 RotateXYZMatrix(const Point3& angles) {
  return RotateXMatrix(angles.x) * RotateYMatrix(angles.y) * RotateZMatrix(angles.z);
}

// ---- Box3 --------------------------------------------------------------------

Box3& Box3::operator+=(const Point3& p) {
  for (int i = 0; i < 3; ++i) {
    if (p[i] < pmin[i]) pmin[i] = p[i];
    if (p[i] > pmax[i]) pmax[i] = p[i];
  }
  return *this;
}

Box3& Box3::operator+=(const Box3& b) {
  if (b.IsEmpty()) return *this;
  *this += b.pmin;
  *this += b.pmax;
  return *this;
}

bool Box3::Contains(const Point3& p) const {
  return !IsEmpty() && pmin.x <= p.x && p.x <= pmax.x && pmin.y <= p.y && p.y <= pmax.y &&
         pmin.z <= p.z && p.z <= pmax.z;
}

void Box3::EnlargeBy(float s) {
  if (IsEmpty()) return;
  pmin -= Point3(s, s, s);
  pmax += Point3(s, s, s);
}

Box3 Box3::operator*(const Matrix3& M) const {
  Box3 out;
  if (IsEmpty()) return out;
  for (int corner = 0; corner < 8; ++corner) {
    const Point3 p(corner & 1 ? pmax.x : pmin.x, corner & 2 ? pmax.y : pmin.y,
                   corner & 4 ? pmax.z : pmin.z);
    out += p * M;
  }
  return out;
}

// ---- Quat --------------------------------------------------------------------

Quat Quat::FromAxisAngle(const Point3& axis, float angle) {
  const Point3 a = axis.Normalize();
  if (a == Point3()) return Quat();
  const float s = std::sin(angle * 0.5f);
  return {a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5f)};
}

Quat Quat::FromEuler(const Point3& anglesXYZ) {
  return FromAxisAngle(Point3::XAxis, anglesXYZ.x) * FromAxisAngle(Point3::YAxis, anglesXYZ.y) *
         FromAxisAngle(Point3::ZAxis, anglesXYZ.z);
}

Quat Quat::operator*(const Quat& b) const {
  // The Hamilton product b·this: this rotation first, then b, as with matrices.
  const Quat& p = b;
  const Quat& q = *this;
  const float rx = p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y;
  const float ry = p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x;
  const float rz = p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w;
  const float rw = p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z;
  return {rx, ry, rz, rw};
}

Quat Quat::Normalized() const {
  const float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (!(l > 0)) return Quat();
  return {x / l, y / l, z / l, w / l};
}

Matrix3 Quat::ToMatrix() const {
  const Quat q = Normalized();
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  // Rows are the images of the axes (row-vector convention).
  return Linear({1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)},
                {2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)},
                {2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)});
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
  float cosTheta = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation; take the one on the shorter arc.
  const float sign = cosTheta < 0 ? -1.f : 1.f;
  cosTheta *= sign;
  float wa = 1 - t, wb = t * sign;
  if (cosTheta < 0.9995f) {
    const float theta = std::acos(cosTheta);
    const float sinTheta = std::sin(theta);
    wa = std::sin((1 - t) * theta) / sinTheta;
    wb = std::sin(t * theta) / sinTheta * sign;
  }
  // Nearly equal rotations interpolate linearly; the normalisation keeps it a rotation.
  return Quat(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w)
      .Normalized();
}
