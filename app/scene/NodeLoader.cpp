// "nodes": named nodes with their objects (by class, or imported from OBJ
// files), modifiers, transforms, parents, look-at targets and space warps.
#include <stdexcept>

#include "host/derived.h"
#include "host/effect_lists.h"
#include "host/node.h"
#include "host/obj_import.h"
#include "host/scene.h"
#include "host/transform_control.h"
#include "scene/ClassLookup.h"
#include "scene/Keys.h"
#include "scene/LightData.h"
#include "scene/ParticleCacheData.h"
#include "scene/LoadContext.h"
#include "scene/MaterialEntry.h"
#include "scene/ObjectData.h"
#include "scene/ObjectPicks.h"
#include "scene/Parameters.h"
#include "scene/SpaceWarpBinding.h"
#include "scene/Suggest.h"

namespace {

// CreateNode refuses any key not listed here, so a new node key must be added to this list as well
// as read.
const std::vector<std::string> kNodeKeys = {"name",      "object",     "file",    "transform", "parent",
                                            "modifiers", "spacewarps", "material"};

// The object of "object": {"class": ..., parameters by name}.
Object* CreateObject(const JsonAt& entry, std::string& className) {
  entry.RequireObject("an object");
  const JsonAt cls = entry.Member("class", "an object");
  // The cast is unchecked and relies on ClassKind::Object yielding only objects.
  return static_cast<Object*>(CreateByClassName(cls, ClassKind::Object, className));
}

// Wraps the node's object in a derived object and stacks the modifiers on
// it, the first of the list applied first.
void AddModifiers(INode* node, const JsonAt& list) {
  const std::vector<JsonAt> mods = list.Elements("modifiers");
  // An empty list adds no derived object, and is accepted even on a node without an object.
  if (mods.empty()) return;
  if (!node->GetObjectRef()) list.Fail("a node without an object has nothing to modify");
  auto* derived = new DerivedObject(node->GetObjectRef());
  node->SetObjectRef(derived);
  for (const JsonAt& entry : mods) {
    entry.RequireObject("a modifier");
    std::string className;
    auto* mod = static_cast<Modifier*>(
        CreateByClassName(entry.Member("class", "a modifier"), ClassKind::Modifier, className));
    // For a list [A, B], A goes to index 0 and then B does, pushing A down, so A is applied first.
    // The modifier is attached before its parameters are read, so a failure there does not leave
    // it loose.
    derived->AddModifier(mod, 0);  // on top: applied after the ones before it
    SetParameters(mod, className, entry, {"class"});
  }
}

// First pass: the node and what it holds.
void CreateNode(LoadContext& cx, const JsonAt& entry, const std::string& listPointer) {
  entry.CheckKeys(kNodeKeys, "a node");
  const JsonAt nameValue = entry.Member("name", "a node");
  const std::string name = nameValue.String();
  if (name.empty()) nameValue.Fail("a node's name cannot be empty");
  if (cx.nodesByName.count(name)) {
    // Each entry adds exactly one name, so a name's index in nodeNames is also its entry's index
    // in the file. That gives a path such as "/nodes/2/name" for the first node's place. The
    // search ends because nodesByName and nodeNames are filled together.
    size_t first = 0;
    while (cx.nodeNames[first] != name) ++first;
    const TextPlace p =
        cx.source.index().ValuePlace(listPointer + "/" + std::to_string(first) + "/name");
    nameValue.Fail("a second node named '" + ShortName(name) + "' (the first is at " + std::to_string(p.line) +
                   ":" + std::to_string(p.column) + ")");
  }

  const std::optional<JsonAt> objectEntry = entry.Find("object");
  const std::optional<JsonAt> file = entry.Find("file");
  if (objectEntry && file) file->FailAtKey("a node has either \"object\" or \"file\", not both");

  INode* node = nullptr;
  if (objectEntry) {
    std::string className;
    Object* obj = CreateObject(*objectEntry, className);
    node = cx.scene.CreateObjectNode(obj, name);
    // Gathers every key of the object's entry that something other than SetParameters reads: some
    // just below, the light data and picks in ConnectNode, and the effect lists later still. A key
    // missing from this list would be treated as a parameter.
    std::vector<std::string> notParams = ObjectDataKeys(obj);
    for (const std::string& key : LightDataKeys(obj)) notParams.push_back(key);
    for (const std::string& key : ParticleCacheKeys(obj)) notParams.push_back(key);
    notParams.push_back("class");
    for (const std::string& role : ObjectPickKeys(obj)) notParams.push_back(role);
    // The lists name atmospheric effects, which are not loaded yet, so only the object's
    // interface, its label and the entry are kept for LoadEffectLists.
    if (auto* lists = static_cast<IEffectLists*>(obj->GetInterface(EFFECT_LISTS_INTERFACE))) {
      for (const std::string& list : lists->EffectListNames()) notParams.push_back(list);
      cx.pendingLists.push_back({lists, "'" + name + "' (" + className + ")", *objectEntry});
    }
    SetParameters(obj, className, *objectEntry, notParams);
    ReadObjectData(obj, *objectEntry);
    ReadParticleCacheData(obj, *objectEntry, cx.baseDir);
  } else if (file) {
    const std::string path = file->String();
    std::filesystem::path full(path);
    // A relative path starts from the context's base directory, not from the process's working
    // directory; an absolute path is used as it stands.
    if (full.is_relative()) full = cx.baseDir / full;
    TriObject* mesh = nullptr;
    try {
      mesh = ImportOBJ(full.string());
    } catch (const std::exception& e) {
      // Turns the importer's exception into a scene error placed at the "file" value.
      file->Fail(e.what());
    }
    node = cx.scene.CreateObjectNode(mesh, name);
  } else {
    // A node without an object is allowed; it can still have a transform, be a parent or serve as
    // a look-at target.
    node = cx.scene.CreateObjectNode(nullptr, name);
  }
  // These three must grow together, one item per entry: LoadNodes and the duplicate check above
  // both rely on matching indices.
  cx.nodesByName.emplace(name, node);
  cx.nodeNames.push_back(name);
  cx.out.nodes.push_back(node);
  if (auto mods = entry.Find("modifiers")) AddModifiers(node, *mods);
  if (auto mtl = entry.Find("material")) LoadNodeMaterial(node, *mtl);
}

// A track from a constant or keys; `uniform` lets a single number stand for all three.
Control* ReadTrack(const JsonAt& v, bool uniform) {
  // With `uniform`, the number 2 becomes (2, 2, 2). Other values that are no list fail here, so
  // the message can mention the number form; Triple then checks the length and the elements.
  auto value = [&](const JsonAt& x) {
    if (uniform && x.json().is_number()) {
      const float s = x.Float();
      return Point3(s, s, s);
    }
    if (!x.json().is_array()) x.Expected(uniform ? "[x, y, z] or a number" : "[x, y, z]");
    return x.Triple();
  };
  if (!IsKeyed(v)) {
    // The value is read before the Control is created, because a bad value throws and nothing
    // would free the Control.
    const Point3 p = value(v);
    auto* c = new Control(3);
    const float f[3] = {p.x, p.y, p.z};
    // A constant is stored as a single key at tick 0.
    c->SetKey(0, f);
    return c;
  }
  const KeyList keys = ReadKeys(v);
  // All values are converted before the Control exists, for the same reason as in the constant
  // case. ReadKeys has sorted them, so the keys are set in rising time.
  std::vector<std::pair<TimeValue, Point3>> values;
  for (const KeyList::Key& k : keys.keys) values.emplace_back(k.time, value(k.value));
  auto* c = new Control(3, keys.interpolation);
  for (const auto& [t, p] : values) {
    const float f[3] = {p.x, p.y, p.z};
    c->SetKey(t, f);
  }
  return c;
}

void LoadTransform(LoadContext& cx, INode* node, const JsonAt& entry) {
  entry.CheckKeys({"position", "rotate", "scale", "target"}, "a transform");
  TransformController* tm = node->GetTMController();
  // Tracks the entry does not name stay as the controller has them. Position and rotation need
  // three numbers; only scale accepts a single one.
  if (auto v = entry.Find("position"))
    tm->SetTrack(TransformController::POSITION, ReadTrack(*v, false));
  if (auto v = entry.Find("rotate"))
    tm->SetTrack(TransformController::ROTATION, ReadTrack(*v, false));
  if (auto v = entry.Find("scale")) tm->SetTrack(TransformController::SCALE, ReadTrack(*v, true));
  if (auto v = entry.Find("target")) {
    INode* target = cx.FindNode(*v);
    // The node itself is ruled out before the call; a target that SetLookAtTarget refuses ends in
    // the same message.
    if (target == node || !node->SetLookAtTarget(target)) v->Fail("a node cannot look at itself");
  }
}

// Second pass: everything that names other nodes.
void ConnectNode(LoadContext& cx, INode* node, const JsonAt& entry) {
  // Picks first: a helper that picks a spline becomes its child, and its own
  // "transform" is then taken relative to the spline.
  if (auto v = entry.Find("object")) PickObjectNodes(cx, node, *v);
  // CreateNode may have wrapped the light in a DerivedObject, which is not itself a LightObject,
  // so the base object is passed. This waits for the second pass because "include" and "exclude"
  // may name nodes that come later in the file.
  if (auto v = entry.Find("object"); v && node->GetObjectRef())
    ReadLightData(cx, node->GetObjectRef()->FindBaseObject(), *v);
  if (auto v = entry.Find("transform")) LoadTransform(cx, node, *v);
  if (auto v = entry.Find("parent")) {
    INode* parent = cx.FindNode(*v);
    if (parent == node) v->Fail("a node cannot be its own parent");
    // Refuses a parent that already hangs below the node: once B is a child of A, A cannot name B
    // as its parent.
    if (!parent->AttachChild(node, false))
      v->Fail("'" + parent->GetName() + "' cannot be the parent of '" + node->GetName() +
              "': it is below it");
  }
  // Warps are bound in the order of the list, and each failure is placed at the name that caused
  // it.
  if (auto v = entry.Find("spacewarps")) {
    for (const JsonAt& name : v->Elements("space-warp node names"))
      BindSpaceWarp(node, cx.FindNode(name), name);
  }
}

}  // namespace

// Two full passes let an entry refer to one further down: the first node can name the last as its
// parent.
void LoadNodes(LoadContext& cx, const JsonAt& nodes) {
  const std::vector<JsonAt> entries = nodes.Elements("nodes");
  for (const JsonAt& entry : entries) CreateNode(cx, entry, nodes.pointer());
  // Pairs node i with entry i, which holds only if out.nodes was empty before the first pass and
  // nothing else adds nodes ahead of these.
  for (size_t i = 0; i < entries.size(); ++i) ConnectNode(cx, cx.out.nodes[i], entries[i]);
}
