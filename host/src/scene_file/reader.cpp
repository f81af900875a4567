// Reading the binary scene file. Nothing in the file is trusted: every
// count is checked against the bytes left in its chunk, every index against
// what the file holds, and every failure names the chunk and the offset.
// The load builds into a fresh scene and undoes itself on any failure.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unordered_set>

#include "format.h"
#include "loaded_objects.h"
#include "host/atmospheric.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/effect.h"
#include "host/node.h"
#include "host/paramblock.h"
#include "host/scene.h"
#include "host/scene_file.h"
#include "host/undo.h"

namespace {

using namespace scene_file;

// Pads with zeros to `digits`: Hex(0x100, 4) gives 0x0100, and Hex(0x100) gives 0x100. Eight hex
// digits, the prefix and the terminator take 11 of the 16 characters.
std::string Hex(uint32_t v, int digits = 0) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, v);
  return text;
}

// Parses the file in one of two modes: Load makes the objects, Summarize only walks and checks the
// structure. The rows pile up in members, so one reader serves one call. It keeps a pointer to the
// caller's bytes, which must outlive it. Errors leave as exceptions, and after a failed Load the
// caller has to call Discard.
class SceneReader {
 public:
  SceneReader(const uint8_t* data, size_t size, std::string name)
      : data_(data), size_(size), name_(std::move(name)), load_(data, size) {}

  /// Reads the file into the current scene (the caller has made it fresh).
  SceneFileSettings Load() {
    // The order matters. References may name objects that come later in the file, so wiring waits
    // until all of them exist. The post-load callbacks run on wired objects, and the unreachable
    // ones are dropped after that. Release comes last, so that a throw from any earlier step still
    // leaves Discard something to undo.
    create_ = true;
    ReadAll();
    Wire();
    load_.RunPostLoadCallbacks();
    DropUnreachable();
    loaded_.Release();
    return settings_;
  }

  // With create_ off, object data is stepped over unread and no class is asked to make anything. A
  // class that no module offers is therefore reported as unavailable in its row instead of failing
  // the call.
  SceneFileSummary Summarize() {
    create_ = false;
    ReadAll();
    summary_.version = version_;
    summary_.objects = int(objects_.size());
    // The summary's class rows keep the file's order, so an object's classIndex, range-checked in
    // ReadObject, indexes them directly.
    for (const ClassRow& c : classes_)
      summary_.classes.push_back({c.sclass, c.id, c.name, 0, c.desc != nullptr});
    for (const ObjectRow& o : objects_) ++summary_.classes[size_t(o.classIndex)].objects;
    return summary_;
  }

  TimeValue Time() const { return time_; }
  /// Undoes what the load made.
  void Discard() { loaded_.Discard(); }

 private:
  struct ClassRow {
    SClass_ID sclass;
    Class_ID id;
    std::string name;
    ClassDesc* desc;
  };
  struct ObjectRow {
    int32_t classIndex;
    std::vector<int32_t> refs;
    size_t refsAt;  // offset of the reference chunk, for messages
  };

  // ---- Failures --------------------------------------------------------------

  [[noreturn]] void FailAt(uint16_t chunk, size_t offset, const std::string& what) const {
    throw SceneFileError(name_ + ": damaged scene file: " + what + " (chunk " + Hex(chunk, 4) +
                             ", offset " + std::to_string(offset) + ")",
                         chunk, offset);
  }
  // Reports the present read position, which lies behind a value that has just been read. Checks
  // that run later need the place saved beforehand, as refsAt and cameraAt_ do.
  [[noreturn]] void Fail(const std::string& what) const {
    FailAt(load_.OpenChunkID(), load_.Offset(), what);
  }
  // A chunk header at the read position that does not fit what is left.
  [[noreturn]] void FailHeader() const {
    // OpenChunk has refused the header, so its bytes are decoded here by hand: two for the id and
    // four for the length, low byte first. Bytes 00 01 0A 00 00 00 mean chunk 0x0100 of length 10.
    // The first test throws when fewer than 6 bytes are left, so left - 6 below cannot wrap.
    const size_t at = load_.Offset();
    const size_t left = load_.Remaining();
    if (left < 6)
      FailAt(load_.OpenChunkID(), at,
             "a chunk header needs 6 bytes but " + std::to_string(left) +
                 " are left: the file is truncated");
    const uint16_t id = uint16_t(data_[at] | data_[at + 1] << 8);
    const uint32_t length = uint32_t(data_[at + 2]) | uint32_t(data_[at + 3]) << 8 |
                            uint32_t(data_[at + 4]) << 16 | uint32_t(data_[at + 5]) << 24;
    FailAt(id, at,
           "the chunk's length " + std::to_string(length) + " runs past the " +
               std::to_string(left - 6) + " bytes left around it: the file is truncated or damaged");
  }

  // ---- Reading primitives ------------------------------------------------------

  void Open(uint16_t id, const char* what) {
    // Taken before the header is consumed, so that a message about a wrong or missing chunk points
    // at where it should begin and not at its content.
    const size_t at = load_.Offset();
    const IOResult r = load_.OpenChunk();
    if (r == IO_END) FailAt(load_.OpenChunkID(), at, std::string("the ") + what + " chunk is missing");
    if (r != IO_OK) FailHeader();
    if (load_.CurChunkID() != id)
      FailAt(load_.CurChunkID(), at,
             std::string("expected the ") + what + " chunk " + Hex(id, 4) + " here");
  }
  // Skips whatever is still unread in the chunk. Where leftover bytes are an error, ExpectEnd has
  // to run first.
  void Close() { load_.CloseChunk(); }
  void ExpectEnd(const char* what) {
    if (load_.Remaining() != 0)
      Fail(std::to_string(load_.Remaining()) + " unexpected bytes after the " + what);
  }
  template <class T>
  T Read(const char* what) {
    T v{};
    if (load_.ReadValue(v) != IO_OK) Fail(std::string("the ") + what + " runs past the end of its chunk");
    return v;
  }
  float ReadFloat(const char* what) {
    const float v = Read<float>(what);
    if (!std::isfinite(v)) Fail(std::string("the ") + what + " is not a finite number");
    return v;
  }
  std::string ReadText(const char* what) {
    std::string s;
    if (load_.ReadString(s) != IO_OK) Fail(std::string("the ") + what + " runs past the end of its chunk");
    return s;
  }
  /// A count of items of at least `itemSize` bytes each, checked against the chunk.
  uint32_t ReadCount(size_t itemSize, const char* what) {
    // Dividing the bytes left avoids the overflow that n * itemSize could have. With 40 bytes left
    // and 16-byte items the limit is 2. Callers can then size a vector by the count, since the
    // file itself bounds it.
    const uint32_t n = Read<uint32_t>(what);
    if (n > load_.Remaining() / itemSize)
      Fail(std::string("the ") + what + " " + std::to_string(n) + " needs more than the " +
           std::to_string(load_.Remaining()) + " bytes left in its chunk");
    return n;
  }
  /// An object index of the file (checked once every object has been read).
  int32_t CheckObject(int32_t index, const char* what) const {
    // The upper bound is the number of objects read so far, so this is meaningful only after
    // ReadObjects.
    if (index < 0 || index >= int32_t(objects_.size()))
      Fail(std::string("the ") + what + " " + std::to_string(index) + " is not an object of the file (" +
           std::to_string(objects_.size()) + " objects)");
    return index;
  }
  /// The loaded object at a checked index; null when it has gone.
  ReferenceTarget* Object(int32_t index) const { return create_ ? loaded_.Get(index) : nullptr; }

  // ---- The sections --------------------------------------------------------------

  void ReadAll() {
    // Each section depends on those before it: objects name rows of the class directory and need
    // the frame rate from the settings, references can be checked only against the full object
    // count, and the structure lists objects that must already exist.
    ReadHeader();
    ReadClasses();
    ReadSettings();
    ReadObjects();
    CheckReferences();
    ReadStructure();
    // Later versions may append chunks of their own; their headers must still fit.
    IOResult r;
    while ((r = load_.OpenChunk()) == IO_OK) Close();
    if (r != IO_END) FailHeader();
  }

  void ReadHeader() {
    if (size_ == 0) FailAt(0, 0, "the file is empty");
    // Tested before Open, so that a file of another kind is called just that and not a truncated
    // scene. A one-byte file passes this test and fails in Open for want of a header.
    if (size_ >= 2 && (data_[0] | data_[1] << 8) != HEADER) FailAt(0, 0, "this is not an Ignirex scene file");
    Open(HEADER, "header");
    // The marker is the first value after the first chunk's 6-byte header, hence offset 6.
    if (Read<uint32_t>("file marker") != MAGIC) FailAt(HEADER, 6, "this is not an Ignirex scene file");
    version_ = Read<uint32_t>("format version");
    if (version_ == 0 || version_ > SCENE_FILE_VERSION)
      Fail("the file has format version " + std::to_string(version_) + "; this host reads version " +
           std::to_string(SCENE_FILE_VERSION) + " and older");
    ReadText("writer name");
    ExpectEnd("header");
    Close();
  }

  void ReadClasses() {
    Open(CLASSES, "class directory");
    // A row takes at least 16 bytes: three 4-byte ids and 4 more for the name.
    const uint32_t n = ReadCount(16, "class count");
    for (uint32_t i = 0; i < n; ++i) {
      ClassRow c;
      c.sclass = Read<uint32_t>("super class id");
      const uint32_t a = Read<uint32_t>("class id");
      const uint32_t b = Read<uint32_t>("class id");
      c.id = Class_ID(a, b);
      c.name = ReadText("class name");
      // May be null. That is an error only once an object of the class has to be made, so an
      // unused row does not stop a load and Summarize can still list the class.
      c.desc = TheClassDirectory().Find(c.sclass, c.id);
      classes_.push_back(std::move(c));
    }
    ExpectEnd("class directory");
    Close();
  }

  void ReadSettings() {
    Open(SETTINGS, "render settings");
    SceneFileSettings& s = settings_;
    s.width = Read<int32_t>("image width");
    s.height = Read<int32_t>("image height");
    if (s.width < 1 || s.height < 1 || s.width > 65536 || s.height > 65536)
      Fail("the image size " + std::to_string(s.width) + "x" + std::to_string(s.height) +
           " is outside 1 to 65536 pixels");
    s.firstFrame = Read<int32_t>("first frame");
    s.lastFrame = Read<int32_t>("last frame");
    if (s.lastFrame < s.firstFrame) Fail("the last frame comes before the first");
    // No object has been read yet, so the camera index cannot be checked here. Its offset is kept
    // for the messages of CheckReferences and ReadStructure.
    cameraAt_ = load_.Offset();
    camera_ = Read<int32_t>("camera node");
    s.output = ReadText("output pattern");
    s.background.r = ReadFloat("background colour");
    s.background.g = ReadFloat("background colour");
    s.background.b = ReadFloat("background colour");
    s.framesPerSecond = Read<int32_t>("frame rate");
    // The lower bound is tested first because the remainder would divide by zero. At 4800 ticks
    // per second, 30 frames give 160 ticks each and pass; 7 leaves a remainder of 5 and is
    // refused.
    if (s.framesPerSecond < 1 || s.framesPerSecond > TIME_TICKSPERSEC ||
        TIME_TICKSPERSEC % s.framesPerSecond != 0)
      Fail("the frame rate " + std::to_string(s.framesPerSecond) + " does not divide 4800 ticks per second");
    // Frames become ticks at that rate, and a render takes the whole range.
    const int64_t ticks = TIME_TICKSPERSEC / s.framesPerSecond;
    // The product is taken in 64 bits: frame 2000000000 at 160 ticks would not fit in 32.
    for (int64_t f : {int64_t(s.firstFrame), int64_t(s.lastFrame)})
      if (f * ticks < -int64_t(TIME_PosInfinity) || f * ticks > TIME_PosInfinity)
        Fail("frame " + std::to_string(f) + " is beyond the host's time at " +
             std::to_string(s.framesPerSecond) + " frames per second");
    // The difference is one less than the number of frames, hence >=. Frames 0 to 99 differ by 99
    // but are 100 frames.
    if (int64_t(s.lastFrame) - s.firstFrame >= MAX_RENDER_FRAMES)
      Fail("the frame range " + std::to_string(s.firstFrame) + " to " + std::to_string(s.lastFrame) +
           " is longer than one render takes (" + std::to_string(MAX_RENDER_FRAMES) + " frames)");
    // The volume mode is optional: a chunk that ends after the frame rate is accepted, and
    // `volumes` keeps its initial value.
    if (load_.Remaining() != 0) {
      s.volumes = Read<int32_t>("volume mode");
      if (s.volumes != 0 && s.volumes != 1)
        Fail("the volume mode " + std::to_string(s.volumes) + " is neither 0 (shade) nor 1 (march)");
    }
    ExpectEnd("render settings");
    Close();
    // Times in the objects' data are ticks of the file's frames.
    if (create_) SetTicksPerFrame(TIME_TICKSPERSEC / s.framesPerSecond);
  }

  void ReadObjects() {
    Open(OBJECTS, "objects");
    IOResult r;
    for (;;) {
      // Remembered for each round, because once OpenChunk succeeds the position is already past
      // the header.
      const size_t at = load_.Offset();
      if ((r = load_.OpenChunk()) != IO_OK) break;
      if (load_.CurChunkID() != OBJECT) FailAt(load_.CurChunkID(), at, "expected an object chunk here");
      ReadObject();
      Close();
    }
    if (r != IO_END) FailHeader();
    Close();
  }

  void ReadObject() {
    // The row's place in objects_ is the object's number in the file. Create adds exactly one
    // object to loaded_ per row or throws, so the same index finds the row and the object.
    const int index = int(objects_.size());
    ObjectRow row;
    Open(OBJ_CLASS, "object class");
    row.classIndex = Read<int32_t>("class index");
    if (row.classIndex < 0 || row.classIndex >= int32_t(classes_.size()))
      Fail("object " + std::to_string(index) + " names class " + std::to_string(row.classIndex) +
           " of a directory of " + std::to_string(classes_.size()));
    ExpectEnd("class index");
    Close();

    Open(OBJ_REFS, "object references");
    row.refsAt = load_.OpenChunkStart();
    const uint32_t n = ReadCount(4, "reference count");
    row.refs.resize(n);
    for (int32_t& ref : row.refs) {
      ref = Read<int32_t>("reference");
      // REF_ROOT is the lowest code allowed. The upper bound has to wait for CheckReferences, as a
      // reference may name an object further on in the file.
      if (ref < REF_ROOT) Fail("object " + std::to_string(index) + " has a reference " + std::to_string(ref));
    }
    ExpectEnd("references");
    Close();

    Open(OBJ_DATA, "object data");
    if (create_) Create(index, classes_[size_t(row.classIndex)]);
    // Skips the data a class did not read, which in summary mode is all of it.
    Close();
    objects_.push_back(std::move(row));
  }

  std::string ClassText(const ClassRow& c) const {
    return "'" + c.name + "' (super class " + Hex(c.sclass) + ", class id (" + Hex(c.id.PartA()) +
           ", " + Hex(c.id.PartB()) + "))";
  }

  // Makes object `index` through its class and lets it read its data.
  void Create(int index, const ClassRow& c) {
    const std::string which = "object " + std::to_string(index) + " of class " + ClassText(c);
    if (!c.desc) Fail(which + ": no loaded module offers the class");
    Animatable* made = c.desc->Create(true);
    if (!made) Fail(which + ": the class made no object");
    auto* obj = dynamic_cast<ReferenceTarget*>(made);
    if (!obj) {
      // Such an object cannot go into loaded_, where Discard would find it, so it is deleted
      // before the throw.
      made->DeleteThis();
      Fail(which + ": the class does not make reference targets");
    }
    // Registered before it reads its data, so that Discard also covers an object whose Load fails
    // or throws.
    loaded_.Add(obj);
    // Load must close just the chunks it opened. One left open, or one closed too many, would make
    // the caller's Close act on the wrong chunk and throw off everything read after it.
    const int depth = load_.OpenDepth();
    if (obj->Load(&load_) != IO_OK) Fail(which + " could not read its data");
    if (load_.OpenDepth() != depth) Fail(which + " left its data chunks unbalanced");
  }

  // Every reference names an object of the file (or the root, or nothing).
  void CheckReferences() {
    for (size_t i = 0; i < objects_.size(); ++i) {
      const ObjectRow& row = objects_[i];
      for (size_t k = 0; k < row.refs.size(); ++k) {
        const int32_t ref = row.refs[k];
        if (ref >= int32_t(objects_.size()))
          FailAt(OBJ_REFS, row.refsAt,
                 "reference " + std::to_string(k) + " of object " + std::to_string(i) + " names object " +
                     std::to_string(ref) + " of " + std::to_string(objects_.size()));
        // Only a direct self-reference is refused. Longer cycles pass, and those the scene cannot
        // reach are removed by DropUnreachable.
        if (ref == int32_t(i))
          FailAt(OBJ_REFS, row.refsAt, "object " + std::to_string(i) + " refers to itself");
      }
    }
    if (camera_ != REF_NONE && (camera_ < 0 || camera_ >= int32_t(objects_.size())))
      FailAt(SETTINGS, cameraAt_, "the camera " + std::to_string(camera_) + " is not an object of the file");
  }

  std::vector<int32_t> ReadList(uint16_t id, const char* what, size_t itemSize) {
    Open(id, what);
    const uint32_t n = ReadCount(itemSize, "list length");
    // Items are counted in the file, but numbers are stored: 5 hierarchy pairs of 8 bytes give 10
    // entries. The caller closes the chunk.
    std::vector<int32_t> items(size_t(n) * (itemSize / 4));
    for (int32_t& v : items) v = Read<int32_t>("list entry");
    ExpectEnd(what);
    return items;  // the chunk stays open for messages about its entries
  }

  void ReadStructure() {
    Open(STRUCTURE, "scene structure");
    // During a load this is the fresh scene. In summary mode it is the host's own, which is why
    // everything that changes it below sits behind create_.
    Scene& scene = GetCOREInterface()->GetScene();

    std::unordered_set<int32_t> listed;
    for (int32_t i : ReadList(NODES, "node list", 4)) {
      CheckObject(i, "node");
      if (!listed.insert(i).second) Fail("node " + std::to_string(i) + " is listed twice");
      if (create_) {
        // The cast is checked once here. The static casts to INode below and in Wire rely on it,
        // since they take only indices found in `listed`.
        auto* node = dynamic_cast<INode*>(Object(i));
        if (!node) Fail("object " + std::to_string(i) + " in the node list is not a node");
        scene.AddNode(node);
      }
    }
    summary_.nodes = int(listed.size());
    // CheckReferences has shown that the camera is some object of the file; this shows that it is
    // also a listed node.
    if (camera_ != REF_NONE && !listed.count(camera_))
      FailAt(SETTINGS, cameraAt_, "the camera " + std::to_string(camera_) + " is not a node of the scene");
    Close();

    const std::vector<int32_t> pairs = ReadList(HIERARCHY, "node hierarchy", 8);
    std::unordered_set<int32_t> placed;
    for (size_t p = 0; p < pairs.size(); p += 2) {
      const int32_t child = pairs[p], parent = pairs[p + 1];
      if (!listed.count(child)) Fail("the hierarchy places " + std::to_string(child) + ", which is no node of the scene");
      if (parent != PARENT_ROOT && !listed.count(parent))
        Fail("the hierarchy hangs a node under " + std::to_string(parent) + ", which is no node of the scene");
      if (!placed.insert(child).second) Fail("the hierarchy places node " + std::to_string(child) + " twice");
      // A pair with PARENT_ROOT attaches nothing. The others are attached in file order, each
      // child at most once, and AttachChild returning false is taken as a loop.
      if (create_ && parent != PARENT_ROOT) {
        auto* up = static_cast<INode*>(Object(parent));
        if (!up || !up->AttachChild(static_cast<INode*>(Object(child)), false))
          Fail("node " + std::to_string(child) + " cannot hang under node " + std::to_string(parent) +
               " (the hierarchy would loop)");
      }
    }
    Close();

    for (int32_t i : ReadList(ATMOSPHERICS, "environment list", 4)) {
      CheckObject(i, "atmospheric effect");
      ++summary_.atmospherics;
      if (!create_) continue;
      auto* atmos = dynamic_cast<Atmospheric*>(Object(i));
      // There is no duplicate set here: AddAtmosphere reports a second listing by returning false.
      // In summary mode entries are only range-checked and counted, so neither the kind nor a
      // repeat is noticed.
      if (!atmos || !scene.AddAtmosphere(atmos))
        Fail("object " + std::to_string(i) + " cannot be in the environment (not an atmospheric effect, or listed twice)");
    }
    Close();
    for (int32_t i : ReadList(EFFECTS, "render effect list", 4)) {
      CheckObject(i, "render effect");
      ++summary_.effects;
      if (!create_) continue;
      auto* effect = dynamic_cast<Effect*>(Object(i));
      if (!effect || !scene.AddEffect(effect))
        Fail("object " + std::to_string(i) + " cannot be a render effect (not one, or listed twice)");
    }
    Close();

    Open(TIME, "scene time");
    time_ = Read<int32_t>("current time");
    ExpectEnd("scene time");
    Close();
    // Ends the structure chunk opened at the top; the Close before it ended the time chunk.
    Close();
  }

  // Gives every object its references, lowest object first (an object's
  // targets come before it in a file this host wrote), then the back-patches.
  void Wire() {
    Scene& scene = GetCOREInterface()->GetScene();
    for (size_t i = 0; i < objects_.size(); ++i) {
      ReferenceTarget* obj = Object(int32_t(i));
      if (!obj) continue;
      const ObjectRow& row = objects_[i];
      for (size_t k = 0; k < row.refs.size(); ++k) {
        const int32_t ref = row.refs[k];
        if (ref == REF_NONE) continue;
        ReferenceTarget* target = ref == REF_ROOT ? scene.GetRootNode() : Object(ref);
        if (!target) continue;
        // Tested only for references that have a target, so surplus empty entries do no harm. For
        // a class with 2 references, a stored list of object 5, none, none passes, while object 5,
        // none, object 6 fails at the third.
        if (int(k) >= obj->NumRefs())
          FailAt(OBJ_REFS, row.refsAt,
                 "object " + std::to_string(i) + " of class " + ClassText(classes_[size_t(row.classIndex)]) +
                     " has " + std::to_string(obj->NumRefs()) + " references, not " + std::to_string(k + 1));
        // Success is judged by reading the slot back below, not by a result of this call. The
        // message names the target's class only for ref >= 0, because the root has no row.
        obj->MakeRefByID(FOREVER, int(k), target);
        // A class takes only targets of the kinds it holds there.
        if (!obj->GetReference(int(k)))
          FailAt(OBJ_REFS, row.refsAt,
                 "reference " + std::to_string(k) + " of object " + std::to_string(i) + " of class " +
                     ClassText(classes_[size_t(row.classIndex)]) + " cannot hold object " + std::to_string(ref) +
                     (ref >= 0 ? " of class " + ClassText(classes_[size_t(objects_[size_t(ref)].classIndex)]) : ""));
      }
    }
    // Back-patches turn reference ids stored in the objects' data into pointers through this
    // table, so it is handed over after every object exists. A failed patch has no place of its
    // own, so the end of the file is reported.
    load_.SetRefTargets(loaded_.All());
    if (!load_.ApplyBackpatches()) FailAt(0, size_, "an object points at a reference id that is no object of the file");
    if (camera_ != REF_NONE) settings_.camera = static_cast<INode*>(Object(camera_));
  }

  // Deletes the loaded objects the scene cannot reach through references:
  // a cycle of them would keep itself alive after the load lets go.
  void DropUnreachable() {
    Scene& scene = GetCOREInterface()->GetScene();
    // The search starts at the root and the scene's three lists and follows references with an
    // explicit stack, so depth is no concern. `reached` takes each object once, which ends the
    // walk on cycles.
    std::vector<ReferenceTarget*> stack{scene.GetRootNode()};
    for (int i = 0; i < scene.NumNodes(); ++i) stack.push_back(scene.GetNode(i));
    for (int i = 0; i < scene.NumAtmospheric(); ++i) stack.push_back(scene.GetAtmospheric(i));
    for (int i = 0; i < scene.NumEffects(); ++i) stack.push_back(scene.GetEffect(i));
    std::unordered_set<ReferenceTarget*> reached(stack.begin(), stack.end());
    while (!stack.empty()) {
      ReferenceTarget* obj = stack.back();
      stack.pop_back();
      for (int k = 0, n = obj->NumRefs(); k < n; ++k) {
        ReferenceTarget* ref = obj->GetReference(k);
        if (ref && reached.insert(ref).second) stack.push_back(ref);
      }
    }
    // Highest index first, so objects that refer to others usually go before their targets. Get is
    // asked again at each step because one deletion can take further objects with it, and those
    // then come back null.
    for (int i = loaded_.Count(); i-- > 0;)
      if (ReferenceTarget* obj = loaded_.Get(i); obj && !reached.count(obj)) obj->DeleteMe();
  }

  const uint8_t* data_;
  size_t size_;
  std::string name_;
  ILoad load_;
  bool create_ = false;
  uint32_t version_ = 0;
  std::vector<ClassRow> classes_;
  std::vector<ObjectRow> objects_;
  SceneFileSettings settings_;
  // The camera as an object index; Wire turns it into a pointer in settings_.
  int32_t camera_ = REF_NONE;
  size_t cameraAt_ = 0;
  TimeValue time_ = 0;
  SceneFileSummary summary_;
  // The objects made so far, in file order. Release lets them go to the scene after a good load,
  // and Discard undoes them after a bad one.
  LoadedObjects loaded_;
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  // A device or a pipe has no end to read to.
  std::error_code error;
  // A path that does not exist passes this test and gets the clearer "cannot open" message below.
  if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
    throw SceneFileError(path + " is not a regular file");
  // Opened at its end, so tellg gives the size. The limit is checked before the buffer is
  // allocated.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw SceneFileError("cannot open " + path);
  const std::streamoff size = in.tellg();
  if (size < 0) throw SceneFileError("cannot read " + path);
  if (uint64_t(size) > MAX_FILE_SIZE)
    throw SceneFileError(path + ": the file is larger than a scene file can be (1 GiB)");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  // An empty file skips the read and yields no bytes; SceneReader then reports it as empty.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
    throw SceneFileError("cannot read " + path);
  return bytes;
}

}  // namespace

SceneFileSettings ReadSceneBytes(const uint8_t* data, size_t size, const std::string& name) {
  // Either the new scene replaces the old one or the old one comes back with its ticks and animate
  // state as they were, and the exception goes on to the caller. Both paths must undo the swap's
  // side effects, so a new piece of host state changed here needs restoring in the catch block
  // too.
  Interface* ip = GetCOREInterface();
  const int oldTicks = GetTicksPerFrame();
  const bool oldAnimate = AnimateOn();
  // The fresh scene is the current one while it is built: objects ask the
  // host for their scene (an effect for its place in the environment).
  auto other = std::make_unique<Scene>();
  // After the swap `other` owns the old scene, which is what lets the catch block bring it back.
  ip->SwapScene(other);
  SetAnimateOn(false);
  theHold.Suspend();
  SceneReader reader(data, size, name);
  try {
    SceneFileSettings settings = reader.Load();
    // Resume pairs with the Suspend above on both paths. The Reset of the undo system belongs to
    // success alone; after a failure the old scene is kept and so is its undo state.
    theHold.Resume();
    theHold.Reset();
    SetAnimateOn(oldAnimate);
    ip->SetTime(reader.Time());
    other.reset();  // the old scene goes once the new one stands
    return settings;
  } catch (...) {
    // The half-built objects are discarded while their scene is still the current one. The second
    // swap then restores the old scene and leaves the failed one in `other` to be destroyed.
    reader.Discard();
    ip->SwapScene(other);
    other.reset();
    theHold.Resume();
    SetTicksPerFrame(oldTicks);
    SetAnimateOn(oldAnimate);
    throw;
  }
}

SceneFileSettings ReadSceneFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return ReadSceneBytes(bytes.data(), bytes.size(), path);
}

SceneFileSummary SummarizeSceneFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  // No scene is swapped in here, because a summary makes no objects and leaves host state alone.
  return SceneReader(bytes.data(), bytes.size(), path).Summarize();
}
