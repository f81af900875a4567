#pragma once
/// \file Preset files: which one is in use, the names they hold, and
/// presets copied from one to another. A preset is one section of the file,
/// named after the preset; the settings file in the host's plug-in
/// configuration directory remembers the preset file in use.

#include <string>
#include <vector>

#include "host/ui_types.h"
#include "shared/FirePresets.h"

/// The preset file used when the settings name none.
constexpr const char* PRESET_DEFAULT_FILE = "Ignirex.cfg";
/// The settings file, and where in it the preset file in use is kept.
constexpr const char* PRESET_SETTINGS_FILE = "Ignirex.ini";
constexpr const char* PRESET_SETTINGS_SECTION = "Preset file";
constexpr const char* PRESET_SETTINGS_KEY = "Location";
/// The longest preset name the dialog takes.
constexpr int PRESET_NAME_MAX = 255;

/// The full path of the settings file.
std::string presetSettingsFile();
/// The preset file in use: the settings file's "Location", else
/// "Ignirex.cfg" beside the settings file.
std::string presetFileLocation();
/// Writes `file` as the preset file in use; false when it cannot be written.
bool setPresetFileLocation(const std::string& file);

/// The section names of `file` in file order; a name that comes again
/// (without regard to case) is listed once, as only its first section is read.
std::vector<std::string> presetNames(const std::string& file);
/// Whether `file` holds a section `name` with at least one value.
bool presetExists(const std::string& name, const std::string& file);

/// Control kinds of fillPresetList.
enum PresetListKind : int { PRESET_LIST_COMBO = 0, PRESET_LIST_BOX = 1 };
/// Clears the combo box or list box `control`, adds the names of `file` in
/// file order and selects the first entry.
void fillPresetList(HWND control, const std::string& file, int kind);

/// The question asked before an existing preset is replaced.
std::string presetOverwriteQuestion(const std::string& name);
/// Copies the presets `names` of `source` into `target` (see IFirePresets).
PresetImportReport importPresets(const std::string& source, const std::string& target,
                                 const std::vector<std::string>& names, bool overwrite,
                                 HWND owner);
