/*
 * Reads and writes preset files through the host's INI calls, one section per preset. The settings
 * file tells which preset file is in use; callers pass that path back in, as nothing is cached
 * here. Listing feeds a combo box or a list box with the names, and importing copies whole
 * sections from one file to another, asking before it replaces a preset unless told to overwrite.
 */
#include "presets/PresetFiles.h"

#include <cctype>

#include "host/core.h"
#include "host/dialog.h"
#include "host/inifile.h"
#include "host/message_box.h"

namespace {
// The casts to unsigned char matter: std::tolower is undefined for negative values other than EOF,
// which a plain char can give for letters beyond ASCII.
bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

std::string configDir() { return GetCOREInterface()->GetDir(APP_PLUGCFG_DIR); }
}  // namespace

std::string presetSettingsFile() { return configDir() + "/" + PRESET_SETTINGS_FILE; }

std::string presetFileLocation() {
  std::string file = IniGetString(PRESET_SETTINGS_SECTION, PRESET_SETTINGS_KEY, "",
                                  presetSettingsFile());
  return file.empty() ? configDir() + "/" + PRESET_DEFAULT_FILE : file;
}

bool setPresetFileLocation(const std::string& file) {
  return IniWriteString(PRESET_SETTINGS_SECTION, PRESET_SETTINGS_KEY, file, presetSettingsFile());
}

std::vector<std::string> presetNames(const std::string& file) {
  std::vector<std::string> names;
  for (const std::string& name : IniSectionNames(file)) {
    bool seen = false;
    for (const std::string& n : names) seen = seen || sameName(n, name);
    if (!seen) names.push_back(name);
  }
  return names;
}

bool presetExists(const std::string& name, const std::string& file) {
  return !IniGetSection(name, file).empty();
}

void fillPresetList(HWND control, const std::string& file, int kind) {
  const bool combo = kind == PRESET_LIST_COMBO;
  SendMessage(control, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
  for (const std::string& name : presetNames(file))
    SendMessage(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, LPARAM(name.c_str()));
  if (combo)
    SendMessage(control, CB_SETCURSEL, 0, 0);
  else if (SendMessage(control, LB_SETCURSEL, 0, 0) == LB_ERR)  // a list of several selections
    SendMessage(control, LB_SETSEL, 1, 0);
}

std::string presetOverwriteQuestion(const std::string& name) {
  return "The preset '" + name + "' already exists. Overwrite?";
}

PresetImportReport importPresets(const std::string& source, const std::string& target,
                                 const std::vector<std::string>& names, bool overwrite,
                                 HWND owner) {
  // Each name ends in exactly one of copied, skipped and failed. A failure adds to failed and
  // reasons together, since importSelected reads the two lists by the same index.
  PresetImportReport report;
  for (const std::string& name : names) {
    IniEntries entries = IniGetSection(name, source);
    if (entries.empty()) {
      report.failed.push_back(name);
      report.reasons.push_back("it holds no values in " + source);
      continue;
    }
    // With `overwrite` set the && chain stops before the question. Otherwise any answer but Yes
    // skips this preset alone, and the loop goes on with the next.
    if (!overwrite && presetExists(name, target) &&
        MessageBox(owner, presetOverwriteQuestion(name).c_str(), "Ignirex preset exists",
                   MB_YESNO | MB_ICONQUESTION) != IDYES) {
      report.skipped.push_back(name);
      continue;
    }
    if (IniWriteSection(name, entries, target)) {
      report.copied.push_back(name);
    } else {
      report.failed.push_back(name);
      report.reasons.push_back("cannot write " + target + ": " + IniWriteError());
    }
  }
  return report;
}
