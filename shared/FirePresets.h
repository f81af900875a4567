#pragma once
/// \file What a fire offers outside its module for presets: named sets of
/// its parameter values and palettes, kept as sections of initialization
/// files. The command and the scene loader reach it through the fire's
/// FIRE_PRESETS_INTERFACE, as they reach its build.

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/ui_types.h"

/// Interface number under which a fire answers IFirePresets.
constexpr uint32_t FIRE_PRESETS_INTERFACE = 0x2710FFFD;

/// The fire's six parameter blocks, by bit of a block mask.
constexpr int PRESET_BLOCK_COUNT = 6;
constexpr int PRESET_ALL_BLOCKS = (1 << PRESET_BLOCK_COUNT) - 1;
/// The blocks' names (the rollout titles).
inline constexpr const char* PRESET_BLOCK_NAMES[PRESET_BLOCK_COUNT] = {
    "Appearance", "Topology and dynamics", "Particles and viewports",
    "Fractals",   "Color fractal mapping", "Miscellaneous"};
/// The captions of the blocks' check boxes in the presets dialog.
inline constexpr const char* PRESET_BLOCK_CAPTIONS[PRESET_BLOCK_COUNT] = {
    "Appearance", "Topology and dynamics", "Particles and viewports",
    "Fractals",   "Fractal mapping",       "Miscellaneous"};

/// The block a user names: its name, its caption or the first word of its
/// name ("topology", "color"), without regard to case. -1 for none.
inline int presetBlockByName(std::string_view name) {
  auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
  };
  for (int b = 0; b < PRESET_BLOCK_COUNT; ++b) {
    std::string_view full = PRESET_BLOCK_NAMES[b];
    if (same(name, full) || same(name, PRESET_BLOCK_CAPTIONS[b]) ||
        same(name, full.substr(0, full.find(' '))))
      return b;
  }
  return -1;
}

/// What loading a preset did.
struct PresetLoadReport {
  bool found = false;                   ///< the file has a section of that name
  std::vector<std::string> changed;     ///< parameters and palettes set, in file order
  std::vector<std::string> missingBlocks;  ///< selected blocks the preset holds nothing of
  std::vector<std::string> missing;     ///< other selected values without a line
  std::vector<std::string> unreadable;  ///< values that did not parse: "Name: 'text'"
};

/// What importing presets did, by preset name.
struct PresetImportReport {
  std::vector<std::string> copied;
  std::vector<std::string> skipped;  ///< existing names the user chose to keep
  std::vector<std::string> failed;   ///< missing in the source, or not written
  std::vector<std::string> reasons;  ///< why each of `failed` failed, in its order
};

class IFirePresets {
 public:
  virtual ~IFirePresets() = default;
  /// Writes the blocks of `blockMask` (with the palettes when block 0 is
  /// in it) into section `name` of `file`, read at the current time or at 0.
  /// Values already in the section stay unless written again. False when
  /// the file cannot be written or the name cannot be a section name.
  virtual bool savePreset(const char* name, const char* file, bool atCurrentTime,
                          int blockMask) = 0;
  /// Sets the values that section `name` of `file` holds for the blocks of
  /// `blockMask`, at the current time or at 0; equal values are not set.
  virtual PresetLoadReport loadPreset(const char* name, const char* file, bool atCurrentTime,
                                      int blockMask) = 0;
  /// The preset file in use (the settings file's choice, else the default).
  virtual std::string presetFile() = 0;
  /// Makes `file` the preset file in use; false when the settings file
  /// cannot be written.
  virtual bool setPresetFile(const std::string& file) = 0;
  /// The preset names of `file` in file order, each once.
  virtual std::vector<std::string> presetNames(const std::string& file) = 0;
  /// Copies the presets `names` of `source` into `target`, each whole. An
  /// existing name is replaced only with `overwrite` or when the user says
  /// so in the question (a message box owned by `owner`).
  virtual PresetImportReport importPresets(const std::string& source, const std::string& target,
                                           const std::vector<std::string>& names,
                                           bool overwrite, HWND owner) = 0;
  /// Runs the presets dialog for this fire, owned by `owner`.
  virtual void showPresetsDialog(HWND owner) = 0;
};
