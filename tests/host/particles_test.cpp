// The host's particle systems: the emitters' closed-form particles and the
// cache's particles read from files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <unistd.h>

#include "host/core.h"
#include "host/memory_budget.h"
#include "host/node.h"
#include "host/particle_cache.h"
#include "host/particles.h"

namespace {

// Starts and ends each test with an empty scene. Emitters are handed to scene nodes, so the tests
// never delete them; NewScene clears them away.
struct ParticlesTest : ::testing::Test {
  void SetUp() override {
    ip = GetCOREInterface();
    ip->NewScene();
    tpf = GetTicksPerFrame();
  }
  void TearDown() override { ip->NewScene(); }
  // Puts a new particle object of type T on a node named "Emitter", placed by a plain translation,
  // so the node's Z is the world's Z. The mesh test finds the node again by that name.
  template <class T = ParticleEmitter>
  T* emitter(Point3 at = Point3()) {
    auto* e = new T;
    INode* node = ip->CreateObjectNode(e, "Emitter");
    node->SetNodeTM(0, TransMatrix(at));
    return e;
  }
  // Two overloads, because the block tells float from int by the argument's type: a speed is
  // passed as 3.0f, a total as 1.
  static void set(ParticleEmitter* e, int param, float v) { e->GetParamBlock()->SetValue(param, 0, v); }
  static void set(ParticleEmitter* e, int param, int v) { e->GetParamBlock()->SetValue(param, 0, v); }
  // Rounds to the nearest tick: at 160 ticks per frame, frame 0.99 is 158.4 and becomes tick 158.
  TimeValue frame(double f) const { return TimeValue(std::lround(f * tpf)); }
  Interface* ip = nullptr;
  int tpf = 160;
};

// The process id in the name keeps test processes running side by side from overwriting each
// other's files. The stream is a temporary that closes at the end of its statement, so the file is
// complete before its path is returned.
std::string writeFile(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace

TEST_F(ParticlesTest, TheEmitterBearsItsParticlesEvenlyOverTheEmissionFrames) {
  struct Case {
    float rate;
    int total;
    float start, stop, atFrame;
    int64_t born;
  };
  // Particle k is born k / rate frames after the start, so the count is the whole part of rate ×
  // elapsed, plus one, up to the stop. At frame 10 with rate 5 that is 50 + 1 = 51. A total of 12
  // over 6 frames acts as a rate of 2: at 2.9 the whole part of 5.8 is 5, plus one gives 6.
  const Case cases[] = {
      {5, 0, 0, 30, -1, 0},       // before the start
      {5, 0, 0, 30, 0, 1},        // the first at the start
      {5, 0, 0, 30, 0.99, 5},     // five per frame
      {5, 0, 0, 30, 10, 51},      //
      {5, 0, 0, 30, 100, 150},    // all 150, none after the stop
      {0, 12, 0, 6, 2.9, 6},      // a total: two per frame
      {3, 7, 4, 4, 4, 7},         // no span: all at once
      {-2, 0, 0, 30, 10, 0},      // no rate, no particles
  };
  auto* e = emitter();
  // The same emitter serves every row, so each row sets all four parameters and nothing carries
  // over from the one before.
  for (const Case& c : cases) {
    set(e, ParticleEmitter::BIRTH_RATE, c.rate);
    set(e, ParticleEmitter::TOTAL, c.total);
    set(e, ParticleEmitter::EMIT_START, c.start);
    set(e, ParticleEmitter::EMIT_STOP, c.stop);
    EXPECT_EQ(e->BornBy(frame(c.atFrame)), c.born) << c.rate << " " << c.total << " at " << c.atFrame;
  }
}

TEST_F(ParticlesTest, AParticleFliesStraightFromItsNodeAndAnswersAnyTimeAlike) {
  auto* e = emitter(Point3(10, 20, 30));
  set(e, ParticleEmitter::TOTAL, 1);
  set(e, ParticleEmitter::EMIT_START, 2.0f);
  set(e, ParticleEmitter::EMIT_STOP, 2.0f);
  set(e, ParticleEmitter::SPEED, 3.0f);
  set(e, ParticleEmitter::LIFE, 10.0f);
  set(e, ParticleEmitter::SIZE, 2.0f);
  set(e, ParticleEmitter::END_SIZE, 0.5f);
  IParticleObject* p = GetParticleInterface(e);
  ASSERT_EQ(p, static_cast<IParticleObject*>(e));
  // Index -1 asks for the number of ids in use; a real index asks for that particle's life. An age
  // of -1 means there is no such particle at that time.
  EXPECT_EQ(p->ParticleLife(frame(1), -1), 0);
  EXPECT_EQ(p->ParticleAge(frame(1), 0), -1) << "not born";
  EXPECT_EQ(p->ParticleLife(frame(7), -1), 1);
  // Taken before the question about frame 4 and compared afterwards, so a position that depended
  // on the order of calls would show.
  const Point3 later = p->ParticlePosition(frame(7), 0);
  EXPECT_EQ(p->ParticlePosition(frame(4), 0), Point3(10, 20, 36)) << "up the node's Z";
  EXPECT_EQ(p->ParticlePosition(frame(7), 0), later) << "asked again after an earlier time";
  // Born at frame 2 with speed 3, the particle has risen 3 × 5 = 15 above z = 30; at frame 4 it
  // had risen 6.
  EXPECT_EQ(later, Point3(10, 20, 45));
  EXPECT_EQ(p->ParticleAge(frame(7), 0), 5 * tpf);
  EXPECT_EQ(p->ParticleLife(frame(7), 0), 10 * tpf);
  // The end size is a factor on the size, not a size of its own: 2 shrinks towards 1 over the
  // life, and halfway it is 1.5.
  EXPECT_FLOAT_EQ(p->ParticleSize(frame(7), 0), 2 * (1 - 0.5f * 0.5f)) << "halfway to its end size";
  // Birth at 2 plus a life of 10 gives 12, and the particle is already gone at that very frame:
  // the end of a life is exclusive.
  EXPECT_EQ(p->ParticleAge(frame(12), 0), -1) << "dead after its life";
}

TEST_F(ParticlesTest, SpreadRadiusAndGravityShapeTheFlightWithinTheirBounds) {
  auto* e = emitter();
  set(e, ParticleEmitter::BIRTH_RATE, 20.0f);
  set(e, ParticleEmitter::EMIT_STOP, 10.0f);
  set(e, ParticleEmitter::LIFE, 1000.0f);
  set(e, ParticleEmitter::SPEED, 1.0f);
  set(e, ParticleEmitter::SPREAD, 30.0f);
  set(e, ParticleEmitter::RADIUS, 4.0f);
  const TimeValue t = frame(20);
  const int count = e->ParticleLife(t, -1);
  // Twenty per frame over 10 frames. The life of 1000 frames keeps every one of them alive at
  // frame 20.
  ASSERT_EQ(count, 200);
  float maxRadius = 0, minCos = 1;
  for (int id = 0; id < count; ++id) {
    // At 20 per frame particle id is born at frame id / 20, so its position then is its starting
    // point on the disc.
    const Point3 born = e->ParticlePosition(frame(id / 20.0), id);
    const Point3 p = e->ParticlePosition(t, id);
    // The direction has unit length, so its z is the cosine of its angle to the emitter's axis.
    const Point3 flight = (p - born).Normalize();
    maxRadius = std::max(maxRadius, std::hypot(born.x, born.y));
    minCos = std::min(minCos, flight.z);
    EXPECT_FLOAT_EQ(born.z, 0) << id;
  }
  // Each setting is checked from both sides: no particle may pass the bound, with a little slack
  // for rounding, and at least one of the 200 must come near it. Without the second check,
  // particles that all started at the centre and flew straight up would pass.
  EXPECT_LE(maxRadius, 4.0f + 1e-4f);
  EXPECT_GT(maxRadius, 3.5f) << "the disc is used";
  EXPECT_GE(minCos, std::cos(DegToRad(30)) - 1e-4f);
  EXPECT_LT(minCos, std::cos(DegToRad(25))) << "the cone is used";

  set(e, ParticleEmitter::SPREAD, 0.0f);
  set(e, ParticleEmitter::RADIUS, 0.0f);
  set(e, ParticleEmitter::GRAVITY, 0.5f);
  // Half of 0.5 × 10² below the straight flight of 10 units.
  EXPECT_EQ(e->ParticlePosition(frame(10), 0), Point3(0, 0, 10 - 25));
}

TEST_F(ParticlesTest, WithFewIdsEachIdStandsForTheLatestParticleBornWithIt) {
  auto* e = emitter();
  set(e, ParticleEmitter::BIRTH_RATE, 1.0f);
  set(e, ParticleEmitter::EMIT_STOP, 100.0f);
  set(e, ParticleEmitter::LIFE, 50.0f);
  set(e, ParticleEmitter::SPEED, 1.0f);
  set(e, ParticleEmitter::IDS, 3);
  // By frame 1.5 particles 0 and 1 are born, so two ids are in use; later births reuse the three
  // ids instead of adding more.
  EXPECT_EQ(e->ParticleLife(frame(1.5), -1), 2);
  EXPECT_EQ(e->ParticleLife(frame(40), -1), 3);
  // At frame 10 id 1 is particle 10 (born at frame 10), id 2 particle 8.
  EXPECT_EQ(e->ParticleAge(frame(10), 1), 0);
  // Particle n answers to id n modulo 3. Particle 8 was born at frame 8, so at frame 10 it is two
  // frames old and, at speed 1, two units up.
  EXPECT_EQ(e->ParticleAge(frame(10), 2), 2 * tpf);
  EXPECT_EQ(e->ParticlePosition(frame(10), 2), Point3(0, 0, 2));
  EXPECT_EQ(e->ParticleAge(frame(10), 3), -1) << "no such id";
}

TEST_F(ParticlesTest, MeshParticlesCarryTheirIdsInTheirFacesMaterialIds) {
  auto* e = emitter<MeshParticles>(Point3(0, 0, 5));
  set(e, ParticleEmitter::BIRTH_RATE, 1.0f);
  set(e, ParticleEmitter::LIFE, 3.0f);
  set(e, ParticleEmitter::SPEED, 1.0f);
  set(e, ParticleEmitter::SIZE, 2.0f);
  // GetRenderMesh needs a view, and this one does no more than drop z.
  struct NoView : View {
    Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
  } view;
  INode* node = ip->GetINodeByName("Emitter");
  bool needDelete = false;
  Mesh* mesh = e->GetRenderMesh(frame(5), node, view, needDelete);
  ASSERT_NE(mesh, nullptr);
  // A true flag hands the mesh to the caller, which is why the test deletes it below.
  EXPECT_TRUE(needDelete);
  // Particles 3, 4 and 5 live at frame 5 (a life of 3 frames).
  ASSERT_EQ(mesh->getNumFaces(), 12);
  // Each particle has four faces in a row, so faces 0 to 3 carry id 3, 4 to 7 id 4 and 8 to 11 id
  // 5. Particle 2 reached the end of its life at this very frame.
  for (int f = 0; f < 12; ++f) EXPECT_EQ(mesh->getFace(f).getMatID(), 3 + f / 4) << f;
  // In the node's space: particle 3 at world (0, 0, 7) is at (0, 0, 2), within half its size.
  Point3 centre;
  // The first four vertices belong to particle 3, and their average is its centre.
  for (int v = 0; v < 4; ++v) centre += mesh->getVert(v) * 0.25f;
  EXPECT_NEAR(Length(centre - Point3(0, 0, 2)), 0, 1e-4);
  delete mesh;

  set(e, ParticleEmitter::IDS, 1000000);
  set(e, ParticleEmitter::EMIT_STOP, 200000.0f);
  // The count covers ids in use, not living particles: about 100000 have been born by now although
  // a life lasts 3 frames. The id setting would allow them all, so the limit is what caps the
  // count.
  EXPECT_EQ(e->ParticleLife(frame(100000), -1), MESH_PARTICLE_ID_LIMIT) << "16-bit material ids";
  EXPECT_TRUE(e->CanConvertToType(triObjectClassID));
  EXPECT_FALSE(emitter()->CanConvertToType(triObjectClassID)) << "the plain emitter renders nothing";
}

TEST_F(ParticlesTest, ACacheFileGivesItsParticlesPerFrameInterpolatedBetweenFrames) {
  // The line holding just 2 declares a frame without particles; leaving it out would make the file
  // skip a frame, which is an error.
  const std::string csv = writeFile("cache.csv",
                                    "# two particles\n"
                                    "frame, id, x, y, z, size\n"
                                    "0, 70, 0, 0, 0, 1\n"
                                    "0, 5, 10, 0, 0, 2\n"
                                    "1, 70, 0, 0, 4, 3\n"
                                    "2\n"
                                    "3, 70, 1, 1, 1, 1\n");
  const std::string jsonl = writeFile("cache.jsonl",
                                      "{\"frame\": 0, \"id\": 70, \"position\": [0, 0, 0], \"size\": 1}\n"
                                      "{\"frame\": 0, \"id\": 5, \"position\": [10, 0, 0], \"size\": 2}\n"
                                      "{\"frame\": 1, \"id\": 70, \"position\": [0, 0, 4], \"size\": 3}\n"
                                      "{\"frame\": 2}\n"
                                      "\n"
                                      "{\"frame\": 3, \"id\": 70, \"position\": [1, 1, 1]}\n");
  // Both formats describe the same particles, so one set of expectations serves for both.
  for (const std::string& path : {csv, jsonl}) {
    SCOPED_TRACE(path);
    auto* cache = new ParticleCache;
    ip->CreateObjectNode(cache, "Cache")->SetNodeTM(0, TransMatrix(Point3(0, 100, 0)));
    // LoadFile returns its error message, and an empty string means success.
    ASSERT_EQ(cache->LoadFile(path), "");
    EXPECT_EQ(cache->Frames().FrameCount(), 4);
    // Interface ids are the file's ids in increasing order.
    ASSERT_EQ(cache->ParticleLife(0, -1), 2);
    EXPECT_EQ(cache->FileId(0), 5);
    EXPECT_EQ(cache->FileId(1), 70);
    EXPECT_EQ(cache->ParticlePosition(frame(0), 0), Point3(10, 100, 0)) << "placed by the node";
    // A quarter of the way from z = 0 to z = 4, with the node adding 100 in y.
    EXPECT_EQ(cache->ParticlePosition(frame(0.25), 1), Point3(0, 100, 1));
    EXPECT_FLOAT_EQ(cache->ParticleSize(frame(0.5), 1), 2);
    EXPECT_EQ(cache->ParticleAge(frame(1), 1), tpf) << "counted from its first frame";
    // File id 5 is missing from frame 1, so there is nothing to blend towards; it keeps the state
    // of frame 0 until the next frame begins, while its age still advances.
    EXPECT_EQ(cache->ParticleAge(frame(0.5), 0), tpf / 2) << "gone next frame: not blended";
    EXPECT_EQ(cache->ParticleAge(frame(1), 0), -1);
    EXPECT_EQ(cache->ParticleAge(frame(2), 1), -1) << "an empty frame";
    // File id 70 is absent from frame 2, so its age starts again at 0 instead of continuing from
    // frame 0.
    EXPECT_EQ(cache->ParticleAge(frame(3), 1), 0) << "back after a gap: a new particle";
    EXPECT_EQ(cache->ParticleAge(frame(4), 1), -1) << "after the last frame";
    EXPECT_EQ(cache->ParticleAge(frame(-1), 1), -1) << "before the first frame";
    // Clears the cache and its node before the second file is loaded.
    ip->NewScene();
  }
}

TEST_F(ParticlesTest, FaultyCacheFilesNameTheFileTheLineAndWhatWasWrong) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;  ///< after "<path>"
  };
  const Case cases[] = {
      {"gap.csv", "frame,id,x,y,z\n0,1,0,0,0\n1,1,0,0,0\n4,1,0,0,0\n",
       ":4: frame 4 follows frame 1: frames 2 to 3 are missing"},
      {"gap1.csv", "frame,id,x,y,z\n0,1,0,0,0\n2,1,0,0,0\n", ":3: frame 2 follows frame 0: frame 1 is missing"},
      {"order.csv", "frame,id,x,y,z\n3,1,0,0,0\n2,1,0,0,0\n",
       ":3: frame 2 comes after frame 3: frames must come in increasing order"},
      {"twice.csv", "frame,id,x,y,z\n0,1,0,0,0\n0,2,0,0,0\n0,1,5,0,0\n",
       ":4: particle 1 appears twice in frame 0 (first at line 2)"},
      {"count.csv", "frame,id,x,y,z,size\n0,1,0,0\n", ":2: expected 6 values separated by commas, found 4"},
      {"number.csv", "frame,id,x,y,z\n0,1,0,zero,0\n", ":2: 'zero' in column 'y' is not a number"},
      {"whole.csv", "frame,id,x,y,z\n0.5,1,0,0,0\n", ":2: the frame 0.5 is not a whole number"},
      {"big.csv", "frame,id,x,y,z\n0,1,1e39,0,0\n", ":2: the x 1e+39 does not fit a float"},
      {"id.csv", "frame,id,x,y,z\n0,4294967296,0,0,0\n", ":2: the id 4.29497e+09 is not a whole number"},
      {"age.csv", "frame,id,x,y,z,age\n0,1,0,0,0,-2\n", ":2: the age -2 is negative"},
      {"column.csv", "frame,id,x,y,z,mass\n", ":1: unknown column 'mass' in the header"},
      {"missing.csv", "frame,id,x,y\n", ":1: the header has no column 'z'"},
      {"header.csv", "\n# nothing\n", ": no header line"},
      {"empty.csv", "frame,id,x,y,z\n", ": holds no frames"},
      {"bad.jsonl", "{\"frame\": 0, \"id\": 1, \"position\": [0, 0, 0]}\n{\"frame\": 1, \"id\": 1,\n",
       ":2: expected one JSON object on the line"},
      {"key.jsonl", "{\"frame\": 0, \"id\": 1, \"position\": [0, 0, 0], \"velocity\": 2}\n",
       ":1: unknown key 'velocity'"},
      {"pos.jsonl", "{\"frame\": 0, \"id\": 1, \"position\": [0, 0]}\n", ":1: \"position\" is not [x, y, z]"},
      {"noid.jsonl", "{\"frame\": 0, \"position\": [0, 0, 0]}\n", ":1: the object has no \"id\""},
  };
  ParticleCache cache;
  const std::string good = writeFile("good.csv", "frame,id,x,y,z\n0,9,0,0,0\n");
  // Loads one particle first, so that the loop can tell whether a failed load leaves the earlier
  // contents and path in place.
  ASSERT_EQ(cache.LoadFile(good), "");
  for (const Case& c : cases) {
    const std::string path = writeFile(c.name, c.text);
    const std::string message = cache.LoadFile(path);
    // rfind from position 0 can match only at the start, so this tests for a prefix: the message
    // may go on after the expected part.
    EXPECT_EQ(message.rfind(path + c.message, 0), 0u) << c.name << ": " << message;
    EXPECT_EQ(cache.ParticleLife(0, -1), 1) << c.name << ": the particles read before stay";
    EXPECT_EQ(cache.FilePath(), good);
  }
  // A device can be opened for reading, yet it is turned down for not being a regular file.
  EXPECT_NE(cache.LoadFile("/dev/null").find("not a readable regular file"), std::string::npos);
}

TEST_F(ParticlesTest, ACacheFileBeyondTheMemoryBudgetIsRefused) {
  std::string text = "frame,id,x,y,z\n";
  for (int i = 0; i < 20000; ++i) text += "0," + std::to_string(i) + ",0,0,0\n";
  const std::string path = writeFile("large.csv", text);
  // Clears any refusal left by earlier work, so the check further down sees only what this load
  // leaves behind.
  GetMemoryBudget()->TakeRefusal();
  // The text alone is about 269,000 bytes, well over this limit.
  GetMemoryBudget()->SetLimit(100000);
  ParticleCache cache;
  const std::string message = cache.LoadFile(path);
  // Zero restores the default budget, which the second load of the same file needs in order to
  // succeed.
  GetMemoryBudget()->SetLimit(0);
  EXPECT_NE(message.find("the particle cache '" + path + "'"), std::string::npos) << message;
  EXPECT_NE(message.find("memory budget"), std::string::npos) << message;
  EXPECT_FALSE(GetMemoryBudget()->TakeRefusal().has_value()) << "the message carries the refusal";
  EXPECT_EQ(cache.LoadFile(path), "") << "within the default budget";
  // Every row belongs to frame 0, so all 20000 ids are in use at once.
  EXPECT_EQ(cache.ParticleLife(0, -1), 20000);
}
