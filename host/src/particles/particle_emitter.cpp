// The emitting particle systems: closed-form particles that any time can ask for.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "host/derived.h"
#include "host/memory_budget.h"
#include "host/node.h"
#include "host/particles.h"

namespace {

const ParamSpec kEmitterParams[] = {
    {"birth rate", TYPE_FLOAT, 5.0f, false},
    {"total", TYPE_INT, 0.0f, false},
    {"emit start", TYPE_FLOAT, 0.0f, false},
    {"emit stop", TYPE_FLOAT, 30.0f, false},
    {"life", TYPE_FLOAT, 30.0f},
    {"life variation", TYPE_FLOAT, 0.0f},
    {"speed", TYPE_FLOAT, 1.0f},
    {"speed variation", TYPE_FLOAT, 0.0f},
    {"spread", TYPE_FLOAT, 0.0f, true, 0, 180},
    {"radius", TYPE_FLOAT, 0.0f},
    {"size", TYPE_FLOAT, 1.0f},
    {"size variation", TYPE_FLOAT, 0.0f, true, 0, 1},
    {"end size", TYPE_FLOAT, 1.0f},
    {"gravity", TYPE_FLOAT, 0.0f},
    {"seed", TYPE_INT, 12345.0f, false},
    {"ids", TYPE_INT, 0.0f, false},
};

/// Far more particles than any loop could visit: the total is capped here
/// so that birth times stay exact in double arithmetic.
constexpr double MAX_TOTAL = 4.0e15;

// Random channels of one particle.
enum Channel { DISC_R, DISC_ANGLE, CONE_Z, CONE_ANGLE, SPEED_R, LIFE_R, SIZE_R };

// A uniform value in [0, 1) from the seed, the particle and the channel.
double Unit(int32_t seed, int64_t k, int channel) {
  // The value depends on nothing but the three inputs, so a particle gets the same numbers at
  // whatever time and in whatever order it is asked for. Adding 1 keeps channel 0 from dropping
  // out of the mix.
  uint64_t x = (uint64_t(uint32_t(seed)) << 32) ^ (uint64_t(k) * 0x9E3779B97F4A7C15ull) ^
               (uint64_t(channel + 1) * 0xD1B54A32D192ED03ull);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  // Keeps the top 53 bits, which a double holds exactly, and scales them by 2^-53, so the result
  // can't reach 1.
  return double(x >> 11) * (1.0 / 9007199254740992.0);
}

// Emission over ticks: `total` particles, the k-th born at start + span × k / total.
struct Emission {
  int64_t total = 0;
  double start = 0, span = 0;
  // With start 0, span 4800 and 4 particles, births fall at 0, 1200, 2400 and 3600: none at the
  // very end. Without a span they all fall at the start. The total must not be 0 when there is a
  // span.
  double Birth(int64_t k) const { return span > 0 ? start + span * double(k) / double(total) : start; }
};

TimeValue ClampTicks(double v) {
  // The negated test also sends NaN to the lower limit.
  if (!(v > double(TIME_NegInfinity))) return TIME_NegInfinity;
  if (v >= double(TIME_PosInfinity)) return TIME_PosInfinity;
  return TimeValue(std::floor(v));
}

}  // namespace

ParticleEmitter::ParticleEmitter() : ParamObject(kEmitterParams) {}

void* ParticleEmitter::GetInterface(uint32_t id) {
  if (id == I_PARTICLEOBJ) return static_cast<IParticleObject*>(this);
  return ParamObject::GetInterface(id);
}

// A result of 0 means that ids aren't reused and each particle's id is its birth number.
int64_t ParticleEmitter::IdCount() {
  Interval valid = FOREVER;
  const int ids = IntParam(IDS, 0, valid);
  return ids > 0 ? ids : 0;
}

namespace {
// The emission parameters, which take no keys.
Emission ReadEmission(IParamBlock* pb) {
  // These zeros stand when there is no block, which gives an emission without particles.
  float rate = 0, startFrame = 0, stopFrame = 0;
  int total = 0;
  Interval valid = FOREVER;
  if (pb) {
    pb->GetValue(ParticleEmitter::BIRTH_RATE, 0, rate, valid);
    pb->GetValue(ParticleEmitter::TOTAL, 0, total, valid);
    pb->GetValue(ParticleEmitter::EMIT_START, 0, startFrame, valid);
    pb->GetValue(ParticleEmitter::EMIT_STOP, 0, stopFrame, valid);
  }
  Emission em;
  const double tpf = GetTicksPerFrame();
  em.start = double(startFrame) * tpf;
  // A stop before the start counts as no span, not a negative one.
  em.span = std::max(0.0, double(stopFrame) - double(startFrame)) * tpf;
  // A positive total overrides the rate. Otherwise the rate counts births per frame: 5 over 30
  // frames gives 150, and an empty span gives none.
  double n = total > 0 ? double(total) : (rate > 0 ? std::floor(double(rate) * em.span / tpf) : 0);
  if (!(n >= 0)) n = 0;
  em.total = int64_t(std::min(n, MAX_TOTAL));
  return em;
}
}  // namespace

// Counts the births up to and including t by inverting Emission::Birth.
int64_t ParticleEmitter::BornBy(TimeValue t) {
  const Emission em = ReadEmission(GetParamBlock());
  if (em.total == 0 || double(t) < em.start) return 0;
  if (em.span <= 0) return em.total;
  const double x = (double(t) - em.start) * double(em.total) / em.span;
  // The first birth is number 0, hence the + 1: with births at 0, 1200, 2400 and 3600, t = 1200
  // gives x = 1 and a count of 2.
  int64_t k = x >= double(em.total) ? em.total : int64_t(std::floor(x)) + 1;
  // The division may round either way: settle on the births at or before t.
  while (k > 0 && em.Birth(k - 1) > double(t)) --k;
  while (k < em.total && em.Birth(k) <= double(t)) ++k;
  return std::min(k, em.total);
}

int64_t ParticleEmitter::IdsInUse(TimeValue t) {
  const int64_t born = BornBy(t);
  const int64_t ids = IdCount();
  return ids > 0 ? std::min(born, ids) : born;
}

// Works a particle out from nothing but its id and the time, with no simulation state between
// calls. Returns false if the id is unused or its particle is not alive at t; s may be partly
// filled by then.
bool ParticleEmitter::StateOf(TimeValue t, int64_t id, State& s) {
  const int64_t born = BornBy(t);
  const int64_t ids = IdCount();
  if (id < 0 || id >= (ids > 0 ? std::min(born, ids) : born)) return false;
  // Finds the latest particle to hold the id. With 3 ids and 8 births, id 1 has gone to particles
  // 1, 4 and 7: 1 + 3 * ((8 - 1 - 1) / 3) = 7. An earlier holder disappears when the id is taken
  // over, even if it had life left.
  const int64_t k = ids > 0 ? id + ids * ((born - 1 - id) / ids) : id;

  const Emission em = ReadEmission(GetParamBlock());
  Interval valid = FOREVER;
  const double birth = em.Birth(k);
  // Parameters and the emitter's transform are read at the birth time, so later keys don't change
  // a particle already in flight.
  const TimeValue tb = ClampTicks(birth);
  const double tpf = GetTicksPerFrame();
  const int32_t seed = IntParam(SEED, tb, valid);
  // Drawn by birth number k, not by id, so a reused id gets fresh random values.
  auto u = [&](Channel c) { return Unit(seed, k, c); };

  // The last factor runs from -1 up to just under 1: life 30 with variation 10 gives 20 to just
  // under 40 frames.
  const double life = double(FloatParam(LIFE, tb, valid)) +
                      double(FloatParam(LIFE_VARIATION, tb, valid)) * (2 * u(LIFE_R) - 1);
  s.lifeTicks = std::max(0.0, life) * tpf;
  s.ageTicks = double(t) - birth;
  // Alive from the birth tick up to but not including the end of life, so a life of 0 is never
  // seen.
  if (!(s.ageTicks >= 0 && s.ageTicks < s.lifeTicks)) return false;

  INode* node = FirstNodeOf(this);
  const Matrix3 tm = node ? node->GetObjectTM(tb) : Matrix3();
  // The square root spreads births evenly over the disc's area; without it they would crowd the
  // centre. A draw of 0.25 lands at half the radius.
  const double radius = FloatParam(RADIUS, tb, valid) * std::sqrt(u(DISC_R));
  const double around = 2 * PI * u(DISC_ANGLE);
  const Point3 from = Point3(float(radius * std::cos(around)), float(radius * std::sin(around)), 0) * tm;
  const double spread = DegToRad(std::clamp(FloatParam(SPREAD, tb, valid), 0.0f, 180.0f));
  // An even draw of the cosine covers the cone's cap evenly. Spread 0 gives cosZ = 1, straight
  // along the local z axis; spread 180 gives 1 - 2u, the whole sphere.
  const double cosZ = 1 - u(CONE_Z) * (1 - std::cos(spread));
  // Rounding could push the difference just below 0, where the square root would give NaN.
  const double sinZ = std::sqrt(std::max(0.0, 1 - cosZ * cosZ));
  const double phi = 2 * PI * u(CONE_ANGLE);
  const Point3 local(float(sinZ * std::cos(phi)), float(sinZ * std::sin(phi)), float(cosZ));
  const double speed = double(FloatParam(SPEED, tb, valid)) +
                       double(FloatParam(SPEED_VARIATION, tb, valid)) * (2 * u(SPEED_R) - 1);
  // Normalizing after the transform keeps the node's direction but drops its scale from the speed.
  const Point3 velocity = VectorTransform(tm, local).Normalize() * float(speed);  // per frame
  const double a = s.ageTicks / tpf;                                             // in frames
  const double fall = 0.5 * double(FloatParam(GRAVITY, tb, valid)) * a * a;
  // The fall is taken from z after the node's transform, so turning the emitter doesn't turn
  // gravity. Gravity 2 at age 3 frames drops the particle by 9.
  s.position = from + velocity * float(a) - Point3(0, 0, float(fall));

  const double sizeVar = std::clamp(FloatParam(SIZE_VARIATION, tb, valid), 0.0f, 1.0f);
  const double size = double(FloatParam(SIZE, tb, valid)) * (1 + sizeVar * (2 * u(SIZE_R) - 1));
  const double end = FloatParam(END_SIZE, tb, valid);
  const double f = s.lifeTicks > 0 ? s.ageTicks / s.lifeTicks : 0;
  // Moves evenly from the birth size to that size times the end factor: with end 0.5, half a life
  // gives 0.75 of it.
  s.size = float(size * (1 + (end - 1) * f));
  return true;
}

// An id of -1 asks for the number of ids in use, which also counts ids whose particle has died.
TimeValue ParticleEmitter::ParticleLife(TimeValue t, int id) {
  if (id == -1) return TimeValue(std::min<int64_t>(IdsInUse(t), std::numeric_limits<int32_t>::max()));
  State s;
  return StateOf(t, id, s) ? ClampTicks(s.lifeTicks) : 0;
}

Point3 ParticleEmitter::ParticlePosition(TimeValue t, int id) {
  State s;
  return StateOf(t, id, s) ? s.position : Point3();
}

float ParticleEmitter::ParticleSize(TimeValue t, int id) {
  State s;
  return StateOf(t, id, s) ? s.size : 0.0f;
}

// Returns -1 for a particle that isn't alive, since 0 is a true age at birth.
TimeValue ParticleEmitter::ParticleAge(TimeValue t, int id) {
  State s;
  return StateOf(t, id, s) ? ClampTicks(s.ageTicks) : -1;
}

// A setting of 0, or one at or above the limit, becomes the limit, so this count is never 0.
int64_t MeshParticles::IdCount() {
  const int64_t ids = ParticleEmitter::IdCount();
  return ids > 0 && ids < MESH_PARTICLE_ID_LIMIT ? ids : MESH_PARTICLE_ID_LIMIT;
}

bool MeshParticles::CanConvertToType(const Class_ID& type) {
  return type == ClassID() || type == triObjectClassID;
}

// Gives back this object itself for ClassID(), a new TriObject for the triangle class, and null
// for other types or when no mesh could be made.
Object* MeshParticles::ConvertToType(TimeValue t, const Class_ID& type) {
  if (type == ClassID()) return this;
  if (type != triObjectClassID) return nullptr;
  // GetRenderMesh takes a view but doesn't use it; this one only satisfies the call.
  struct NoView : View {
    Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
  } view;
  bool needDelete = false;
  Mesh* mesh = GetRenderMesh(t, FirstNodeOf(this), view, needDelete);
  if (!mesh) return nullptr;
  TriObject* tri = CreateNewTriObject();
  // Takes the contents out of the mesh, so the emptied shell can be deleted next.
  tri->mesh = std::move(*mesh);
  if (needDelete) delete mesh;
  return tri;
}

// On success the caller owns the mesh, as needDelete tells it. On refusal it gets null and
// needDelete stays false.
Mesh* MeshParticles::GetRenderMesh(TimeValue t, INode* node, View&, bool& needDelete) {
  needDelete = false;
  const int64_t count = IdsInUse(t);
  constexpr uint64_t kBytesPerParticle = 4 * sizeof(Point3) + 4 * sizeof(Face);
  std::string name = node ? "'" + node->GetName() + "'" : std::string("mesh particles");
  // Asked before anything is allocated. The count includes ids without a living particle, so the
  // estimate covers the worst case.
  if (!GetMemoryBudget()->Admit(SaturatingMul(uint64_t(count), kBytesPerParticle),
                                "the meshes of the " + std::to_string(count) + " particles of " + name))
    return nullptr;
  // StateOf gives positions already moved by the node, while the mesh must be in object space; the
  // inverse takes that transform back out.
  const Matrix3 toObject = node ? Inverse(node->GetObjectTM(t)) : Matrix3();
  auto* mesh = new Mesh;
  // A regular tetrahedron inscribed in the cube of side `size`, centred on the particle.
  static const Point3 kCorners[4] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  static const int kFaces[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
  for (int64_t id = 0; id < count; ++id) {
    State s;
    if (!StateOf(t, id, s)) continue;
    // Taken before the corners are added, as the faces count from it: the third living particle
    // starts at vertex 8.
    const uint32_t v0 = uint32_t(mesh->verts.size());
    // The corners are at ±1, so half the size makes the cube's side equal to the size.
    for (const Point3& c : kCorners) mesh->verts.push_back((s.position + c * (s.size * 0.5f)) * toObject);
    for (const auto& f : kFaces) {
      Face face;
      face.setVerts(v0 + f[0], v0 + f[1], v0 + f[2]);
      face.setMatID(MtlID(id));
      mesh->faces.push_back(face);
    }
  }
  needDelete = true;
  return mesh;
}

// Climbs from the object through the derived objects stacked on it to a node, and returns the
// first in Dependents() order, or null if there is none.
INode* FirstNodeOf(Object* obj) {
  if (!obj) return nullptr;
  for (ReferenceMaker* maker : obj->Dependents()) {
    if (auto* node = dynamic_cast<INode*>(maker)) {
      // A dependent may refer to the object in some other role, so only one that has it as its
      // object counts.
      if (node->GetObjectRef() == obj) return node;
    } else if (auto* derived = dynamic_cast<IDerivedObject*>(maker)) {
      if (derived->GetObjRef() == obj)
        if (INode* node = FirstNodeOf(derived)) return node;
    }
  }
  return nullptr;
}
