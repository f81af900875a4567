// The Fire's presets: its parameter values by name and its four palettes in
// their text form, as one section of a preset file.
#include <cctype>

#include "color/ColorField.h"
#include "fire/Fire.h"
#include "fire/FirePanelLink.h"
#include "frame/ValueText.h"
#include "host/core.h"
#include "host/inifile.h"
#include "presets/PresetFiles.h"
#include "presets/PresetsDialog.h"

namespace {
// What a missing parameter line and a missing palette line read as.
constexpr const char* NO_VALUE = "<none>";
constexpr const char* NO_PALETTE = "None";

// The keys of the colour field's palettes 0 to 3, as stored preset files have them.
constexpr const char* PALETTE_KEYS[4] = {"palUp", "palOut", "subUp", "subOut"};

// Without the current time, values are read and written at time 0.
TimeValue presetTime(bool atCurrentTime) {
  return atCurrentTime ? GetCOREInterface()->GetTime() : 0;
}

bool sameKey(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
  // have.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

// The value of `key` in a section read whole, as a single read would find it.
const std::string* findValue(const IniEntries& section, const std::string& key) {
  // The first match wins when a section holds the same key twice.
  for (const auto& [k, v] : section)
    if (sameKey(k, key)) return &v;
  return nullptr;
}

// Sets `key` in `section`, replacing the line of the same key.
void putValue(IniEntries& section, const std::string& key, const std::string& value) {
  // A replaced line keeps its position and the stored spelling of its key; only an unknown key is
  // added at the end.
  for (auto& [k, v] : section)
    if (sameKey(k, key)) {
      v = value;
      return;
    }
  section.emplace_back(key, value);
}

// A TYPE_BOOL value also travels as an int, so both types share one way of reading and writing.
bool isIntType(ParamType t) { return t == TYPE_INT || t == TYPE_BOOL; }
bool isPointType(ParamType t) { return t == TYPE_POINT3 || t == TYPE_RGBA; }

// Whether two palettes hold the same knots at t.
bool samePalette(cPal& a, cPal& b, TimeValue t) {
  // Comparing the counts first keeps the loop within the knots of both palettes. Positions and
  // colours must match exactly, so the smallest difference counts as a change.
  if (a.knotCount() != b.knotCount()) return false;
  for (int i = 0; i < a.knotCount(); ++i) {
    Color ca = a.getKnotColor(i, t), cb = b.getKnotColor(i, t);
    if (a.getKnotPosition(i, t) != b.getKnotPosition(i, t) || ca.r != cb.r || ca.g != cb.g ||
        ca.b != cb.b)
      return false;
  }
  return true;
}
}  // namespace

// The declared type picks the variable that GetPBValue fills and the matching text form. An id
// without a description is treated as a float, and loadParam makes the same choice, so the text
// reads back as the type it was written from.
std::string Fire::formatParam(int id, TimeValue t) {
  Interval valid = FOREVER;
  const MBParamDesc* d = paramDesc(id);
  ParamType type = d ? d->type() : TYPE_FLOAT;
  if (isIntType(type)) {
    int v = 0;
    GetPBValue(id, t, v, valid);
    return formatInt(v);
  }
  if (isPointType(type)) {
    Point3 v;
    GetPBValue(id, t, v, valid);
    return formatPoint3(v);
  }
  float v = 0;
  GetPBValue(id, t, v, valid);
  return formatFloat(v);
}

// The text is parsed before anything is stored, so unreadable text leaves the parameter alone. A
// value equal to the one at t is not set again, and loadPreset lists only the values that were set
// as changed.
Fire::ParamLoad Fire::loadParam(int id, const std::string& text, TimeValue t) {
  Interval valid = FOREVER;
  const MBParamDesc* d = paramDesc(id);
  ParamType type = d ? d->type() : TYPE_FLOAT;
  if (isIntType(type)) {
    int v, now = 0;
    if (!parseInt(text, v)) return ParamLoad::Unreadable;
    GetPBValue(id, t, now, valid);
    if (v == now) return ParamLoad::Equal;
    SetPBValue(id, t, v);
  } else if (isPointType(type)) {
    Point3 v, now;
    if (!parsePoint3(text, v)) return ParamLoad::Unreadable;
    GetPBValue(id, t, now, valid);
    if (v.x == now.x && v.y == now.y && v.z == now.z) return ParamLoad::Equal;
    SetPBValue(id, t, v);
  } else {
    float v, now = 0;
    if (!parseFloat(text, v)) return ParamLoad::Unreadable;
    GetPBValue(id, t, now, valid);
    if (v == now) return ParamLoad::Equal;
    SetPBValue(id, t, v);
  }
  return ParamLoad::Set;
}

bool Fire::savePreset(const char* name, const char* file, bool atCurrentTime, int blockMask) {
  if (!name || !file) return false;
  const TimeValue t = presetTime(atCurrentTime);
  // Everything goes into the file in one write, so a preset is never half saved.
  IniEntries section = IniGetSection(name, file);
  for (int b = 0; b < FIRE_BLOCK_COUNT; ++b) {
    // One bit for each block: a mask of 5 is 1 + 4 and selects blocks 0 and 2.
    if (!(blockMask & (1 << b))) continue;
    const MBBlockDesc* desc = blockDesc(b);
    for (int k = 0; desc && k < desc->count(); ++k)
      putValue(section, paramName(b, k), formatParam(desc->ids()[k], t));
    // The palettes are saved with block 0 and skipped when there is no colour field.
    if (b != 0 || !colorField_) continue;
    for (int p = 0; p < 4; ++p) {
      cPal* pal = colorField_->palette(p);
      if (!pal) continue;
      // formatText takes no time, so the palette is evaluated at t beforehand.
      pal->evaluate(t, PAL_EDITOR_SLOT);
      putValue(section, PALETTE_KEYS[p], pal->formatText());
    }
  }
  return IniWriteSection(name, section, file);
}

PresetLoadReport Fire::loadPreset(const char* name, const char* file, bool atCurrentTime,
                                  int blockMask) {
  PresetLoadReport report;
  if (!name || !file) return report;
  // The name is matched without regard to case. If it is not in the file, the function returns
  // before any parameter is touched.
  for (const std::string& n : presetNames(file)) report.found = report.found || sameKey(n, name);
  if (!report.found) return report;
  const IniEntries section = IniGetSection(name, file);
  const TimeValue t = presetTime(atCurrentTime);
  // With the busy count raised, an evaluation of the flame shape does not rebuild the fire from a
  // half-loaded preset.
  raiseBusy();
  bool palettesChanged = false;
  for (int b = 0; b < FIRE_BLOCK_COUNT; ++b) {
    if (!(blockMask & (1 << b))) continue;
    const MBBlockDesc* desc = blockDesc(b);
    std::vector<std::string> missing;
    for (int k = 0; desc && k < desc->count(); ++k) {
      const char* key = paramName(b, k);
      const std::string* text = findValue(section, key);
      // An absent line and a line holding the marker are treated alike: the parameter keeps its
      // value and its name is noted.
      if (!text || *text == NO_VALUE) {
        missing.push_back(key);
        continue;
      }
      ParamLoad result = loadParam(desc->ids()[k], *text, t);
      if (result == ParamLoad::Set) report.changed.push_back(key);
      if (result == ParamLoad::Unreadable) report.unreadable.push_back(std::string(key) + ": '" + *text + "'");
    }
    if (b == 0 && colorField_) {
      for (int p = 0; p < 4; ++p) {
        cPal* pal = colorField_->palette(p);
        const std::string* text = findValue(section, PALETTE_KEYS[p]);
        if (!pal) continue;
        if (!text || *text == NO_PALETTE) {
          missing.push_back(PALETTE_KEYS[p]);
          continue;
        }
        // Read into a palette of its own first: equal knots are not set again.
        cPal scratch;
        if (!scratch.parseText(*text, false)) {
          report.unreadable.push_back(std::string(PALETTE_KEYS[p]) + ": '" + *text + "'");
          continue;
        }
        // Leaves an equal palette untouched, so it is not reported as changed and causes neither a
        // repaint nor a rebuild.
        if (samePalette(scratch, *pal, t)) continue;
        pal->parseText(*text, atCurrentTime);
        report.changed.push_back(PALETTE_KEYS[p]);
        palettesChanged = true;
      }
    }
    // If nothing expected was found, the block is reported once by name. Block 0 with 10
    // parameters and a colour field expects 14: 14 missing names give one entry for the block,
    // while 13 are listed singly.
    int expected = (desc ? desc->count() : 0) + (b == 0 && colorField_ ? 4 : 0);
    if (int(missing.size()) == expected)
      report.missingBlocks.push_back(blockName(b));
    else
      report.missing.insert(report.missing.end(), missing.begin(), missing.end());
  }
  // The panel is redrawn once after all blocks are loaded, and the colour field only if a palette
  // changed.
  if (panel_) {
    for (int b = 0; b < FIRE_BLOCK_COUNT; ++b) panel_->redrawBlock(b);
    if (palettesChanged) panel_->repaintColorField();
  }
  lowerBusy();
  // Nothing set, nothing to rebuild: the shape still shows these values.
  int updateType = 0;
  Interval valid = FOREVER;
  // Read after loading, so a preset that stores the update type at time 0 already decides here
  // whether the shape is rebuilt.
  GetPBValue(PB_UPDATE_TYPE, 0, updateType, valid);
  if (!report.changed.empty() && updateType == UPDATE_AUTOMATIC)
    rebuildShapeNode(true, GetCOREInterface()->GetTime(), SHAPE_REDRAW_COMPLETE);
  return report;
}

std::string Fire::presetFile() { return presetFileLocation(); }

bool Fire::setPresetFile(const std::string& file) { return setPresetFileLocation(file); }

std::vector<std::string> Fire::presetNames(const std::string& file) {
  // The leading :: selects the free function. Without it the name would resolve to this member,
  // which would call itself without end.
  return ::presetNames(file);
}

PresetImportReport Fire::importPresets(const std::string& source, const std::string& target,
                                       const std::vector<std::string>& names, bool overwrite,
                                       HWND owner) {
  // As in presetNames, the :: is needed to reach the free function instead of this member.
  return ::importPresets(source, target, names, overwrite, owner);
}

void Fire::showPresetsDialog(HWND owner) { runPresetsDialog(this, owner); }
