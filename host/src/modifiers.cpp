#include "host/modifiers.h"

#include <cmath>

#include "host/noise.h"

namespace {

const ParamSpec kBendParams[] = {
    {"angle", TYPE_FLOAT, 0.0f},
    {"direction", TYPE_FLOAT, 0.0f},
    {"axis", TYPE_INT, 2.0f, false},
};
const ParamSpec kNoiseParams[] = {
    {"seed", TYPE_INT, 0.0f, false},     {"scale", TYPE_FLOAT, 100.0f},
    {"fractal", TYPE_BOOL, 0.0f, false}, {"roughness", TYPE_FLOAT, 0.0f},
    {"iterations", TYPE_FLOAT, 6.0f},    {"strength", TYPE_POINT3, 0.0f},
    {"phase", TYPE_FLOAT, 0.0f},
};

// Moves every point of a deformable object through `map` in the context's space.
template <class Map>
void DeformInModSpace(Object* obj, const ModContext& mc, Map map) {
  const Matrix3 toMod = mc.tm, fromMod = Inverse(mc.tm);
  for (int i = 0, n = obj->NumPoints(); i < n; ++i)
    obj->SetPoint(i, map(obj->GetPoint(i) * toMod) * fromMod);
  obj->PointsWereChanged();
}

// The validity of every parameter of `block` at t.
Interval ParamValidity(IParamBlock* block, TimeValue t) {
  Interval valid = FOREVER;
  for (int i = 0; block && i < block->NumParams(); ++i) {
    Point3 v;
    if (block->GetParameterType(i) == TYPE_POINT3 || block->GetParameterType(i) == TYPE_RGBA) {
      block->GetValue(i, t, v, valid);
    } else {
      float f;
      block->GetValue(i, t, f, valid);
    }
  }
  return valid;
}

// A well-mixed 32-bit hash (the finaliser of a common 32-bit mixer).
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

}  // namespace

// ---- Bend --------------------------------------------------------------------

BendMod::BendMod() : ParamObject(kBendParams) {}

Interval BendMod::LocalValidity(TimeValue t) { return ParamValidity(GetParamBlock(), t); }

void BendMod::ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode*) {
  Object* obj = os ? os->obj : nullptr;
  if (!obj || !obj->IsDeformable()) return;
  Interval valid = FOREVER;
  const float angle = DegToRad(FloatParam(ANGLE, t, valid));
  const float dir = DegToRad(FloatParam(DIRECTION, t, valid));
  const int a = clamp(IntParam(AXIS, t, valid), 0, 2);
  // The bend axis and, in cyclic order, the axis the bend leans to and the third.
  const int b = (a + 1) % 3, c = (a + 2) % 3;
  const Box3 box = mc.box.IsEmpty() ? obj->GetDeformBBox(t, &mc.tm) : mc.box * mc.tm;
  const float length = box.IsEmpty() ? 0.0f : box.pmax[a] - box.pmin[a];
  if (angle == 0 || length <= 0) return;
  const float r = length / angle;  // radius of the bent axis
  const float cd = std::cos(dir), sd = std::sin(dir);
  DeformInModSpace(obj, mc, [&](const Point3& p) {
    // Into the bend plane: rotate the lean direction onto axis b.
    const float x = p[b] * cd + p[c] * sd, y = -p[b] * sd + p[c] * cd;
    const float phi = p[a] / r;
    const float bx = r - (r - x) * std::cos(phi), bz = (r - x) * std::sin(phi);
    Point3 q;
    q[a] = bz;
    q[b] = bx * cd - y * sd;
    q[c] = bx * sd + y * cd;
    return q;
  });
}

// ---- Noise -------------------------------------------------------------------

NoiseMod::NoiseMod() : ParamObject(kNoiseParams) {}

Interval NoiseMod::LocalValidity(TimeValue t) { return ParamValidity(GetParamBlock(), t); }

void NoiseMod::ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode*) {
  Object* obj = os ? os->obj : nullptr;
  if (!obj || !obj->IsDeformable()) return;
  Interval valid = FOREVER;
  const uint32_t seed = uint32_t(IntParam(SEED, t, valid));
  const float scale = std::max(FloatParam(SCALE, t, valid), 1e-6f);
  const bool fractal = IntParam(FRACTAL, t, valid) != 0;
  const float rough = clamp(FloatParam(ROUGHNESS, t, valid), 0.0f, 1.0f);
  const float iterations = clamp(FloatParam(ITERATIONS, t, valid), 1.0f, 10.0f);
  const Point3 strength = Point3Param(STRENGTH, t, valid);
  const float phase = FloatParam(PHASE, t, valid);
  if (strength == Point3()) return;
  // Each axis reads the noise somewhere else of its 256-cell period.
  Point3 offset[3];
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k)
      offset[c][k] = float(Hash(seed * 9u + uint32_t(c * 3 + k)) % 25600u) / 100.0f;
  auto value = [&](const Point3& q) {
    if (!fractal) return noise4(q, phase);
    float sum = 0, freq = 1;
    for (int k = 0; k < int(std::ceil(iterations)); ++k, freq *= 2) {
      const float part =
          std::min(1.0f, iterations - float(k));  // a fractional last octave blends in
      sum += part * std::pow(2.0f, -float(k) * (1 - rough)) * noise4(q * freq, phase * freq);
    }
    return sum;
  };
  DeformInModSpace(obj, mc, [&](const Point3& p) {
    const Point3 q = p / scale;
    Point3 d;
    for (int c = 0; c < 3; ++c) d[c] = strength[c] * value(q + offset[c]);
    return p + d;
  });
}
