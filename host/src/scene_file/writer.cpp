// Writing the binary scene file: every object reachable from the scene,
// numbered so that an object comes after the objects it refers to.
#include <unistd.h>

#include <unordered_map>

#include "format.h"
#include "host/atmospheric.h"
#include "host/checked_file.h"
#include "host/class_directory.h"
#include "host/effect.h"
#include "host/node.h"
#include "host/scene.h"
#include "host/scene_file.h"

namespace {

using namespace scene_file;

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

std::string ClassText(ReferenceTarget* obj) {
  std::string name;
  obj->GetClassName(name);
  const Class_ID id = obj->ClassID();
  return "'" + name + "' (super class " + Hex(obj->SuperClassID()) + ", class id (" +
         Hex(id.PartA()) + ", " + Hex(id.PartB()) + "))";
}

// Collect has to run first, as the numbers it gives are what every later chunk writes for a
// reference. WriteClasses then fills classOf_, which WriteObjects reads. References are walked in
// Collect and again in WriteObjects, so the scene must not change in between. Failures leave as
// SceneFileError before any bytes are returned.
class SceneWriter {
 public:
  SceneWriter(Scene& scene, const SceneFileSettings& settings) : scene_(scene), settings_(settings) {}

  std::vector<uint8_t> Write() {
    Collect();
    WriteHeader();
    WriteClasses();
    WriteSettings();
    WriteObjects();
    WriteStructure();
    return save_.Bytes();
  }

 private:
  // Numbers every object reachable from the scene's lists, each after the
  // objects it refers to (a cycle is cut where it closes). Iterative, so a
  // long chain of references cannot exhaust the stack.
  void Collect() {
    std::vector<ReferenceTarget*> roots;
    for (int i = 0; i < scene_.NumNodes(); ++i) roots.push_back(scene_.GetNode(i));
    for (int i = 0; i < scene_.NumAtmospheric(); ++i) roots.push_back(scene_.GetAtmospheric(i));
    for (int i = 0; i < scene_.NumEffects(); ++i) roots.push_back(scene_.GetEffect(i));
    // The camera is a starting point too, so that it has a number when WriteSettings asks for one.
    if (settings_.camera) roots.push_back(settings_.camera);
    std::unordered_map<ReferenceTarget*, bool> seen;
    struct Frame {
      ReferenceTarget* obj;
      int next;
    };
    for (ReferenceTarget* root : roots) {
      if (!root || IsRoot(root) || seen.count(root)) continue;
      std::vector<Frame> stack{{root, 0}};
      // Marked when pushed, not when numbered, and that is what cuts a cycle. If A refers to B and
      // B back to A, B finds A already seen and becomes 0, A becomes 1, and B's reference is
      // written as the later number 1.
      seen[root] = true;
      while (!stack.empty()) {
        // `top` points into the vector and dies when push_back moves it. Its counter is therefore
        // advanced before the push, and the loop starts over without touching it again.
        Frame& top = stack.back();
        if (top.next < top.obj->NumRefs()) {
          ReferenceTarget* ref = top.obj->GetReference(top.next++);
          if (ref && !IsRoot(ref) && !seen.count(ref)) {
            seen[ref] = true;
            stack.push_back({ref, 0});
          }
          continue;
        }
        // Reached once all its references have been visited. A node referring to a controller and
        // then an object, neither with references of its own, gives controller 0, object 1, node
        // 2.
        index_[top.obj] = int32_t(objects_.size());
        objects_.push_back(top.obj);
        stack.pop_back();
      }
    }
    // The ids must be in place before WriteObjects calls any Save, so that data which stores an
    // object by id uses the same numbers as the reference chunks.
    for (size_t i = 0; i < objects_.size(); ++i) save_.SetRefID(objects_[i], int(i));
  }

  bool IsRoot(ReferenceTarget* obj) const { return obj == scene_.GetRootNode(); }

  // Both null and an object that was not collected become REF_NONE, so the second kind of
  // reference is dropped from the file without an error.
  int32_t IndexOf(ReferenceTarget* obj) const {
    if (!obj) return REF_NONE;
    if (IsRoot(obj)) return REF_ROOT;
    auto it = index_.find(obj);
    return it == index_.end() ? REF_NONE : it->second;
  }

  void WriteHeader() {
    save_.BeginChunk(HEADER);
    // The marker must stay the first value: the reader looks for it directly behind the first
    // chunk header.
    save_.WriteValue(MAGIC);
    save_.WriteValue(SCENE_FILE_VERSION);
    save_.WriteString("Ignirex host");
    save_.EndChunk();
  }

  // The class table: one row per class the objects use, in order of first use.
  void WriteClasses() {
    struct Row {
      SClass_ID sclass;
      Class_ID id;
      std::string name;
    };
    std::vector<Row> rows;
    for (ReferenceTarget* obj : objects_) {
      const SClass_ID sclass = obj->SuperClassID();
      const Class_ID id = obj->ClassID();
      // Two objects share a row only if super class and class id both match, so the search
      // compares the pair.
      int32_t k = 0;
      while (k < int32_t(rows.size()) && !(rows[k].sclass == sclass && rows[k].id == id)) ++k;
      if (k == int32_t(rows.size())) {
        std::string name;
        for (const ClassEntry& e : TheClassDirectory().Entries())
          if (e.desc->SuperClassID() == sclass && e.desc->ClassID() == id) name = e.name;
        // The reader makes objects through the same lookup, so a class it cannot find stops the
        // save here instead of producing a file that would not load.
        if (!TheClassDirectory().Find(sclass, id))
          throw SceneFileError("cannot save an object of class " + ClassText(obj) +
                               ": no registered class could load it again");
        rows.push_back({sclass, id, name});
      }
      // One entry per object, in the order of objects_; WriteObjects pairs the two by index.
      classOf_.push_back(k);
    }
    save_.BeginChunk(CLASSES);
    save_.WriteValue(uint32_t(rows.size()));
    for (const Row& r : rows) {
      save_.WriteValue(uint32_t(r.sclass));
      save_.WriteValue(r.id.PartA());
      save_.WriteValue(r.id.PartB());
      save_.WriteString(r.name);
    }
    save_.EndChunk();
  }

  void WriteSettings() {
    const SceneFileSettings& s = settings_;
    // Order and widths must match ReadSettings. The volume mode stays last because the reader
    // accepts a chunk that ends before it.
    save_.BeginChunk(SETTINGS);
    save_.WriteValue(int32_t(s.width));
    save_.WriteValue(int32_t(s.height));
    save_.WriteValue(int32_t(s.firstFrame));
    save_.WriteValue(int32_t(s.lastFrame));
    save_.WriteValue(IndexOf(s.camera));
    save_.WriteString(s.output);
    save_.WriteValue(s.background.r);
    save_.WriteValue(s.background.g);
    save_.WriteValue(s.background.b);
    save_.WriteValue(int32_t(s.framesPerSecond));
    save_.WriteValue(int32_t(s.volumes));
    save_.EndChunk();
  }

  void WriteObjects() {
    save_.BeginChunk(OBJECTS);
    for (size_t i = 0; i < objects_.size(); ++i) {
      ReferenceTarget* obj = objects_[i];
      save_.BeginChunk(OBJECT);
      save_.BeginChunk(OBJ_CLASS);
      save_.WriteValue(int32_t(classOf_[i]));
      save_.EndChunk();
      save_.BeginChunk(OBJ_REFS);
      // Empty references are written too. The reader takes an entry's position as the reference
      // number, so leaving one out would shift all those behind it.
      const int n = obj->NumRefs();
      save_.WriteValue(int32_t(n));
      for (int k = 0; k < n; ++k) save_.WriteValue(IndexOf(obj->GetReference(k)));
      save_.EndChunk();
      save_.BeginChunk(OBJ_DATA);
      // The reader makes the same check on loading. Finding unbalanced chunks here names the class
      // at fault before a file exists.
      const int depth = save_.OpenDepth();
      if (obj->Save(&save_) != IO_OK)
        throw SceneFileError("cannot save object " + std::to_string(i) + " of class " + ClassText(obj));
      if (save_.OpenDepth() != depth)
        throw SceneFileError("object " + std::to_string(i) + " of class " + ClassText(obj) +
                             " left chunks open in its data");
      save_.EndChunk();
      save_.EndChunk();
    }
    save_.EndChunk();
  }

  /// A count of entries of `width` numbers each, then the numbers.
  void WriteList(uint16_t id, const std::vector<int32_t>& items, size_t width = 1) {
    save_.BeginChunk(id);
    // `items` must hold a multiple of `width`: 6 numbers of width 2 are written as a count of 3.
    save_.WriteValue(uint32_t(items.size() / width));
    for (int32_t v : items) save_.WriteValue(v);
    save_.EndChunk();
  }

  void WriteStructure() {
    std::vector<int32_t> nodes, hierarchy, atmospherics, effects;
    for (int i = 0; i < scene_.NumNodes(); ++i) nodes.push_back(IndexOf(scene_.GetNode(i)));
    // Parents before their children, each parent's children in order.
    std::vector<INode*> stack{scene_.GetRootNode()};
    while (!stack.empty()) {
      INode* parent = stack.back();
      stack.pop_back();
      // Pushed last to first, so the first child is popped first. For children A and B the output
      // is A, everything below A, then B. The reader attaches in this order, and so gets the
      // siblings back in theirs.
      for (int c = parent->NumberOfChildren() - 1; c >= 0; --c) stack.push_back(parent->GetChildNode(c));
      const int32_t child = IndexOf(parent);
      if (child < 0) continue;  // the root, or a node the scene does not list
      const int32_t up = parent->GetParentNode() ? IndexOf(parent->GetParentNode()) : PARENT_ROOT;
      hierarchy.push_back(child);
      // The root's own code and that of a parent without a number are both negative, and both
      // become PARENT_ROOT. A node whose parent was skipped thus ends up at the top level.
      hierarchy.push_back(up < 0 ? PARENT_ROOT : up);
    }
    for (int i = 0; i < scene_.NumAtmospheric(); ++i)
      atmospherics.push_back(IndexOf(scene_.GetAtmospheric(i)));
    for (int i = 0; i < scene_.NumEffects(); ++i) effects.push_back(IndexOf(scene_.GetEffect(i)));

    // ReadStructure opens these chunks by id in exactly this order.
    save_.BeginChunk(STRUCTURE);
    WriteList(NODES, nodes);
    WriteList(HIERARCHY, hierarchy, 2);
    WriteList(ATMOSPHERICS, atmospherics);
    WriteList(EFFECTS, effects);
    save_.BeginChunk(TIME);
    save_.WriteValue(int32_t(scene_.GetTime()));
    save_.EndChunk();
    save_.EndChunk();
  }

  Scene& scene_;
  // Held by reference, like the scene, so the caller's settings must outlive the writer.
  const SceneFileSettings& settings_;
  ISave save_;
  std::vector<ReferenceTarget*> objects_;
  // The inverse of objects_: index_[objects_[i]] is i.
  std::unordered_map<ReferenceTarget*, int32_t> index_;
  std::vector<int32_t> classOf_;
};

}  // namespace

std::vector<uint8_t> WriteSceneBytes(Scene& scene, const SceneFileSettings& settings) {
  return SceneWriter(scene, settings).Write();
}

void WriteSceneFile(Scene& scene, const SceneFileSettings& settings, const std::string& path) {
  // The whole file is built in memory first, so an object that cannot be saved throws before
  // anything on disk is touched.
  const std::vector<uint8_t> bytes = WriteSceneBytes(scene, settings);
  // The temporary name sits beside the target and carries the process id, which keeps two
  // processes saving to one path apart: scene.ign in process 812 uses scene.ign.part812.
  const std::string temp = path + ".part" + std::to_string(::getpid());
  const std::string error = WriteWholeFile(path, temp, bytes.data(), bytes.size());
  if (!error.empty()) throw SceneFileError("cannot write " + path + ": " + error);
}
