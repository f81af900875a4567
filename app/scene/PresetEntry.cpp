/*
 * Applies a scene entry's preset object to an effect through the effect's fire-preset interface.
 * The keys, the name and the block list are checked first, then the file is settled and
 * test-opened, and only then is the preset loaded. The report of that load is turned into errors
 * placed at the JSON value they concern.
 */
#include "scene/PresetEntry.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "host/reference.h"
#include "scene/Suggest.h"
#include "shared/FirePresets.h"

namespace {
IFirePresets* PresetsOf(ReferenceTarget* effect) {
  return effect ? static_cast<IFirePresets*>(effect->GetInterface(FIRE_PRESETS_INTERFACE))
                : nullptr;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& s : items) text += (text.empty() ? "" : ", ") + s;
  return text;
}

// Gives one bit per named block: bits 0 and 2 make 1 | 4 = 5. A name given twice sets the same bit
// again, and an empty list gives 0, unlike a missing "blocks", which means all blocks.
int BlockMask(const JsonAt& blocks) {
  int mask = 0;
  std::vector<std::string> names(std::begin(PRESET_BLOCK_NAMES), std::end(PRESET_BLOCK_NAMES));
  for (const JsonAt& b : blocks.Elements("block names")) {
    int bit = presetBlockByName(b.String());
    if (bit < 0)
      b.Fail("unknown block '" + b.String() + "'" + DidYouMean(b.String(), names) +
             " (blocks: " + Joined(names) + ")");
    mask |= 1 << bit;
  }
  return mask;
}
}  // namespace

bool TakesPresets(ReferenceTarget* effect) { return PresetsOf(effect) != nullptr; }

// The effect must be one for which TakesPresets is true, since the interface pointer is used
// without a further test.
void LoadPresetEntry(LoadContext& cx, ReferenceTarget* effect, const JsonAt& preset,
                     const std::string& label) {
  IFirePresets* presets = PresetsOf(effect);
  preset.CheckKeys({"name", "file", "blocks"}, "a preset");
  const JsonAt name = preset.Member("name", "a preset");
  const std::string presetName = name.String();
  int mask = PRESET_ALL_BLOCKS;
  if (auto blocks = preset.Find("blocks")) mask = BlockMask(*blocks);

  std::string file = presets->presetFile();
  std::optional<JsonAt> fileValue = preset.Find("file");
  if (fileValue) {
    std::filesystem::path p = fileValue->String();
    // With the base folder /scenes, "a/../fire.ini" becomes /scenes/fire.ini; the folding works on
    // the text of the path alone.
    file = (p.is_relative() ? cx.baseDir / p : p).lexically_normal().string();
  }
  // Opened once here so that an unreadable file is told apart from an unknown preset name. The
  // error stands at "file" when the entry has one, else at "name".
  if (!std::ifstream(file)) {
    const std::string message = "cannot read the preset file '" + file + "'";
    if (fileValue) fileValue->Fail(message);
    name.Fail(message + " (the preset file in use; give \"file\")");
  }
  PresetLoadReport report = presets->loadPreset(presetName.c_str(), file.c_str(), false, mask);
  if (!report.found) {
    std::vector<std::string> names = presets->presetNames(file);
    name.Fail("no preset '" + presetName + "' in " + file + DidYouMean(presetName, names) +
              (names.empty() ? " (it holds none)" : " (it holds: " + Joined(names) + ")"));
  }
  if (!report.unreadable.empty())
    name.Fail("the preset '" + presetName + "' in " + file + " has values that do not read, for " +
              label + ": " + Joined(report.unreadable));
}
