#pragma once
/// \file Host value types: points, colours, the 4x3 transform matrix and boxes.
/// Matrices use the row-vector convention: a point is transformed as `p * M`.

#include <cmath>
#include <cstdint>
#include <type_traits>

/// A point or vector in three dimensions.
struct Point3 {
  float x = 0, y = 0, z = 0;
  constexpr Point3() = default;
  /// From any three numbers (mixed float, double and int arguments alike).
  template <class X, class Y, class Z,
            class = std::enable_if_t<std::is_arithmetic_v<X> && std::is_arithmetic_v<Y> &&
                                     std::is_arithmetic_v<Z>>>
  constexpr Point3(X x_, Y y_, Z z_) : x(float(x_)), y(float(y_)), z(float(z_)) {}
  explicit constexpr Point3(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

  constexpr float& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  constexpr float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }

  constexpr Point3 operator-() const { return {-x, -y, -z}; }
  constexpr Point3 operator+(const Point3& b) const { return {x + b.x, y + b.y, z + b.z}; }
  constexpr Point3 operator-(const Point3& b) const { return {x - b.x, y - b.y, z - b.z}; }
  constexpr Point3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Point3 operator/(float s) const { return {x / s, y / s, z / s}; }
  /// Component-wise product.
  constexpr Point3 operator*(const Point3& b) const { return {x * b.x, y * b.y, z * b.z}; }
  /// Dot product, as the host spells it.
  constexpr float operator%(const Point3& b) const { return x * b.x + y * b.y + z * b.z; }
  /// Cross product, as the host spells it.
  constexpr Point3 operator^(const Point3& b) const {
    return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
  }
  constexpr Point3& operator+=(const Point3& b) { x += b.x; y += b.y; z += b.z; return *this; }
  constexpr Point3& operator-=(const Point3& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
  constexpr Point3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr Point3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  constexpr bool operator==(const Point3&) const = default;

  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float LengthSquared() const { return x * x + y * y + z * z; }
  /// Unit vector in the same direction; the zero vector stays zero.
  Point3 Normalize() const {
    float l = Length();
    return l != 0 ? Point3(x / l, y / l, z / l) : Point3();
  }
  static const Point3 Origin;
  static const Point3 XAxis, YAxis, ZAxis;
};
inline constexpr Point3 operator*(float s, const Point3& p) { return p * s; }

inline constexpr float DotProd(const Point3& a, const Point3& b) { return a % b; }
inline constexpr Point3 CrossProd(const Point3& a, const Point3& b) { return a ^ b; }
inline float Length(const Point3& p) { return p.Length(); }
inline constexpr float LengthSquared(const Point3& p) { return p.LengthSquared(); }
inline Point3 Normalize(const Point3& p) { return p.Normalize(); }
/// Normalize in single precision throughout; the same result as Normalize here.
inline Point3 FNormalize(const Point3& p) { return p.Normalize(); }

/// A point in two dimensions (texture coordinates, screen positions).
struct Point2 {
  float x = 0, y = 0;
  constexpr Point2() = default;
  constexpr Point2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Point2 operator+(const Point2& b) const { return {x + b.x, y + b.y}; }
  constexpr Point2 operator-(const Point2& b) const { return {x - b.x, y - b.y}; }
  constexpr Point2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Point2&) const = default;
};

/// A colour of three unclamped floats.
struct Color {
  float r = 0, g = 0, b = 0;
  constexpr Color() = default;
  template <class R, class G, class B,
            class = std::enable_if_t<std::is_arithmetic_v<R> && std::is_arithmetic_v<G> &&
                                     std::is_arithmetic_v<B>>>
  constexpr Color(R r_, G g_, B b_) : r(float(r_)), g(float(g_)), b(float(b_)) {}
  explicit constexpr Color(const Point3& p) : r(p.x), g(p.y), b(p.z) {}
  /// From a 0x00BBGGRR word, each byte scaled to 0..1.
  static constexpr Color FromRGB(uint32_t bgr) {
    return {(bgr & 0xFF) / 255.0f, ((bgr >> 8) & 0xFF) / 255.0f, ((bgr >> 16) & 0xFF) / 255.0f};
  }
  /// To a 0x00BBGGRR word; components are clamped to 0..1 and rounded.
  constexpr uint32_t ToRGB() const {
    auto byte = [](float v) -> uint32_t {
      v = v < 0 ? 0 : v > 1 ? 1 : v;
      return uint32_t(v * 255.0f + 0.5f);
    };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16);
  }
  constexpr float& operator[](int i) { return i == 0 ? r : i == 1 ? g : b; }
  constexpr float operator[](int i) const { return i == 0 ? r : i == 1 ? g : b; }
  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b}; }
  constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b}; }
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s}; }
  constexpr Color& operator+=(const Color& o) { r += o.r; g += o.g; b += o.b; return *this; }
  constexpr Color& operator*=(float s) { r *= s; g *= s; b *= s; return *this; }
  constexpr bool operator==(const Color&) const = default;
};
inline constexpr Color operator*(float s, const Color& c) { return c * s; }

/// Flags of a Matrix3 that let the host skip work on identity parts.
enum MatrixFlags : uint32_t {
  POS_IDENT = 1,    ///< the translation row is zero
  ROT_IDENT = 2,    ///< no rotation
  SCL_IDENT = 4,    ///< no scale
  MAT_IDENT = POS_IDENT | ROT_IDENT | SCL_IDENT,
};

/// A 4x3 affine transform: rows 0..2 are the images of the axes, row 3 the
/// translation. Points transform as row vectors: `p * M`.
class Matrix3 {
 public:
  Matrix3() { IdentityMatrix(); }
  /// A matrix with all twelve entries zero (`Matrix3(0)` in host code).
  explicit Matrix3(int zero) { Zero(); (void)zero; }
  Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3) {
    m[0] = r0; m[1] = r1; m[2] = r2; m[3] = r3;
    flags = 0;
  }

  void IdentityMatrix() {
    m[0] = {1.f, 0.f, 0.f}; m[1] = {0.f, 1.f, 0.f}; m[2] = {0.f, 0.f, 1.f}; m[3] = {};
    flags = MAT_IDENT;
  }
  void Zero() { m[0] = m[1] = m[2] = m[3] = {}; flags = 0; }
  bool IsIdentity() const;

  Point3 GetRow(int i) const { return m[i]; }
  void SetRow(int i, const Point3& p) { m[i] = p; flags = 0; }
  Point3& operator[](int i) { flags = 0; return m[i]; }
  const Point3& operator[](int i) const { return m[i]; }
  Point3 GetTrans() const { return m[3]; }
  void SetTrans(const Point3& p) { m[3] = p; flags &= ~POS_IDENT; }
  void NoTrans() { m[3] = {}; flags |= POS_IDENT; }
  /// Makes the three axis rows unit length, keeping their directions (a shear stays).
  void NoScale();
  uint32_t GetIdentFlags() const { return flags; }
  void SetIdentFlags(uint32_t f) { flags = f; }
  void ValidateFlags();

  /// The product `this * b`: first this transform, then b.
  Matrix3 operator*(const Matrix3& b) const;
  Matrix3& operator*=(const Matrix3& b) { return *this = *this * b; }
  bool operator==(const Matrix3& o) const;

  // Pre-multiplying (applied before this matrix) and post-multiplying (after).
  void Translate(const Point3& p) { m[3] += p; flags &= ~POS_IDENT; }
  void PreTranslate(const Point3& p);
  void RotateX(float angle);
  void RotateY(float angle);
  void RotateZ(float angle);
  void PreRotateX(float angle);
  void PreRotateY(float angle);
  void PreRotateZ(float angle);
  void Scale(const Point3& s);
  void PreScale(const Point3& s);

  float Determinant() const;

 private:
  Point3 m[4];
  uint32_t flags = MAT_IDENT;
};

/// `p * M`: transforms a point (with translation).
Point3 operator*(const Point3& p, const Matrix3& M);
/// `M * p` is the same point transform; the host offers both spellings.
inline Point3 operator*(const Matrix3& M, const Point3& p) { return p * M; }
/// Transforms a direction: rotation and scale, no translation.
Point3 VectorTransform(const Matrix3& M, const Point3& v);
inline Point3 VectorTransform(const Point3& v, const Matrix3& M) { return VectorTransform(M, v); }
/// The inverse of an affine matrix; a singular matrix gives the identity.
Matrix3 Inverse(const Matrix3& M);
Matrix3 RotateXMatrix(float angle);
Matrix3 RotateYMatrix(float angle);
Matrix3 RotateZMatrix(float angle);
Matrix3 TransMatrix(const Point3& p);
Matrix3 ScaleMatrix(const Point3& s);
/// Rotation from Euler angles in radians, applied in the order X, Y, Z.
Matrix3 RotateXYZMatrix(const Point3& angles);

/// An axis-aligned box; empty until a point is added.
struct Box3 {
  Point3 pmin{1e30f, 1e30f, 1e30f};
  Point3 pmax{-1e30f, -1e30f, -1e30f};
  Box3() = default;
  Box3(const Point3& a, const Point3& b) : pmin(a), pmax(b) {}
  void Init() { *this = Box3(); }
  bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }
  Box3& operator+=(const Point3& p);
  Box3& operator+=(const Box3& b);
  Point3 Min() const { return pmin; }
  Point3 Max() const { return pmax; }
  Point3 Center() const { return (pmin + pmax) * 0.5f; }
  Point3 Width() const { return IsEmpty() ? Point3() : pmax - pmin; }
  bool Contains(const Point3& p) const;
  /// Grows the box by s on every side.
  void EnlargeBy(float s);
  /// The box of this box's eight corners transformed by M.
  Box3 operator*(const Matrix3& M) const;
};

/// A quaternion (x, y, z, w) for rotation keys.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  /// Rotation by `angle` radians about `axis`.
  static Quat FromAxisAngle(const Point3& axis, float angle);
  /// Rotation by the Euler angles in radians, X then Y then Z, as RotateXYZMatrix.
  static Quat FromEuler(const Point3& anglesXYZ);
  /// This rotation followed by b, in the order of `ToMatrix() * b.ToMatrix()`.
  Quat operator*(const Quat& b) const;
  /// The unit quaternion; the zero quaternion gives the identity.
  Quat Normalized() const;
  /// The rotation matrix (row-vector convention); q need not be unit length.
  Matrix3 ToMatrix() const;
};
/// Spherical linear interpolation along the shorter arc.
Quat Slerp(const Quat& a, const Quat& b, float t);

constexpr float PI = 3.14159265358979323846f;
constexpr float TWOPI = 2 * PI;
inline constexpr float DegToRad(float d) { return d * (PI / 180.0f); }
inline constexpr float RadToDeg(float r) { return r * (180.0f / PI); }

template <class T>
constexpr T clamp(T v, T lo, T hi) { return v < lo ? lo : v > hi ? hi : v; }
