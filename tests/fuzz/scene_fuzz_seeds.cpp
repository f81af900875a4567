// Writes the seed scenes of the scene fuzzer into the folder given (and
// makes the corpus folder, when one is given, for the fuzzer's finds): a host
// scene with a bit of every host class, a fire with emitters, gizmos and a
// deflector, and fires in the older layouts (the oldest single block, blocks
// of older and newer versions, inline palettes, a gizmo count).
#include <cstdio>
#include <filesystem>
#include <string>

#include "LinkedClasses.h"
#include "color/ColorField.h"
#include "color/Palette.h"
#include "host/camera.h"
#include "host/core.h"
#include "host/derived.h"
#include "host/gizmo.h"
#include "host/light.h"
#include "host/modifiers.h"
#include "host/node.h"
#include "host/scene.h"
#include "host/scene_file.h"
#include "host/shape.h"
#include "host/spacewarps.h"
#include "ignirex/LegacyFireWriter.h"

namespace {

Interface* ip() { return GetCOREInterface(); }

// The position is stored as a key at time 0; a caller that passes no point gets a node at the
// origin.
INode* node(Object* obj, const char* name, Point3 at = {}) {
  INode* n = ip()->CreateObjectNode(obj, name);
  n->GetTMController()->SetKey(TransformController::POSITION, 0, at);
  return n;
}

// Adds to whatever the current scene holds, so main can put fires beside these nodes before
// saving. The name "Cam" matters: save looks the scene's camera up by it.
void hostScene() {
  auto* derived = new DerivedObject(new BoxObject);
  derived->AddModifier(new BendMod);
  derived->AddModifier(new NoiseMod);
  INode* box = node(derived, "Box");
  auto* line = new SplineShape;
  line->SetLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 5}}, true);
  box->AttachChild(node(line, "Line"), false);
  node(new CircleShape, "Circle");
  node(new SphereGizmoObject, "Gizmo");
  auto* gravity = new GravityObject;
  INode* warp = node(gravity, "Gravity", {0, 0, 40});
  INode* ball = node(new SphereObject, "Ball");
  ball->BindSpaceWarp(warp, gravity->CreateWSMMod(warp));
  INode* cam = node(new PerspectiveCamera, "Cam", {0, -100, 20});
  cam->SetLookAtTarget(box);
  node(new OmniLight, "Light", {0, 0, 50});
}

Fire* fireWithEmitters() {
  auto* fire = static_cast<Fire*>(CreateFire(false));
  ip()->AddAtmosphere(fire);
  std::string why;
  fire->PickNode("emitters", node(new CylinderObject, "Log"), why);
  fire->PickNode("gizmos", node(new CylGizmoObject, "Bounds"), why);
  fire->PickNode("deflectors", node(new PlaneObject, "Ground"), why);
  // Animate mode is on just for this one call, so that the length at tick 320 is stored as a key
  // and the seed carries an animated parameter.
  SetAnimateOn(true);
  fire->SetPBValue(PB_LENGTH, 320, 80.0f);
  SetAnimateOn(false);
  fire->colorField()->palette(0)->insertKnot(0.3f, Color(1, 1, 0), 0);
  return fire;
}

// The old single block has 68 parameters, all floats but 44 and 47. Each is given its own index as
// value (parameter 10 holds 10), so a reader that shifts them shows up.
void oldestFire() {
  auto* writer = new LegacyFireWriter;
  ip()->AddAtmosphere(writer);
  std::vector<ParamType> types(68, TYPE_FLOAT);
  types[44] = types[47] = TYPE_INT;
  writer->setRef(FIRE_REF_LEGACY_BLOCK, makeOldBlock(types, 1, [](int k) { return float(k); }));
  writer->addPalette(1, {{0, 1, 0, 0}, {1, 0, 0, 1}});
  writer->addPalette(4, {{0.5f, 1, 1, 1}});
  // The count has to agree with the gizmo references that follow: two nodes in consecutive slots
  // from FIRE_FIXED_SLOTS.
  writer->setGizmoCount(2);
  writer->setRef(FIRE_FIXED_SLOTS, node(new SphereGizmoObject, "Old gizmo 1"));
  writer->setRef(FIRE_FIXED_SLOTS + 1, node(new BoxGizmoObject, "Old gizmo 2"));
}

// The block types are copied from the current descriptors, so a change to a parameter list changes
// these seeds too; only the differences of the older layout are spelled out here.
void versionedFire(int version) {
  auto* writer = new LegacyFireWriter;
  ip()->AddAtmosphere(writer);
  for (int b = 0; b < FIRE_BLOCK_COUNT; ++b) {
    std::vector<ParamType> types;
    for (int k = 0; k < FireBlockDescs[b]->count(); ++k) types.push_back(FireBlockDescs[b]->params()[k]->type());
    // Below version 11, block 2 has one more float at index 5, which moves the parameters after it
    // up by one. Both versions main asks for, 10 and 7, take this path.
    if (b == 2 && version < 11) types.insert(types.begin() + 5, TYPE_FLOAT);
    // Block 4 is marked version 14 whatever was asked for, so a single fire mixes older and newer
    // blocks: with 10, block 4 says 14 and the others 10.
    writer->setRef(FIRE_REF_FIRST_BLOCK + b, makeOldBlock(types, b == 4 ? 14 : version, [](int k) { return 1.0f + k; }));
  }
}

// A successful write empties the scene, so the next seed starts from nothing. A refused write is
// printed and returned as false instead of thrown.
bool save(const std::string& folder, const char* name, int fps = 30) {
  SceneFileSettings settings;
  settings.camera = ip()->GetINodeByName("Cam");
  settings.framesPerSecond = fps;
  settings.output = "out/seed.####.png";
  const std::string path = folder + "/" + name;
  try {
    WriteSceneFile(ip()->GetScene(), settings, path);
  } catch (const SceneFileError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return false;
  }
  ip()->NewScene();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: scene_fuzz_seeds <seed folder> [<corpus folder>]\n");
    return 2;
  }
  registerLinkedClasses();
  const std::string folder = argv[1];
  std::error_code ec;
  for (int i = 1; i < argc; ++i) std::filesystem::create_directories(argv[i], ec);
  ip()->NewScene();
  hostScene();
  bool ok = save(folder, "host.irs", 25);
  fireWithEmitters();
  // The call to save stands left of the && so that it runs even when an earlier seed failed, while
  // that failure still reaches the exit code.
  ok = save(folder, "fire.irs") && ok;
  hostScene();
  fireWithEmitters();
  oldestFire();
  ok = save(folder, "oldest.irs") && ok;
  versionedFire(10);
  versionedFire(7);
  ok = save(folder, "versions.irs") && ok;
  return ok ? 0 : 1;
}
