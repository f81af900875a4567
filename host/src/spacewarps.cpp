/*
 * Turns warp parameters and a node's transform into effects on points: gravity and wind give a
 * force at a position, while wave moves the points of a deformable object. Push supplies direction
 * and distance to both force warps, which then apply strength and decay. WarpForce carries a warp
 * and its node to the caller of GetForceField and goes back to ForceAt at each call; WaveMod
 * reaches its warp through the node it refers to and calls Displace point by point.
 */
#include "host/spacewarps.h"

#include <cmath>

#include "host/node.h"
#include "host/noise.h"

namespace {

const ParamSpec kGravityParams[] = {
    {"strength", TYPE_FLOAT, 1.0f},
    {"decay", TYPE_FLOAT, 0.0f},
    {"type", TYPE_INT, 0.0f, false},
};
const ParamSpec kWindParams[] = {
    {"strength", TYPE_FLOAT, 1.0f},  {"decay", TYPE_FLOAT, 0.0f},
    {"type", TYPE_INT, 0.0f, false}, {"turbulence", TYPE_FLOAT, 0.0f},
    {"frequency", TYPE_FLOAT, 0.0f}, {"scale", TYPE_FLOAT, 0.1f},
};
const ParamSpec kWaveParams[] = {
    {"amplitude", TYPE_FLOAT, 5.0f},
    {"wave length", TYPE_FLOAT, 50.0f},
    {"phase", TYPE_FLOAT, 0.0f},
    {"decay", TYPE_FLOAT, 0.0f},
};

// The push of a force warp at pos: its unit direction and the distance that
// decays it. Planar: along the warp's −Z axis, distance from its XY plane.
// Spherical: from pos towards the warp's position (`towards`) or away.
void Push(const Matrix3& warpTM, const Point3& pos, bool spherical, bool towards, Point3& dir,
          float& dist) {
  const Point3 origin = warpTM.GetTrans();
  if (spherical) {
    const Point3 d = origin - pos;
    dist = d.Length();
    dir = towards ? d.Normalize() : -d.Normalize();
  } else {
    // Normalizing drops any scale in the node's transform, so dist is a true distance. With the
    // warp at the origin and z = (0, 0, 1), the point (3, 4, -5) gets distance 5 and direction (0,
    // 0, -1).
    const Point3 z = warpTM.GetRow(2).Normalize();
    dist = std::fabs((pos - origin) % z);
    dir = -z;
  }
}

// A force field asking its warp object at every call: the warp's parameters
// and node transform may be animated. Only reads, so any number of threads
// may share one.
template <class Warp>
class WarpForce : public ForceField {
 public:
  WarpForce(Warp* warp, INode* node) : warp_(warp), node_(node) {}
  Point3 Force(TimeValue t, const Point3& pos, const Point3&, int) override {
    return warp_->ForceAt(t, node_ ? node_->GetObjectTM(t) : Matrix3(), pos);
  }

 private:
  // Neither pointer is owned, so the warp and the node must outlive this object.
  Warp* warp_;
  INode* node_;
};

}  // namespace

// ---- SpaceWarpBinding --------------------------------------------------------

SpaceWarpBinding::SpaceWarpBinding(INode* warpNode) {
  if (warpNode) MakeRefByID(FOREVER, 0, warpNode);
}

void SpaceWarpBinding::SetWSMNode(INode* warpNode) { ReplaceReference(0, warpNode, false); }

RefTargetHandle SpaceWarpBinding::GetReference(int i) { return i == 0 ? node_ : nullptr; }

// A target that is not an INode leaves node_ null, and ModifyObject then does nothing.
void SpaceWarpBinding::SetReference(int i, RefTargetHandle target) {
  if (i == 0) node_ = dynamic_cast<INode*>(target);
}

// ---- Gravity -----------------------------------------------------------------

GravityObject::GravityObject() : ParamObject(kGravityParams) {}

// Each call makes a new object that is not kept here; releasing it falls to the caller.
ForceField* GravityObject::GetForceField(INode* node) {
  return new WarpForce<GravityObject>(this, node);
}

SimpleWSMMod* GravityObject::CreateWSMMod(INode* warpNode) { return new GravityMod(warpNode); }

Point3 GravityObject::ForceAt(TimeValue t, const Matrix3& warpTM, const Point3& pos) {
  // The parameter getters need an interval, but it is dropped: the force is worked out anew for
  // each call.
  Interval valid = FOREVER;
  const float strength = FloatParam(STRENGTH, t, valid), decay = FloatParam(DECAY, t, valid);
  Point3 dir;
  float dist;
  Push(warpTM, pos, IntParam(TYPE, t, valid) == 1, true, dir, dist);
  // With strength 2, decay 0.1 and distance 10 the fade is exp(-1), about 0.368, and the force
  // about 0.736 units. A decay of zero or less means no fading.
  const float fade = decay > 0 ? std::exp(-decay * dist) : 1.0f;
  return dir * (strength * fade * SPACEWARP_FORCE_UNIT);
}

// ---- Wind --------------------------------------------------------------------

WindObject::WindObject() : ParamObject(kWindParams) {}

ForceField* WindObject::GetForceField(INode* node) { return new WarpForce<WindObject>(this, node); }

SimpleWSMMod* WindObject::CreateWSMMod(INode* warpNode) { return new WindMod(warpNode); }

Point3 WindObject::ForceAt(TimeValue t, const Matrix3& warpTM, const Point3& pos) {
  Interval valid = FOREVER;
  const float strength = FloatParam(STRENGTH, t, valid), decay = FloatParam(DECAY, t, valid);
  const float turbulence = FloatParam(TURBULENCE, t, valid);
  Point3 dir;
  float dist;
  // Passing false makes spherical wind blow away from the warp, where gravity pulls towards it.
  // Planar wind ignores the flag.
  Push(warpTM, pos, IntParam(TYPE, t, valid) == 1, false, dir, dist);
  const float fade = decay > 0 ? std::exp(-decay * dist) : 1.0f;
  Point3 force = dir * strength;
  // Turbulence is added on top of the steady push and not multiplied by strength, so it acts even
  // at strength 0. It does fade with distance, because the fade is applied to the sum.
  if (turbulence != 0) {
    const Point3 q = pos * FloatParam(SCALE, t, valid);
    // Ticks become seconds before the frequency scales them: two seconds at frequency 3 give 6. At
    // frequency 0 the noise varies in space alone.
    const float time = float(t) / TIME_TICKSPERSEC * FloatParam(FREQUENCY, t, valid);
    // Three unrelated places of the noise's period, one per axis.
    static const Point3 offsets[3] = {
        {0.0f, 0.0f, 0.0f}, {71.3f, 17.9f, 113.1f}, {151.7f, 203.3f, 37.7f}};
    for (int c = 0; c < 3; ++c) force[c] += turbulence * noise4(q + offsets[c], time);
  }
  return force * (fade * SPACEWARP_FORCE_UNIT);
}

// ---- Wave --------------------------------------------------------------------

WaveObject::WaveObject() : ParamObject(kWaveParams) {}

SimpleWSMMod* WaveObject::CreateWSMMod(INode* warpNode) { return new WaveMod(warpNode); }

Point3 WaveObject::Displace(TimeValue t, const Matrix3& warpTM, const Point3& p) {
  Interval valid = FOREVER;
  const float amplitude = FloatParam(AMPLITUDE, t, valid),
              length = FloatParam(WAVELENGTH, t, valid);
  const float phase = FloatParam(PHASE, t, valid), decay = FloatParam(DECAY, t, valid);
  // A zero length would be a division by zero below; a zero amplitude would move nothing.
  if (amplitude == 0 || length == 0) return p;
  // In the warp's own space the wave runs along X and lifts along Z, whatever the node's
  // orientation.
  Point3 q = p * Inverse(warpTM);
  const double x = q.x;
  // Phase counts whole waves, so adding 1 changes nothing. With amplitude 5, length 50 and phase
  // 0, x = 12.5 is a quarter wave and gives dz = 5; a decay of 0.01 would reduce that to about
  // 4.41.
  double dz = amplitude * std::sin(2 * M_PI * (x / length + phase));
  if (decay > 0) dz *= std::exp(-decay * std::fabs(x));
  q.z += float(dz);
  return q * warpTM;
}

void WaveMod::ModifyObject(TimeValue t, ModContext&, ObjectState* os, INode*) {
  Object* obj = os ? os->obj : nullptr;
  INode* warpNode = GetWSMNode();
  if (!obj || !obj->IsDeformable() || !warpNode) return;
  auto* wave = dynamic_cast<WaveObject*>(GetWSMObject(t));
  if (!wave) return;
  // Fetched once, as it is the same for every point at t.
  const Matrix3 warpTM = warpNode->GetObjectTM(t);
  for (int i = 0, n = obj->NumPoints(); i < n; ++i)
    obj->SetPoint(i, wave->Displace(t, warpTM, obj->GetPoint(i)));
  // Told once after the loop, when all points have moved.
  obj->PointsWereChanged();
}
