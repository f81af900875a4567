// `ignirex preset`: the presets of a scene's fire, kept in preset files.
//
//   ignirex preset list [--file F]
//   ignirex preset save SCENE NAME [--fire FIRE] [--blocks LIST] [--frame N] [--file F]
//   ignirex preset load SCENE NAME [--fire FIRE] [--blocks LIST] [--frame N] [--file F] [-o OUT.irs]
//   ignirex preset remove NAME [--file F]
//   ignirex preset import SOURCE [NAME...] [--overwrite] [--file F]
//
// The fire's module does the work: the command reaches it through the
// fire's preset interface, as the presets dialog would.
#include <fmt/format.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "Commands.h"
#include "Session.h"
#include "host/atmospheric.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/inifile.h"
#include "host/scene_file.h"
#include "scene/BinaryScene.h"
#include "scene/ClassLookup.h"
#include "scene/Parameters.h"
#include "scene/SceneLoader.h"
#include "scene/Suggest.h"
#include "shared/FirePresets.h"

namespace {

/// A user error: the message is printed and the command fails.
struct PresetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The values of all the subcommands in one place. Each subcommand registers only the options it
// takes, and the rest keep their defaults, where an empty string means "not given".
struct Options {
  std::string scene;
  std::string name;
  std::string fire;
  std::string file;
  std::vector<std::string> blocks;
  int frame = 0;
  bool atFrame = false;  ///< --frame given: values are read and set at that frame
  std::string output;
  std::string source;
  std::vector<std::string> names;
  bool overwrite = false;
};

// Joins with ", " for messages; an empty list gives an empty text.
std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& s : items) text += (text.empty() ? "" : ", ") + s;
  return text;
}

// Text made only of white space leaves both ends at the same position and gives an empty string.
std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace((unsigned char)s[b])) ++b;
  while (e > b && std::isspace((unsigned char)s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Compares byte by byte without regard to case, so "Fire" matches "FIRE". The casts matter because
// tolower is undefined for negative char values.
bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

// Null when the effect does not offer fire presets; the callers use that to tell fires from other
// effects.
IFirePresets* presetsOf(ReferenceTarget* effect) {
  return static_cast<IFirePresets*>(effect->GetInterface(FIRE_PRESETS_INTERFACE));
}

/// A fire made only to reach the module's preset functions, for the
/// commands that need no scene.
class ModuleFire {
 public:
  // Creates an object of each atmospheric class in turn and keeps the first that offers presets.
  // Rejected objects are disposed of at once, so nothing is left over if the search ends in the
  // throw, where the destructor does not run.
  ModuleFire() {
    for (const ClassEntry& e : TheClassDirectory().Entries()) {
      if (e.desc->SuperClassID() != ATMOSPHERIC_CLASS_ID) continue;
      Animatable* made = CreateDefault(e.name, ClassKind::Atmospheric);
      auto* target = dynamic_cast<ReferenceTarget*>(made);
      if (target && presetsOf(target)) {
        object_ = made;
        presets_ = presetsOf(target);
        return;
      }
      if (made) DisposeObject(made);
    }
    throw PresetError("no loaded module offers fire presets (is the Ignirex module on the plug-in path?)");
  }
  // The commands hold this object as a local, so it goes when they return, while the Session in
  // run still has the modules loaded.
  ~ModuleFire() { DisposeObject(object_); }
  // A copy would dispose of the same object a second time.
  ModuleFire(const ModuleFire&) = delete;
  ModuleFire& operator=(const ModuleFire&) = delete;
  // Besides `module->...`, commands call this by name to get the plain pointer that the helpers
  // below take.
  IFirePresets* operator->() const { return presets_; }

 private:
  Animatable* object_ = nullptr;
  IFirePresets* presets_ = nullptr;
};

/// The fire of a scene that the command works on.
struct SceneFire {
  // Neither pointer is owned here: both lead to an effect in the scene's environment, so they must
  // not be used after the scene is emptied.
  Atmospheric* fire;
  IFirePresets* presets;
  std::string name;
};

// Picks the fire by name, or the only one when no name is given. With several fires and no name it
// refuses to guess and lists them.
SceneFire chooseFire(const LoadedScene& scene, const std::string& wanted) {
  std::vector<SceneFire> fires;
  for (Atmospheric* a : scene.environment)
    if (IFirePresets* p = presetsOf(a)) fires.push_back({a, p, a->GetInstanceName()});
  std::vector<std::string> names;
  for (const SceneFire& f : fires) names.push_back(f.name);
  if (fires.empty()) throw PresetError(scene.file + " has no fire");
  if (wanted.empty()) {
    if (fires.size() == 1) return fires[0];
    throw PresetError(fmt::format("{} has {} fires; choose one with --fire ({})", scene.file,
                                  fires.size(), joined(names)));
  }
  // An exact match wins over one that differs in case, so a scene with both "Fire" and "fire" can
  // address each. Among equal names the first in the environment is taken.
  for (const SceneFire& f : fires)
    if (f.name == wanted) return f;
  for (const SceneFire& f : fires)
    if (sameName(f.name, wanted)) return f;
  throw PresetError(fmt::format("{} has no fire '{}'{} (fires: {})", scene.file, wanted,
                                DidYouMean(wanted, names), joined(names)));
}

// Turns block names into a mask with one bit for each block's index: indices 0 and 2 give 1 | 4 =
// 5. Naming a block twice changes nothing, and an empty list stands for all blocks.
int blockMask(const std::vector<std::string>& blocks) {
  if (blocks.empty()) return PRESET_ALL_BLOCKS;
  std::vector<std::string> names(std::begin(PRESET_BLOCK_NAMES), std::end(PRESET_BLOCK_NAMES));
  int mask = 0;
  for (const std::string& b : blocks) {
    int bit = presetBlockByName(trimmed(b));
    if (bit < 0)
      throw PresetError(fmt::format("unknown block '{}'{} (blocks: {})", b, DidYouMean(b, names),
                                    joined(names)));
    mask |= 1 << bit;
  }
  return mask;
}

// The reverse of blockMask, for messages: mask 5 lists the names at indices 0 and 2.
std::string blockList(int mask) {
  if (mask == PRESET_ALL_BLOCKS) return "all blocks";
  std::vector<std::string> names;
  for (int b = 0; b < PRESET_BLOCK_COUNT; ++b)
    if (mask & (1 << b)) names.push_back(PRESET_BLOCK_NAMES[b]);
  return joined(names);
}

/// A preset name as the file will hold it (without surrounding blanks).
std::string checkedName(const std::string& name) {
  // The name becomes a section header in the preset file, where a ']' or a line break would end it
  // early. Surrounding blanks are dropped before the tests, so a name of blanks counts as empty.
  std::string n = trimmed(name);
  if (n.empty()) throw PresetError("a preset needs a name");
  if (n.size() > 255) throw PresetError(fmt::format("a preset name has at most 255 characters, not {}", n.size()));
  if (n.find(']') != std::string::npos || n.find_first_of("\r\n") != std::string::npos)
    throw PresetError(fmt::format("a preset name cannot hold ']' or a line break: '{}'", n));
  return n;
}

/// The name as the file spells it; a PresetError with a suggestion when it has none.
std::string presetIn(IFirePresets* presets, const std::string& file, const std::string& name) {
  // Matches without regard to case but returns the stored spelling, so later calls address the
  // section exactly as the file names it.
  std::vector<std::string> names = presets->presetNames(file);
  for (const std::string& n : names)
    if (sameName(n, name)) return n;
  throw PresetError(fmt::format("no preset '{}' in {}{}{}", name, file, DidYouMean(name, names),
                                names.empty() ? " (it holds none)" : " (it holds: " + joined(names) + ")"));
}

// The file given with --file, or else the one the fire's module has in use.
std::string fileOrDefault(const Options& o, IFirePresets* presets) {
  return o.file.empty() ? presets->presetFile() : o.file;
}

LoadedScene loadScene(const std::string& path) {
  // Both kinds of load error become a PresetError, so run needs a single handler.
  try {
    return LoadAnySceneFile(path);
  } catch (const SceneError& e) {
    throw PresetError(e.what());
  } catch (const SceneFileError& e) {
    throw PresetError(e.what());
  }
}

/// Sets the host's time for --frame: values are then taken and set there.
bool useFrame(const Options& o) {
  // Without --frame the host's time is left alone, and false tells the caller to work without a
  // frame.
  if (!o.atFrame) return false;
  // Dividing first gives the largest frame whose product still fits in 32 bits. With 160 ticks a
  // frame, the limit is 13421772, which makes 2147483520 ticks.
  const int64_t limit = INT32_MAX / GetTicksPerFrame();
  if (o.frame < -limit || o.frame > limit)
    throw PresetError(fmt::format("frame {} is out of range (-{} to {})", o.frame, limit, limit));
  GetCOREInterface()->SetTime(TimeValue(o.frame) * GetTicksPerFrame());
  return true;
}

int runList(const Options& o) {
  ModuleFire module;
  // The arrow operator is called by name here because the helper needs the pointer itself.
  const std::string file = fileOrDefault(o, module.operator->());
  std::vector<std::string> names = module->presetNames(file);
  // The notice goes to standard error, so standard output carries preset names and nothing else.
  // An empty file is not a failure.
  if (names.empty()) fmt::print(stderr, "no presets in {}\n", file);
  for (const std::string& n : names) fmt::print("{}\n", n);
  return 0;
}

int runSave(const Options& o) {
  // Name and blocks are checked before the scene is loaded, so a mistyped argument fails early and
  // leaves the preset file untouched.
  const std::string name = checkedName(o.name);
  const int mask = blockMask(o.blocks);
  LoadedScene scene = loadScene(o.scene);
  SceneFire fire = chooseFire(scene, o.fire);
  const std::string file = fileOrDefault(o, fire.presets);
  // The host's time has to be set before saving, because savePreset is told that a frame applies
  // but not which one.
  const bool atFrame = useFrame(o);
  // As the presets dialog saves: the name's whole section is replaced.
  if (!IniDeleteSection(name, file) || !fire.presets->savePreset(name.c_str(), file.c_str(), atFrame, mask))
    throw PresetError(fmt::format("cannot write {}: {}; the preset '{}' is not saved", file, IniWriteError(), name));
  // The number of values is read back from the file, so it reports what the section now holds.
  fmt::print("saved preset '{}' of '{}' to {}: {} ({} values{})\n", name, fire.name, file,
             blockList(mask), IniGetSection(name, file).size(),
             atFrame ? fmt::format(", at frame {}", o.frame) : "");
  return 0;
}

// Every parameter's value as a scene file writes it, by name.
std::map<std::string, std::string> parameterTexts(Animatable* object, TimeValue t) {
  std::map<std::string, std::string> texts;
  // Should two parameters share a name, the later one's text is kept.
  for (const ParamRef& p : ListParameters(object)) texts[p.name] = ParamValueText(p.block, p.index, t);
  return texts;
}

// Loads a preset into the scene in memory and reports the differences. The scene file given as
// input is not written; the result is kept only when an output is named.
int runLoad(const Options& o) {
  const int mask = blockMask(o.blocks);
  // Tested before any loading, so an unusable output name costs no work.
  if (!o.output.empty() && !IsBinarySceneFile(o.output))
    throw PresetError(fmt::format("the output must be a binary scene file (.irs), not '{}'", o.output));
  LoadedScene scene = loadScene(o.scene);
  SceneFire fire = chooseFire(scene, o.fire);
  const std::string file = fileOrDefault(o, fire.presets);
  // An unknown preset stops the command here, before any parameter is touched.
  const std::string name = presetIn(fire.presets, file, trimmed(o.name));
  const bool atFrame = useFrame(o);
  // The texts before and after are taken at the same time the preset is applied to; without
  // --frame that is time 0.
  const TimeValue t = atFrame ? GetCOREInterface()->GetTime() : 0;
  // This snapshot must come before loadPreset, which overwrites the values; it is the only source
  // of the old ones printed below.
  const auto before = parameterTexts(fire.fire, t);
  PresetLoadReport report = fire.presets->loadPreset(name.c_str(), file.c_str(), atFrame, mask);
  const auto after = parameterTexts(fire.fire, t);

  fmt::print("loaded preset '{}' ({}) into '{}' from {}: {} changed\n", name, blockList(mask),
             fire.name, file,
             report.changed.empty() ? "nothing" : fmt::format("{} values", report.changed.size()));
  // A changed name is shown as "old -> new" only if both snapshots have it; otherwise there is no
  // pair of values to print.
  for (const std::string& c : report.changed) {
    auto b = before.find(c), a = after.find(c);
    if (b != before.end() && a != after.end())
      fmt::print("  {}: {} -> {}\n", c, b->second, a->second);
    else
      fmt::print("  {}: changed\n", c);
  }
  if (!report.missingBlocks.empty())
    fmt::print("  not in the preset: {}\n", joined(report.missingBlocks));
  if (!report.missing.empty()) fmt::print("  without a value in the preset: {}\n", joined(report.missing));
  // Unreadable values are warnings only: the other values stay loaded and the command still
  // succeeds.
  for (const std::string& u : report.unreadable)
    fmt::print(stderr, "ignirex preset: warning: a value does not read and its parameter is left as it was: {}\n", u);
  if (!o.output.empty()) {
    try {
      // The preset was loaded into a fire of this same scene, so writing the scene includes the
      // new values.
      SaveBinaryScene(scene, o.output);
    } catch (const SceneFileError& e) {
      throw PresetError(e.what());
    }
    fmt::print("wrote {}\n", o.output);
  }
  return 0;
}

// Needs no scene: a temporary fire gives access to the module's preset functions, and the section
// is then deleted from the file directly.
int runRemove(const Options& o) {
  ModuleFire module;
  const std::string file = fileOrDefault(o, module.operator->());
  // The name is matched without regard to case, but the deletion gets the file's own spelling.
  const std::string name = presetIn(module.operator->(), file, trimmed(o.name));
  if (!IniDeleteSection(name, file))
    throw PresetError(fmt::format("cannot write {}: {}; the preset '{}' is not removed", file, IniWriteError(), name));
  fmt::print("removed preset '{}' from {}\n", name, file);
  return 0;
}

// Copies presets between files through the module. Existing presets are kept unless --overwrite is
// given, and being kept does not count as a failure; a copy that fails does.
int runImport(const Options& o) {
  ModuleFire module;
  const std::string file = fileOrDefault(o, module.operator->());
  std::vector<std::string> names;
  // Without names, the whole source file is imported, and an empty one is an error since there is
  // nothing to copy.
  if (o.names.empty()) {
    names = module->presetNames(o.source);
    if (names.empty()) throw PresetError(fmt::format("no presets in {}", o.source));
  } else {
    // Each name is resolved in the source first, so one unknown name ends the command before
    // anything is copied.
    for (const std::string& n : o.names) names.push_back(presetIn(module.operator->(), o.source, trimmed(n)));
  }
  PresetImportReport report = module->importPresets(o.source, file, names, o.overwrite, nullptr);
  fmt::print("imported {} of {} presets from {} into {}{}\n", report.copied.size(), names.size(), o.source,
             file, report.copied.empty() ? "" : ": " + joined(report.copied));
  if (!report.skipped.empty())
    fmt::print("  kept the existing {} (--overwrite replaces them)\n", joined(report.skipped));
  // `failed` and `reasons` run in parallel: entry i of one explains entry i of the other.
  for (size_t i = 0; i < report.failed.size(); ++i)
    fmt::print(stderr, "ignirex preset: could not copy '{}': {}\n", report.failed[i], report.reasons[i]);
  if (!report.failed.empty()) return 1;
  return 0;
}

// Loads the modules, runs one subcommand and leaves the host with an empty scene.
int run(int (*command)(const Options&), const Options& o) {
  // Declared outside the try block so that the modules are still loaded when an error is handled
  // and the scene is emptied.
  Session session;
  for (const std::string& e : session.loadErrors()) fmt::print(stderr, "ignirex: {}\n", e);
  int status;
  try {
    // Whether the command returns or throws a PresetError, control reaches the cleanup below.
    status = command(o);
  } catch (const PresetError& e) {
    fmt::print(stderr, "ignirex preset: {}\n", e.what());
    status = 1;
  }
  // The scene's objects go while their modules are still open.
  GetCOREInterface()->NewScene();
  return status;
}

void addFileOption(CLI::App* cmd, Options& o) {
  cmd->add_option("--file", o.file, "The preset file (default: the one in use, see 'preset list')");
}

// The arguments that save and load have in common. Scene comes before name, since positional
// arguments are filled in the order they are added.
void addFireOptions(CLI::App* cmd, Options& o) {
  cmd->add_option("scene", o.scene, "The scene file (.json or .irs)")->required();
  cmd->add_option("name", o.name, "The preset's name")->required();
  cmd->add_option("--fire", o.fire, "The fire, by name (needed when the scene has several)");
  // The delimiter splits one argument, so "Color,Topology" arrives as two entries.
  cmd->add_option("--blocks", o.blocks,
                  "Only these blocks: Appearance, Topology, Particles, Fractals, Color, Miscellaneous "
                  "(comma-separated; default all)")
      ->delimiter(',');
  // The flag separates "--frame 0" from no --frame at all, which the number alone cannot do
  // because its default is 0 too.
  cmd->add_option("--frame", o.frame, "Take and set the values at this frame (default: at time 0)")
      ->each([&o](const std::string&) { o.atFrame = true; });
  addFileOption(cmd, o);
}

}  // namespace

void addPresetCommand(CLI::App& app) {
  auto* preset = app.add_subcommand("preset", "Save, load and manage presets of a fire");
  // Exactly one of the subcommands below must follow, so a bare `ignirex preset` is a usage error.
  preset->require_subcommand(1);
  // One Options serves all the subcommands. The registered options refer into it, and the
  // callbacks hold shared pointers to it, which keeps it alive until parsing is over.
  auto o = std::make_shared<Options>();

  auto* list = preset->add_subcommand("list", "The presets of the preset file, in file order");
  addFileOption(list, *o);
  // run has returned by the time the process exits, so the scene is already empty and the session
  // closed.
  list->callback([o] { std::exit(run(runList, *o)); });

  auto* save = preset->add_subcommand("save", "Save a scene's fire as a preset (replacing one of that name)");
  addFireOptions(save, *o);
  save->callback([o] { std::exit(run(runSave, *o)); });

  auto* load = preset->add_subcommand("load", "Load a preset into a scene's fire and show what changed");
  addFireOptions(load, *o);
  // Only load can write a scene, so the output option is added here and not among the shared ones.
  load->add_option("-o,--output", o->output, "Write the scene with the preset as a binary scene file (.irs)");
  load->callback([o] { std::exit(run(runLoad, *o)); });

  auto* remove = preset->add_subcommand("remove", "Remove a preset from the preset file");
  // Remove takes a name but no scene, so it registers the name itself instead of using
  // addFireOptions.
  remove->add_option("name", o->name, "The preset's name")->required();
  addFileOption(remove, *o);
  remove->callback([o] { std::exit(run(runRemove, *o)); });

  auto* import = preset->add_subcommand("import", "Copy presets from another preset file");
  import->add_option("source", o->source, "The preset file to copy from")->required();
  import->add_option("names", o->names, "The presets to copy (default: all)");
  import->add_flag("--overwrite", o->overwrite, "Replace existing presets without asking");
  // For import, --file names the destination; the source is the positional argument above.
  addFileOption(import, *o);
  import->callback([o] { std::exit(run(runImport, *o)); });
}
