// `ignirex info`: what the loaded modules offer, or what a scene file holds.
#include <fmt/format.h>

#include <memory>
#include <optional>

#include "Commands.h"
#include "Session.h"
#include "host/core.h"
#include "host/effect_lists.h"
#include "host/memory_budget.h"
#include "host/paramblock.h"
#include "host/particles.h"
#include "host/reference.h"
#include "host/scene_file.h"
#include "scene/BinaryScene.h"
#include "scene/Parameters.h"
#include "scene/SceneDescription.h"
#include "scene/SceneLoader.h"

namespace {
// Returns string literals, which stay valid after the object or class description they were asked
// for is gone.
const char* superClassName(SClass_ID s) {
  switch (s) {
    case ATMOSPHERIC_CLASS_ID: return "atmospheric effect";
    case SHAPE_CLASS_ID: return "shape";
    case HELPER_CLASS_ID: return "helper";
    case CAMERA_CLASS_ID: return "camera";
    case LIGHT_CLASS_ID: return "light";
    case OSM_CLASS_ID: return "modifier";
    case WSM_OBJECT_CLASS_ID: return "space warp";
    case WSM_CLASS_ID: return "space-warp binding";
    case TEXMAP_CLASS_ID: return "texture map";
    case MATERIAL_CLASS_ID: return "material";
    case XYZGEN_CLASS_ID: return "coordinate generator";
    case RENDER_EFFECT_CLASS_ID: return "render effect";
    case GEOMOBJECT_CLASS_ID: return "geometry or target";  // one id for both
    default: return "other";
  }
}

// The kind of a class whose object is `object` (null when the class makes
// none): geometry and other reference targets share one super class id, so
// the object tells them apart, and particle systems by their interface.
const char* kindName(SClass_ID s, Animatable* object) {
  // Only the shared id needs an object to decide. Without one, the combined name "geometry or
  // target" is the closest answer.
  if (s != GEOMOBJECT_CLASS_ID || !object) return superClassName(s);
  auto* o = dynamic_cast<Object*>(object);
  if (!o) return "reference target";
  return GetParticleInterface(o) ? "particle system" : "geometry";
}

const char* typeName(ParamType t) {
  switch (t) {
    case TYPE_FLOAT: return "float";
    case TYPE_INT: return "int";
    case TYPE_RGBA: return "color";
    case TYPE_POINT3: return "point3";
    case TYPE_BOOL: return "bool";
  }
  return "?";
}

// Reads the value at time 0, which for a newly created object is its default. The block's type
// picks the GetValue overload: bools are read as ints and print as 0 or 1, colors share the
// three-component form, and the remaining types are read as a float.
std::string valueText(IParamBlock* block, int i) {
  Interval valid = FOREVER;
  switch (block->GetParameterType(i)) {
    case TYPE_INT:
    case TYPE_BOOL: {
      int v = 0;
      block->GetValue(i, 0, v, valid);
      return fmt::format("{}", v);
    }
    case TYPE_POINT3:
    case TYPE_RGBA: {
      Point3 p;
      block->GetValue(i, 0, p, valid);
      return fmt::format("({:g}, {:g}, {:g})", p.x, p.y, p.z);
    }
    default: {
      float v = 0;
      block->GetValue(i, 0, v, valid);
      return fmt::format("{:g}", v);
    }
  }
}

// Lists the parameters of an object through its sub-animations: every
// parameter block among them, by the names scene files use; then the lists
// of effects the object keeps.
void printParameters(Animatable* object) {
  // The parameters are listed once and then sorted under their blocks by comparing block pointers,
  // so each block's heading comes from the sub-animation that holds it.
  const std::vector<ParamRef> params = ListParameters(object);
  for (int s = 0; s < object->NumSubs(); ++s) {
    auto* block = dynamic_cast<IParamBlock*>(object->SubAnim(s));
    // Sub-animations that are not parameter blocks, such as controllers or other references, have
    // no rows of their own.
    if (!block) continue;
    fmt::print("    {}\n", object->SubAnimName(s));
    for (const ParamRef& p : params) {
      if (p.block != block) continue;
      // The second name is shown only when it exists and differs from the first.
      const bool alias = !p.internalName.empty() && p.internalName != p.name;
      // The quotes are added before padding, so the closing quote sits right after the name and
      // the columns still line up.
      fmt::print("      {:<34} {:<6} {:<11} {:<5} {}{}\n", '"' + p.name + '"',
                 typeName(block->GetParameterType(p.index)), valueText(block, p.index),
                 block->IsAnimatable(p.index) ? "yes" : "no", LimitsText(block->GetLimits(p.index)),
                 alias ? fmt::format("  (also \"{}\")", p.internalName) : "");
    }
  }
  // Objects without lists of effects return null here and print nothing more.
  if (auto* lists = static_cast<IEffectLists*>(object->GetInterface(EFFECT_LISTS_INTERFACE))) {
    fmt::print("  lists of effects (by their names in \"environment\"):\n");
    for (const std::string& name : lists->EffectListNames()) fmt::print("      \"{}\"\n", name);
  }
}

// A name must be longer than the extension itself, so a bare ".json" does not pass the first test.
// Other arguments count as scenes only if they are binary scene files.
bool isSceneFile(const std::string& arg) {
  return (arg.size() > 5 && arg.compare(arg.size() - 5, 5, ".json") == 0) || IsBinarySceneFile(arg);
}

// What a binary scene file holds besides the scene itself.
void printFileSummary(const std::string& path) {
  // The summary counts classes that no loaded module offers as well, which helps to explain a load
  // that fails afterwards.
  const SceneFileSummary s = SummarizeSceneFile(path);
  fmt::print("binary scene file, format version {}: {} objects of {} classes\n", s.version, s.objects,
             s.classes.size());
  for (const SceneFileSummary::ClassUse& c : s.classes)
    fmt::print("  {:<28} {:>5}{}\n", c.name, c.objects, c.available ? "" : "  (no loaded module offers it)");
}

// Loads a scene and describes it; a bad scene prints its error.
int describeScene(const std::string& path) {
  int status = 0;
  try {
    // The summary is printed before the load, so it appears even when the load then throws.
    if (IsBinarySceneFile(path)) printFileSummary(path);
    const LoadedScene scene = LoadAnySceneFile(path);
    for (const std::string& w : scene.warnings) fmt::print(stderr, "ignirex info: warning: {}\n", w);
    fmt::print("{}", DescribeScene(scene));
    // The description can make objects do work that the memory budget refuses. Taking the refusal
    // afterwards turns it into a failing status, although the text has already been printed.
    if (std::optional<std::string> refusal = GetMemoryBudget()->TakeRefusal()) {
      fmt::print(stderr, "ignirex info: {}\n", *refusal);
      status = 1;
    }
  } catch (const SceneError& e) {
    fmt::print(stderr, "{}\n", e.what());
    status = 1;
  } catch (const SceneFileError& e) {
    fmt::print(stderr, "ignirex info: {}\n", e.what());
    status = 1;
  }
  // The scene's objects go while their modules are still open.
  GetCOREInterface()->NewScene();
  return status;
}

// Chooses between three reports: a scene file, one class, or all modules and classes when the
// argument is empty. `session` is declared first so that the modules stay loaded while their
// classes and objects are in use.
int runInfo(const std::string& className) {
  Session session;
  for (const std::string& e : session.loadErrors()) fmt::print(stderr, "ignirex: {}\n", e);
  // Scene files are tested first, so an argument ending in .json is never looked up as a class.
  if (isSceneFile(className)) return describeScene(className);
  if (!className.empty()) {
    ClassDesc* d = session.classes().FindByName(className);
    if (!d) {
      fmt::print(stderr, "ignirex: no class named '{}' (ignirex info lists them)\n", className);
      return 1;
    }
    // Parameters and their defaults are read from a real object, so one is created just for the
    // listing and deleted below.
    Animatable* object = d->Create(false);
    if (!object) {
      fmt::print("{}: this build cannot create objects of the class yet\n", className);
      // A class that exists but cannot make an object is reported as a normal answer, unlike an
      // unknown name, which fails.
      return 0;
    }
    fmt::print("{} ({})\n  parameters (name, type, default, animatable, range or choices):\n",
               className, kindName(d->SuperClassID(), object));
    printParameters(object);
    // A ReferenceTarget is removed with DeleteMe; other objects are removed with DeleteThis.
    if (auto* t = dynamic_cast<ReferenceTarget*>(object)) t->DeleteMe();
    else object->DeleteThis();
    return 0;
  }
  // The modules come first, each with its path and class count, then one table of the classes from
  // all of them.
  for (const auto& m : session.modules().Modules()) {
    fmt::print("{}  {}\n  {}, version 0x{:08X}, {} classes\n", m->fileName, m->description,
               m->path, m->version, m->classCount);
  }
  fmt::print("\n{:<24} {:<20} {:<14} {:<24} {}\n", "class", "kind", "category", "class id",
             "creatable");
  for (const ClassEntry& e : session.classes().Entries()) {
    ClassDesc* d = e.desc;
    // Creating an object is how the table learns whether the class is creatable, and the same
    // object tells geometry from other targets. The kind must therefore be worked out before the
    // object is deleted.
    Animatable* probe = d->Create(false);
    bool creatable = probe != nullptr;
    const char* kind = kindName(d->SuperClassID(), probe);
    // The cast of a null probe gives null, so a class that made nothing passes both branches.
    if (auto* t = dynamic_cast<ReferenceTarget*>(probe)) t->DeleteMe();
    else if (probe) probe->DeleteThis();
    fmt::print("{:<24} {:<20} {:<14} (0x{:08X}, 0x{:08X}) {}{}\n", e.name,
               kind, e.category, d->ClassID().PartA(),
               d->ClassID().PartB(), creatable ? "yes" : "not yet",
               d->IsPublic() ? "" : " (internal)");
  }
  fmt::print("\n`ignirex info <class>` lists a class's parameters.\n");
  return 0;
}
}  // namespace

void addInfoCommand(CLI::App& app) {
  auto* cmd = app.add_subcommand("info", "List the plug-in modules, their classes and parameters");
  // The string is shared with the callback because parsing fills it after this function has
  // returned.
  auto className = std::make_shared<std::string>();
  cmd->add_option("class", *className,
                  "A class name, to list its parameters, or a scene file (.json, .irs), to describe it");
  // The exit comes after runInfo has returned, so its session has already been closed by its
  // destructor.
  cmd->callback([className] { std::exit(runInfo(*className)); });
}
