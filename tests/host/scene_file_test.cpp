// The binary scene file: what a scene saves comes back the same, objects that
// point at each other without references are back-patched, post-load work
// runs after the references, and damaged files are refused with the place
// named while the scene in memory stays as it was.
#include "host/scene_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "../../host/src/scene_file/format.h"
#include "host/builtin.h"
#include "host/class_desc.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/derived.h"
#include "host/gizmo.h"
#include "host/mesh.h"
#include "host/modifiers.h"
#include "host/node.h"
#include "host/paramblock.h"
#include "host/primitives.h"
#include "host/scene.h"
#include "host/shape.h"
#include "host/spacewarps.h"

namespace {

using namespace scene_file;

// ---- A class with a pointer that is no reference, and post-load work -------------

std::vector<std::string> postLoadLog;

// Declared ahead because the callback stores a pointer to its probe. Its proc is defined after
// Probe, where the members it reads are known.
class Probe;
// One piece of post-load work. It lives inside the probe it points at, so the raw pointer stays
// valid as long as the callback itself does.
class ProbeCallback : public PostLoadCallback {
 public:
  ProbeCallback(Probe* probe, int priority) : probe_(probe), priority_(priority) {}
  void proc(ILoad*) override;
  // Lower numbers run first: the expected log has priority 1 before priority 9.
  int Priority() override { return priority_; }

 private:
  Probe* probe_;
  int priority_;
};

/// A helper object that points at a node without a reference (saved as the
/// node's reference id) and registers post-load work of two priorities.
class Probe : public Object {
 public:
  INode* pointee = nullptr;
  IParamBlock* block = nullptr;

  // Counts the probes now alive, so that a test can tell an orphaned probe was really destroyed
  // and not merely unlinked from its node.
  static inline int live = 0;

  // The callbacks only store the pointer they get here, so passing it from a probe still under
  // construction does no harm.
  Probe() : late_(this, 9), early_(this, 1) { ++live; }
  ~Probe() override { --live; }
  Class_ID ClassID() override { return Class_ID(0x7E570001, 0x5CE7E); }
  SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "probe"; }
  // Only the parameter block counts as a reference. The pointee is left out on purpose, so its
  // sole way through a file is the id written by Save and the back-patch asked for in Load.
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? block : nullptr; }
  // The cast turns a target of any other type into null, so block is either a real parameter block
  // or empty. Other indices are ignored.
  void SetReference(int i, RefTargetHandle t) override {
    if (i == 0) block = dynamic_cast<IParamBlock*>(t);
  }
  // Writes one chunk holding a single 32-bit id. Load must read the same chunk id and the same
  // width, and the damage test finds this id right behind the inner chunk's header.
  IOResult Save(ISave* isave) override {
    isave->BeginChunk(0x10);
    isave->WriteValue(int32_t(isave->GetRefID(pointee)));
    isave->EndChunk();
    return IO_OK;
  }
  // Reads back what Save wrote, but cannot fill in the pointee itself, since the node with that id
  // need not exist yet. It leaves the address of the member with the loader, so the probe must
  // stay where it is until the load ends.
  IOResult Load(ILoad* iload) override {
    if (iload->OpenChunk() != IO_OK || iload->CurChunkID() != 0x10) return IO_ERROR;
    int32_t id = 0;
    if (iload->ReadValue(id) != IO_OK) return IO_ERROR;
    iload->RecordBackpatch(id, &pointee);
    // The late callback is registered before the early one, so running them in order of
    // registration would give the wrong log. Only sorting by priority passes the test.
    iload->RegisterPostLoadCallback(&late_);
    iload->RegisterPostLoadCallback(&early_);
    return iload->CloseChunk();
  }

 private:
  // These are plain members destroyed with the probe, so whoever they are registered with must not
  // delete them.
  ProbeCallback late_, early_;
};

// Logs the state it finds at the moment it runs. A null pointee or a missing block in the log
// would mean that post-load work ran before the pointers or references were in place.
void ProbeCallback::proc(ILoad*) {
  postLoadLog.push_back("priority " + std::to_string(priority_) + ": pointee " +
                        (probe_->pointee ? probe_->pointee->GetName() : "null") + ", block " +
                        (probe_->block ? "restored" : "missing"));
}

// Lets the loader create probes by class id. Both ids must equal those Probe answers, or a saved
// probe could not be matched to this descriptor.
class ProbeDesc : public ClassDesc {
 public:
  int IsPublic() override { return 0; }
  Animatable* Create(bool) override { return new Probe; }
  const char* ClassName() override { return "probe"; }
  SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
  Class_ID ClassID() override { return Class_ID(0x7E570001, 0x5CE7E); }
  const char* Category() override { return "test"; }
};
// Lives at namespace scope because the class directory is given its address, and SetUp hands over
// the same object for every test.
ProbeDesc probeDesc;

// ---- A scene with a bit of everything the host offers ------------------------------

constexpr int F = 192;  // ticks per frame at the files' 25 frames per second

struct SceneFileTest : ::testing::Test {
  void SetUp() override {
    RegisterBuiltinClasses();
    RegisterGeometryClasses(TheClassDirectory());
    TheClassDirectory().Add(&probeDesc, "test");
    ip = GetCOREInterface();
    ip->NewScene();
    // 160 differs from the 192 the built scene uses, so a round trip must take the value from the
    // file to pass.
    SetTicksPerFrame(160);
    postLoadLog.clear();
  }
  void TearDown() override {
    // Drops the test's scene, so that its objects, probes among them, do not reach into the next
    // test's counts.
    ip->NewScene();
    SetTicksPerFrame(160);
  }

  /// Builds the scene and answers its settings.
  SceneFileSettings BuildScene() {
    // Set before any key is placed, as the key times below are multiples of F. 192 ticks at 25
    // frames per second make 4800 ticks a second, which matches the framesPerSecond saved in the
    // settings.
    SetTicksPerFrame(F);
    Scene& scene = ip->GetScene();
    auto* box = new BoxObject;
    box->GetParamBlock()->SetValue(BoxObject::HEIGHT, 0, 12.5f);
    auto* bend = new BendMod;
    auto* derived = new DerivedObject(box);
    derived->AddModifier(bend);
    // A one-value linear controller that runs from 0 at frame 0 to 75 at frame 10. Parameters
    // samples frames 0, 5 and 10, so it sees 0, 37.5 and 75; a lost key or interpolation type
    // would change the middle value.
    auto* angle = new Control(1, KeyInterp::Linear);
    const float a0 = 0, a1 = 75;
    angle->SetKey(0, &a0);
    angle->SetKey(10 * F, &a1);
    bend->GetParamBlock()->SetController(BendMod::ANGLE, angle);
    INode* logs = scene.CreateObjectNode(derived, "Logs");
    logs->SetWireColor(0x00336699);
    // An offset in both position and rotation, so that losing either would show in the object
    // matrices of the fingerprint.
    logs->SetObjOffsetPos({1, 2, 3});
    logs->SetObjOffsetRot(Quat::FromEuler({0.1f, 0.2f, 0.3f}));
    logs->GetTMController()->SetKey(TransformController::POSITION, 0, {0, 0, 0});
    logs->GetTMController()->SetKey(TransformController::POSITION, 8 * F, {40, -5, 2});
    logs->GetTMController()->SetKey(TransformController::ROTATION, 4 * F, {0, 30, 45});

    auto* line = new SplineShape;
    line->SetLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 5}}, false);
    line->SetRenderable(true);
    line->SetThickness(2.5f);
    INode* path = scene.CreateObjectNode(line, "Path");
    // Gives the file a parent link to store. The fingerprint shows it as "Path under Logs".
    logs->AttachChild(path, false);
    path->GetTMController()->SetKey(TransformController::POSITION, 0, {0, 0, 10});
    path->SetHidden(true);

    auto* circle = new CircleShape;
    circle->SetThickness(4);
    scene.CreateObjectNode(circle, "Ring");

    auto* gizmo = new SphereGizmoObject;
    gizmo->GetParamBlock()->SetValue(SphereGizmoObject::PB_RADIUS, 0, 30.0f);
    INode* sphere = scene.CreateObjectNode(gizmo, "Bounds");
    sphere->SetTransformLock(INODE_LOCKPOS, INODE_LOCK_Z, true);

    auto* gravity = new GravityObject;
    INode* warp = scene.CreateObjectNode(gravity, "Gravity");
    warp->GetTMController()->SetKey(TransformController::POSITION, 0, {0, 0, 50});
    INode* ball = scene.CreateObjectNode(new SphereObject, "Ball");
    // Ties the ball to the warp node through a modifier made by the gravity object, so the saved
    // graph holds links between nodes besides the parent link. The look-at target below adds
    // another.
    ball->BindSpaceWarp(warp, gravity->CreateWSMMod(warp));
    ball->SetLookAtTarget(logs);

    auto* probe = new Probe;
    probe->pointee = sphere;
    probe->block = nullptr;
    // Two parameters, an animatable float and a fixed int, in a block of version 3. Type,
    // animatable flag and version all appear in the fingerprint, so each has to survive the file.
    static const ParamBlockDescID desc[] = {{TYPE_FLOAT, nullptr, true, 0}, {TYPE_INT, nullptr, false, 1}};
    // Goes through the reference system, which calls SetReference to fill in block; the next line
    // relies on that. Assigning the member directly would leave the block without a registered
    // referrer.
    probe->MakeRefByID(FOREVER, 0, CreateParameterBlock(desc, 2, 3));
    probe->block->SetValue(0, 0, 0.25f);
    scene.CreateObjectNode(probe, "Probe");
    scene.SetTime(3 * F);

    SceneFileSettings s;
    s.width = 320;
    s.height = 200;
    s.firstFrame = 2;
    s.lastFrame = 9;
    // A pointer into the scene. After a load it must name the new scene's node, since the old one
    // goes away with its scene.
    s.camera = ball;
    s.output = "out/test.####.png";
    s.background = Color(0.1f, 0.2f, 0.3f);
    s.framesPerSecond = 25;
    s.volumes = 1;
    return s;
  }

  Interface* ip = nullptr;
};

// ---- A fingerprint of a scene: everything that must come back, exactly --------------

void Floats(std::ostream& out, const Point3& p) { out << p.x << ' ' << p.y << ' ' << p.z << ' '; }

// Walks the sub-animatables down to parameter blocks and prints their values. The depth limit ends
// the recursion even if the graph loops back on itself.
void Parameters(std::ostream& out, Animatable* a, int depth) {
  if (!a || depth > 4) return;
  for (int s = 0; s < a->NumSubs(); ++s) {
    Animatable* sub = a->SubAnim(s);
    // A block is not descended into: sampling its values at three times already covers the
    // controllers that drive them.
    if (auto* pb = dynamic_cast<IParamBlock*>(sub)) {
      out << "  block v" << pb->GetVersion() << ":";
      for (int i = 0; i < pb->NumParams(); ++i) {
        out << " [" << pb->GetParameterType(i) << (pb->IsAnimatable(i) ? "a" : "") << ' ';
        for (TimeValue t : {0, 5 * F, 10 * F}) {
          Point3 v;
          Interval valid = FOREVER;
          pb->GetValue(i, t, v, valid);
          Floats(out, v);
        }
        out << "]";
      }
      out << '\n';
    } else {
      Parameters(out, sub, depth + 1);
    }
  }
}

void Geometry(std::ostream& out, INode* node, TimeValue t) {
  const ObjectState& os = node->EvalWorldState(t);
  Object* obj = os.obj;
  if (!obj) return;
  // Shapes are handled before the mesh conversion, so that their lines are compared directly,
  // together with the renderable flag and thickness.
  if (obj->IsShapeObject()) {
    auto* shape = static_cast<ShapeObject*>(obj);
    PolyShape poly;
    shape->MakePolyShape(t, poly);
    out << "  shape " << shape->GetRenderable() << ' ' << shape->GetThickness() << ':';
    for (const PolyLine& l : poly.lines)
      for (const Point3& p : l.pts) Floats(out, p);
    out << '\n';
  } else if (obj->CanConvertToType(triObjectClassID)) {
    Object* converted = obj->ConvertToType(t, triObjectClassID);
    out << "  mesh:";
    for (const Point3& p : static_cast<TriObject*>(converted)->mesh.verts) Floats(out, p);
    out << '\n';
    // Conversion may answer the object itself or a new one. Only a new one is ours to delete;
    // deleting the other would destroy an object the node still uses.
    if (converted != obj) converted->DeleteMe();
  }
}

// Two scenes count as the same when these texts are equal. Hexadecimal floats print the exact
// value, so even a difference in the last bit shows. Nodes are listed by index, so their order
// must survive as well.
std::string Fingerprint(Scene& scene) {
  std::ostringstream out;
  out << std::hexfloat << "time " << scene.GetTime() << " ticks " << GetTicksPerFrame() << '\n';
  for (int i = 0; i < scene.NumNodes(); ++i) {
    INode* n = scene.GetNode(i);
    INode* parent = n->GetParentNode();
    out << n->GetName() << " under " << (parent ? parent->GetName() : "-") << " wire " << n->GetWireColor()
        << " hidden " << n->IsHidden() << " lockz " << n->GetTransformLock(INODE_LOCKPOS, INODE_LOCK_Z)
        << " warps " << n->NumWSMBindings() << " target "
        << (n->GetLookAtTarget() ? n->GetLookAtTarget()->GetName() : "-") << '\n';
    // With F at 192 these are ticks 0, 593, 1536 and 2112: the start, a time between keys and off
    // the frame grid, the last position key, and a time past all transform keys.
    for (TimeValue t : {0, 3 * F + 17, 8 * F, 11 * F}) {
      const Matrix3 tm = n->GetObjectTM(t);
      out << "  tm";
      for (int r = 0; r < 4; ++r) Floats(out, tm.GetRow(r));
      out << '\n';
      Geometry(out, n, t);
    }
    if (Object* o = n->GetObjectRef()) {
      std::string cls;
      o->GetClassName(cls);
      out << "  object " << cls << '\n';
      Parameters(out, o, 0);
      if (auto* d = dynamic_cast<IDerivedObject*>(o))
        for (int m = 0; m < d->NumModifiers(); ++m) {
          std::string mod;
          d->GetModifier(m)->GetClassName(mod);
          out << "  modifier " << mod << " enabled " << d->GetModifier(m)->IsEnabled() << " box ";
          Floats(out, d->GetModContext(m)->box.pmin);
          Floats(out, d->GetModContext(m)->box.pmax);
          out << '\n';
        }
    }
  }
  return out.str();
}

std::string Text(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// ---- Finding chunks in file bytes ----------------------------------------------------

struct Found {
  size_t header;   ///< offset of the chunk's header
  // Six bytes after the header, which holds a 16-bit id and then a 32-bit length. The damage cases
  // use this to reach a length at header + 2.
  size_t payload;  ///< offset of its payload
  // Counts the payload without the header. A list with one reference is 8 bytes long: a 4-byte
  // count and one 4-byte index.
  uint32_t length;
};

/// Every chunk along `path` (ids from the top level down), in file order.
std::vector<Found> FindChunks(const std::vector<uint8_t>& bytes, const std::vector<uint16_t>& path) {
  std::vector<Found> found;
  ILoad load(bytes);
  // Held in a std::function so that it can call itself, one level per id. The path must not be
  // empty, as its first id is read at once.
  std::function<void(size_t)> walk = [&](size_t level) {
    while (true) {
      const size_t at = load.Offset();
      if (load.OpenChunk() != IO_OK) return;
      if (load.CurChunkID() == path[level]) {
        if (level + 1 == path.size())
          found.push_back({at, load.Offset(), load.CurChunkLength()});
        else
          walk(level + 1);
      }
      // Runs for every opened chunk, matching or not, and brings the loader to the next sibling
      // whatever was read inside.
      load.CloseChunk();
    }
  };
  walk(0);
  return found;
}

// Counts matches from zero over the whole file. Callers pass an object's index as nth, which finds
// that object's chunk because each object has one chunk of the kind asked for. A miss fails the
// test but still returns, with zero offsets.
Found FindChunk(const std::vector<uint8_t>& bytes, const std::vector<uint16_t>& path, size_t nth = 0) {
  std::vector<Found> all = FindChunks(bytes, path);
  if (nth >= all.size()) {
    ADD_FAILURE() << "chunk not found";
    return {0, 0, 0};
  }
  return all[nth];
}

// The type of the value decides how many bytes are overwritten, hence the explicit casts at the
// calls. It neither grows the vector nor checks the range, so the caller must stay within the
// bytes.
template <class T>
void Put(std::vector<uint8_t>& bytes, size_t at, T value) {
  for (size_t i = 0; i < sizeof value; ++i) bytes[at + i] = reinterpret_cast<const uint8_t*>(&value)[i];
}

// Copies byte by byte because chunk payloads can start at unaligned offsets, where reading through
// a cast pointer would not be valid.
template <class T>
T Get(const std::vector<uint8_t>& bytes, size_t at) {
  T v;
  std::copy(bytes.begin() + long(at), bytes.begin() + long(at + sizeof v), reinterpret_cast<uint8_t*>(&v));
  return v;
}

/// Index in the file of the first object of a class (by its name in the class directory).
int ObjectOfClass(const std::vector<uint8_t>& bytes, const std::string& name) {
  // Works in two steps: find the class's position in the directory, then the first object whose
  // class chunk holds that position. Objects are stored in file order, so the place in the list is
  // also the index that references use.
  const Found classes = FindChunk(bytes, {CLASSES});
  ILoad load(bytes.data() + classes.payload, classes.length);
  uint32_t n = 0;
  load.ReadValue(n);
  int wanted = -1;
  for (uint32_t i = 0; i < n; ++i) {
    // Each directory entry is three 32-bit words and a string. The words must be read, though they
    // are not used here, to reach the name.
    uint32_t words[3];
    std::string s;
    for (uint32_t& w : words) load.ReadValue(w);
    load.ReadString(s);
    if (s == name) wanted = int(i);
  }
  std::vector<Found> objects = FindChunks(bytes, {OBJECTS, OBJECT, OBJ_CLASS});
  for (size_t i = 0; i < objects.size(); ++i)
    if (Get<int32_t>(bytes, objects[i].payload) == wanted) return int(i);
  ADD_FAILURE() << "no object of class " << name;
  return -1;
}

// ---- Round trips ---------------------------------------------------------------------

TEST_F(SceneFileTest, SavedSceneComesBackTheSame) {
  const SceneFileSettings settings = BuildScene();
  const std::string before = Fingerprint(ip->GetScene());
  const std::vector<uint8_t> bytes = WriteSceneBytes(ip->GetScene(), settings);

  // Clears the scene and resets the ticks, so that nothing left over from building can make the
  // comparison pass.
  ip->NewScene();
  SetTicksPerFrame(160);
  const SceneFileSettings loaded = ReadSceneBytes(bytes.data(), bytes.size(), "round.irs");
  EXPECT_EQ(Fingerprint(ip->GetScene()), before);
  EXPECT_EQ(loaded.width, 320);
  EXPECT_EQ(loaded.height, 200);
  EXPECT_EQ(loaded.firstFrame, 2);
  EXPECT_EQ(loaded.lastFrame, 9);
  ASSERT_NE(loaded.camera, nullptr);
  EXPECT_EQ(loaded.camera->GetName(), "Ball");
  // The same name is not enough: the camera must be the very node that sits in the loaded scene.
  EXPECT_EQ(loaded.camera, ip->GetINodeByName("Ball"));
  EXPECT_EQ(loaded.output, "out/test.####.png");
  EXPECT_EQ(loaded.background.b, 0.3f);
  EXPECT_EQ(loaded.framesPerSecond, 25);
  EXPECT_EQ(loaded.volumes, 1);
  EXPECT_EQ(GetTicksPerFrame(), F);

  // Saving the loaded scene again gives the same bytes.
  EXPECT_EQ(WriteSceneBytes(ip->GetScene(), loaded), bytes);
}

TEST_F(SceneFileTest, PointersAreBackPatchedAndPostLoadWorkRunsByPriorityAfterTheReferences) {
  const SceneFileSettings settings = BuildScene();
  const std::vector<uint8_t> bytes = WriteSceneBytes(ip->GetScene(), settings);
  ReadSceneBytes(bytes.data(), bytes.size(), "probe.irs");
  auto* probe = dynamic_cast<Probe*>(ip->GetINodeByName("Probe")->GetObjectRef());
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->pointee, ip->GetINodeByName("Bounds"));
  // Both lines already name the pointee and the block, which proves that references and
  // back-patches were finished before the first callback ran.
  EXPECT_EQ(Text(postLoadLog),
            "priority 1: pointee Bounds, block restored\npriority 9: pointee Bounds, block restored\n");
}

TEST_F(SceneFileTest, PointerToAnObjectNotSavedComesBackNull) {
  auto* probe = new Probe;
  INode* outside = new INode;  // in no scene, so not saved
  probe->pointee = outside;
  ip->GetScene().CreateObjectNode(probe, "Probe");
  const std::vector<uint8_t> bytes = WriteSceneBytes(ip->GetScene(), {});
  // No scene owns this node, so the test deletes it, and only after writing, because Save asks for
  // its id through the pointer.
  outside->DeleteMe();
  ReadSceneBytes(bytes.data(), bytes.size(), "null.irs");
  auto* loaded = dynamic_cast<Probe*>(ip->GetINodeByName("Probe")->GetObjectRef());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->pointee, nullptr);
}

TEST_F(SceneFileTest, ObjectsLeftWithoutReferrersAfterTheLoadAreDeleted) {
  BuildScene();
  std::vector<uint8_t> bytes = WriteSceneBytes(ip->GetScene(), {});
  // The probe's node loses its object, so nothing refers to the probe.
  const int32_t probe = ObjectOfClass(bytes, "probe");
  bool unlinked = false;
  // A reference chunk holds a count and then one index per slot, so payload + 8 is slot 1, where a
  // node keeps its object. The count is tested first, so shorter lists are never read that far.
  for (const Found& refs : FindChunks(bytes, {OBJECTS, OBJECT, OBJ_REFS}))
    if (Get<int32_t>(bytes, refs.payload) == INode::REF_COUNT && Get<int32_t>(bytes, refs.payload + 8) == probe) {
      // The new value has the same width as the old one, so no chunk length needs adjusting.
      Put(bytes, refs.payload + 8, int32_t(REF_NONE));
      unlinked = true;
    }
  ASSERT_TRUE(unlinked);
  ReadSceneBytes(bytes.data(), bytes.size(), "orphan.irs");
  EXPECT_EQ(ip->GetINodeByName("Probe")->GetObjectRef(), nullptr);
  // Two probes existed, one in the scene that was replaced and one made by the load. Both must be
  // gone.
  EXPECT_EQ(Probe::live, 0);
}

TEST_F(SceneFileTest, SavingAnObjectOfAnUnregisteredClassIsRefused) {
  class Stray : public GeomObject {
    Class_ID ClassID() override { return Class_ID(0x7E570002, 1); }
  };
  ip->GetScene().CreateObjectNode(new Stray, "Stray");
  try {
    WriteSceneBytes(ip->GetScene(), {});
    FAIL() << "saved";
  } catch (const SceneFileError& e) {
    EXPECT_NE(std::string(e.what()).find("no registered class"), std::string::npos) << e.what();
  }
}

TEST_F(SceneFileTest, SummaryCountsClassesAndLists) {
  const SceneFileSettings settings = BuildScene();
  // The process id keeps test processes running side by side from sharing a file.
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-summary.irs";
  WriteSceneFile(ip->GetScene(), settings, path);
  const SceneFileSummary s = SummarizeSceneFile(path);
  // Removed before the checks, so that a failed one leaves no file behind.
  std::remove(path.c_str());
  EXPECT_EQ(s.version, SCENE_FILE_VERSION);
  // Logs, Path, Ring, Bounds, Gravity, Ball and Probe.
  EXPECT_EQ(s.nodes, 7);
  EXPECT_EQ(s.atmospherics, 0);
  int nodes = 0, objects = 0;
  for (const auto& c : s.classes) {
    EXPECT_TRUE(c.available) << c.name;
    if (c.name == "Node") nodes = c.objects;
    // Adds up the counts of all classes, which must equal the total that the summary reports
    // separately.
    objects += c.objects;
  }
  EXPECT_EQ(nodes, 7);
  EXPECT_EQ(objects, s.objects);
}

// ---- Damaged files -----------------------------------------------------------------

TEST_F(SceneFileTest, DamagedFilesAreRefusedWithThePlaceAndThePreviousSceneStays) {
  const SceneFileSettings settings = BuildScene();
  const std::vector<uint8_t> good = WriteSceneBytes(ip->GetScene(), settings);
  const Found header = FindChunk(good, {HEADER});
  const Found classes = FindChunk(good, {CLASSES});
  const Found objects = FindChunk(good, {OBJECTS});
  const Found firstClass = FindChunk(good, {OBJECTS, OBJECT, OBJ_CLASS});
  const int probe = ObjectOfClass(good, "probe");
  const Found probeRefs = FindChunk(good, {OBJECTS, OBJECT, OBJ_REFS}, size_t(probe));
  const Found probeData = FindChunk(good, {OBJECTS, OBJECT, OBJ_DATA}, size_t(probe));
  const int keys = ObjectOfClass(good, "Keyframe point3");
  const Found keysData = FindChunk(good, {OBJECTS, OBJECT, OBJ_DATA}, size_t(keys));
  const Found blockData = FindChunk(good, {OBJECTS, OBJECT, OBJ_DATA}, size_t(ObjectOfClass(good, "Parameters")));
  const Found nodes = FindChunk(good, {STRUCTURE, NODES});
  const Found hierarchy = FindChunk(good, {STRUCTURE, HIERARCHY});
  const Found settingsChunk = FindChunk(good, {SETTINGS});
  // Indices start at zero, so the count itself is the smallest index that names no object.
  const int32_t objectCount = int32_t(FindChunks(good, {OBJECTS, OBJECT}).size());

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    // Zero is expected in the message too, as "chunk 0x0000".
    uint16_t chunk;  ///< the chunk the message must name
  };
  // Offsets come from the undamaged bytes and add 6 to step over a nested chunk header. Cutting at
  // nodes.header - 6 ends the file just before STRUCTURE, whose first child is NODES. In SETTINGS,
  // the third and fourth words are the first and last frame: with the last frame at 9, a first
  // frame of -MAX_RENDER_FRAMES asks for MAX_RENDER_FRAMES + 10 frames. A rate of 7 fails because
  // 4800 ticks do not divide by 7.
  const Case cases[] = {
      {"an empty file", [](auto& b) { b.clear(); }, 0},
      {"a file cut inside the first header", [](auto& b) { b.resize(4); }, 0},
      {"a file cut inside the objects", [&](auto& b) { b.resize(objects.payload + 40); }, OBJECTS},
      {"a file cut before its structure", [&](auto& b) { b.resize(nodes.header - 6); }, 0},
      {"another kind of file", [&](auto& b) { Put(b, header.payload, uint32_t(0x46464952)); }, HEADER},
      {"a newer format", [&](auto& b) { Put(b, header.payload + 4, SCENE_FILE_VERSION + 1); }, HEADER},
      {"a chunk longer than the file", [&](auto& b) { Put(b, classes.header + 2, uint32_t(0x7FFFFFF0)); }, CLASSES},
      {"a class count beyond its chunk", [&](auto& b) { Put(b, classes.payload, uint32_t(1u << 30)); }, CLASSES},
      {"a class no module offers", [&](auto& b) { Put(b, classes.payload + 8, uint32_t(0xDEADBEEF)); }, OBJ_DATA},
      {"an object of a class beyond the directory", [&](auto& b) { Put(b, firstClass.payload, int32_t(999)); }, OBJ_CLASS},
      {"a reference beyond the objects",
       [&](auto& b) { Put(b, probeRefs.payload + 4, objectCount); }, OBJ_REFS},
      {"a reference to the object itself", [&](auto& b) { Put(b, probeRefs.payload + 4, int32_t(probe)); }, OBJ_REFS},
      {"a reference count beyond its chunk", [&](auto& b) { Put(b, probeRefs.payload, int32_t(1000)); }, OBJ_REFS},
      {"more references than the object has", [&](auto& b) {
         // The probe has one reference; give it a second through the next object's slot.
         Put(b, probeRefs.header + 2, uint32_t(12));
         Put(b, probeRefs.payload, int32_t(2));
         // Inserts right after the count and the first index; four zero bytes refer to object 0.
         // The chunk grows from 8 to 12 bytes. The enclosing headers lie before this point, so
         // their offsets in the undamaged bytes still hold.
         b.insert(b.begin() + long(probeRefs.payload + 8), {0, 0, 0, 0});
         // Every enclosing length grows by the four bytes.
         for (const Found& f : {FindChunk(good, {OBJECTS}), FindChunk(good, {OBJECTS, OBJECT}, size_t(probe))})
           Put(b, f.header + 2, Get<uint32_t>(b, f.header + 2) + 4);
       }, OBJ_REFS},
      {"damaged key data", [&](auto& b) { Put(b, keysData.payload + 6 + 8, int32_t(1 << 20)); }, 0x0100},
      {"a parameter that is not a number",
       [&](auto& b) { Put(b, blockData.payload + 6 + 8 + 4, uint32_t(0x7FC00000)); }, 0x0001},
      {"a back-patch naming no object",
       [&](auto& b) { Put(b, probeData.payload + 6, int32_t(objectCount + 5)); }, 0},
      {"a node list naming a controller", [&](auto& b) { Put(b, nodes.payload + 4, int32_t(keys)); }, NODES},
      {"a node listed twice", [&](auto& b) { Put(b, nodes.payload + 8, Get<int32_t>(b, nodes.payload + 4)); }, NODES},
      {"a node hung under itself",
       [&](auto& b) { Put(b, hierarchy.payload + 8, Get<int32_t>(b, hierarchy.payload + 4)); }, HIERARCHY},
      {"a last frame beyond the host's time",
       [&](auto& b) { Put(b, settingsChunk.header + 6 + 12, int32_t(INT32_MAX)); }, SETTINGS},
      {"more frames than a render takes",
       [&](auto& b) { Put(b, settingsChunk.header + 6 + 8, int32_t(-MAX_RENDER_FRAMES)); }, SETTINGS},
      {"a frame rate that does not divide a second",
       [&](auto& b) { Put(b, settingsChunk.header + 6 + settingsChunk.length - 4, int32_t(7)); }, SETTINGS},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ip->NewScene();
    SetTicksPerFrame(160);
    // An unusual time, along with 160 ticks and one named node, gives each case a state that any
    // partly applied load would disturb.
    ip->SetTime(77);
    Scene* previous = &ip->GetScene();
    INode* keeper = previous->CreateObjectNode(new BoxObject, "Keeper");
    // Each case damages its own copy, so damage does not pile up and the offsets found above stay
    // right.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    try {
      ReadSceneBytes(bytes.data(), bytes.size(), "damaged.irs");
      ADD_FAILURE() << "loaded";
    } catch (const SceneFileError& e) {
      const std::string message = e.what();
      EXPECT_EQ(e.chunkId(), c.chunk) << message;
      char chunk[16];
      std::snprintf(chunk, sizeof chunk, "chunk 0x%04X", c.chunk);
      EXPECT_NE(message.find(chunk), std::string::npos) << message;
      EXPECT_NE(message.find("offset " + std::to_string(e.offset())), std::string::npos) << message;
      // Searching backwards from position 0 can only match at the very start, so this checks that
      // the message begins with the file name.
      EXPECT_EQ(message.rfind("damaged.irs: ", 0), 0u) << message;
    }
    // The same scene object must still be current, not an equal one put in its place.
    EXPECT_EQ(&ip->GetScene(), previous);
    EXPECT_EQ(ip->GetScene().NumNodes(), 1);
    EXPECT_EQ(ip->GetINodeByName("Keeper"), keeper);
    EXPECT_EQ(ip->GetTime(), 77);
    EXPECT_EQ(GetTicksPerFrame(), 160);
    EXPECT_TRUE(postLoadLog.empty());
    // Keeps one failing case from making the following ones fail as well.
    postLoadLog.clear();
  }
}

TEST_F(SceneFileTest, EveryTruncationIsRefused) {
  // C++ does not fix which argument is evaluated first. It makes no difference here, since
  // BuildScene fills the current scene in place and the other argument is a reference to that
  // scene.
  const std::vector<uint8_t> good = WriteSceneBytes(ip->GetScene(), BuildScene());
  ip->NewScene();
  Scene* previous = &ip->GetScene();
  // Starts with zero bytes and stops one short of the whole file, which would load. Only
  // SceneFileError is caught, so any other exception fails the test.
  for (size_t n = 0; n < good.size(); ++n) {
    try {
      ReadSceneBytes(good.data(), n, "cut.irs");
      ADD_FAILURE() << "a file cut to " << n << " bytes loaded";
    } catch (const SceneFileError&) {
    }
    // Stops at the first cut that replaces the scene, as the later comparisons would no longer
    // mean anything.
    ASSERT_EQ(&ip->GetScene(), previous);
  }
  EXPECT_EQ(ip->GetScene().NumNodes(), 0);
}

}  // namespace
