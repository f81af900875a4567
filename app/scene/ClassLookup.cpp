/*
 * Turns a class name from a scene file into a new object, after checking that the class fits the
 * place it was written in. The name is looked up in the class directory, its super class is mapped
 * to a kind, and the created object is tested once more by its C++ type. Refusals are reported at
 * the JSON value that held the name, and an object refused after its creation is disposed of
 * first. A second way in creates by registered name and gives null instead of a message.
 */
#include "scene/ClassLookup.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "host/atmospheric.h"
#include "host/class_directory.h"
#include "host/effect.h"
#include "host/object.h"
#include "host/reference.h"
#include "host/texmap.h"
#include "scene/Suggest.h"

namespace {

// Several super classes share the Object kind because they all go in a node's "object". A super
// class with no place in a scene file gives no value, which compares unequal to every kind.
std::optional<ClassKind> KindOf(SClass_ID sclass) {
  switch (sclass) {
    case GEOMOBJECT_CLASS_ID:
    case CAMERA_CLASS_ID:
    case LIGHT_CLASS_ID:
    case SHAPE_CLASS_ID:
    case HELPER_CLASS_ID:
    case WSM_OBJECT_CLASS_ID:
      return ClassKind::Object;
    case OSM_CLASS_ID:
      return ClassKind::Modifier;
    case ATMOSPHERIC_CLASS_ID:
      return ClassKind::Atmospheric;
    case RENDER_EFFECT_CLASS_ID:
      return ClassKind::RenderEffect;
    case MATERIAL_CLASS_ID:
      return ClassKind::Material;
    case TEXMAP_CLASS_ID:
      return ClassKind::Texmap;
    default:
      return std::nullopt;
  }
}

// The phrase carries its article, so a message can put it straight after "is" or "is not".
const char* KindName(ClassKind k) {
  switch (k) {
    case ClassKind::Object:
      return "an object";
    case ClassKind::Modifier:
      return "a modifier";
    case ClassKind::Atmospheric:
      return "an atmospheric effect";
    case ClassKind::RenderEffect:
      return "a render effect";
    case ClassKind::Material:
      return "a material";
    case ClassKind::Texmap:
      return "a texture map";
  }
  return "";
}

// Completes "belongs in ..." and "not in ..." in the message about a class of the wrong kind.
const char* KindPlace(ClassKind k) {
  switch (k) {
    case ClassKind::Object:
      return "a node's \"object\"";
    case ClassKind::Modifier:
      return "a node's \"modifiers\"";
    case ClassKind::Atmospheric:
      return "\"environment\"";
    case ClassKind::RenderEffect:
      return "\"effects\"";
    case ClassKind::Material:
      return "a node's \"material\"";
    case ClassKind::Texmap:
      return "a map slot";
  }
  return "";
}

bool SameName(const std::string& a, const std::string& b) {
  // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
  // can hold for non-ASCII bytes.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
         });
}

// The entry of that kind named so (exact spelling first), else any entry named so.
const ClassEntry* FindEntry(const std::string& name, ClassKind kind) {
  const ClassEntry* other = nullptr;
  // Pass 0 compares exactly, pass 1 ignores case. A match of the wanted kind in either pass wins,
  // even over an exactly spelled class of another kind.
  for (int pass = 0; pass < 2; ++pass) {
    for (const ClassEntry& e : TheClassDirectory().Entries()) {
      if (pass == 0 ? e.name != name : !SameName(e.name, name)) continue;
      if (KindOf(e.desc->SuperClassID()) == kind) return &e;
      // The earliest match of another kind is kept, so an exact spelling comes before a loose one.
      // The caller needs it to say what the class really is.
      if (!other) other = &e;
    }
  }
  return other;
}

// The object is a real instance of the kind (a geometric class id is shared
// with plain reference targets, so the super class alone does not tell).
bool IsOfKind(Animatable* a, ClassKind kind) {
  switch (kind) {
    case ClassKind::Object:
      // Something that is also a Modifier is refused, so it cannot stand as a node's object.
      return dynamic_cast<Object*>(a) && !dynamic_cast<Modifier*>(a);
    case ClassKind::Modifier:
      return dynamic_cast<Modifier*>(a) != nullptr;
    case ClassKind::Atmospheric:
      return dynamic_cast<Atmospheric*>(a) != nullptr;
    case ClassKind::RenderEffect:
      return dynamic_cast<Effect*>(a) != nullptr;
    case ClassKind::Material:
      return dynamic_cast<Mtl*>(a) != nullptr;
    case ClassKind::Texmap:
      return dynamic_cast<Texmap*>(a) != nullptr;
  }
  return false;
}

}  // namespace

// Null is accepted, so the result of a creation that gave nothing can be passed in.
void DisposeObject(Animatable* object) {
  if (!object) return;
  if (auto* t = dynamic_cast<ReferenceTarget*>(object))
    t->DeleteMe();
  else
    object->DeleteThis();
}

Animatable* CreateByClassName(const JsonAt& nameValue, ClassKind kind, std::string& className) {
  if (!nameValue.json().is_string()) nameValue.Expected("a class name");
  const std::string name = nameValue.String();
  const ClassEntry* e = FindEntry(name, kind);
  if (!e) {
    std::vector<std::string> names;
    for (const ClassEntry& c : TheClassDirectory().Entries())
      if (c.desc->IsPublic() && KindOf(c.desc->SuperClassID()) == kind) names.push_back(c.name);
    // Just public classes of the wanted kind are suggested, since others would be refused below.
    // Fail must not return here: e is null and is used right after this block.
    const std::string hint = DidYouMean(name, names);
    if (!hint.empty()) nameValue.Fail("unknown class '" + ShortName(name) + "'" + hint);
    nameValue.Fail("class '" + ShortName(name) +
                   "' is not available in this build (`ignirex info` lists the classes)");
  }
  const std::optional<ClassKind> actual = KindOf(e->desc->SuperClassID());
  // An empty `actual` differs from `kind` too, so a class without a kind also ends here, with the
  // shorter "not ..." wording.
  if (actual != kind) {
    std::string what =
        actual ? std::string(KindName(*actual)) + ", which belongs in " + KindPlace(*actual)
               : std::string("not ") + KindName(kind);
    nameValue.Fail("class '" + e->name + "' is " + what + ", not in " + KindPlace(kind));
  }
  if (!e->desc->IsPublic())
    nameValue.Fail("class '" + e->name +
                   "' is internal to its module and cannot be created in a scene file");
  Animatable* object = e->desc->Create(false);
  if (!object) nameValue.Fail("class '" + e->name + "' cannot create objects in this build yet");
  // The super class id let the class through, but callers static_cast the result to the kind's
  // type, so an object of another C++ type must not leave this function.
  if (!IsOfKind(object, kind)) {
    DisposeObject(object);
    nameValue.Fail("class '" + e->name + "' is not " + KindName(kind));
  }
  // The registered spelling, which may differ in case from the file's; CreateDefault compares
  // exactly and needs this one.
  className = e->name;
  return object;
}

// Takes the first entry with this exact name and kind. Internal classes are not refused here, and
// the object's C++ type is not tested.
Animatable* CreateDefault(const std::string& className, ClassKind kind) {
  for (const ClassEntry& e : TheClassDirectory().Entries())
    if (e.name == className && KindOf(e.desc->SuperClassID()) == kind) return e.desc->Create(false);
  return nullptr;
}
