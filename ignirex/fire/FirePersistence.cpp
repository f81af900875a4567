// The Fire in a scene file: the layout table and the reference list, the
// chunks of older versions, and the post-load step that brings the
// parameters of older scenes to the current layout.
#include <cmath>

#include "color/ColorField.h"
#include "color/Palette.h"
#include "fire/Fire.h"
#include "frame/ClassIds.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/message_box.h"

namespace {

constexpr const char* MESSAGE_CAPTION = "Ignirex";
constexpr const char* PREVIOUS_VERSION_MESSAGE =
    "You are loading a file from a previous version of Ignirex. Please resave file.";
constexpr const char* NEWER_VERSION_MESSAGE =
    "THE FILE YOU ARE LOADING CONTAINS A NEWER VERSION OF IGNIREX. No conversion is possible. "
    "\t\t\t\t\tThe file may not load correcly and you may experience crashes.";

// Chunks of older versions: four inline palettes and a gizmo count.
constexpr uint16_t LEGACY_FIRST_PALETTE_CHUNK = 1;
constexpr uint16_t LEGACY_LAST_PALETTE_CHUNK = 4;
constexpr uint16_t LEGACY_GIZMO_COUNT_CHUNK = 5;
/// The colour-field palette each inline palette chunk (1 to 4) fills.
constexpr int LEGACY_PALETTE_OF_CHUNK[4] = {1, 0, 3, 2};
/// More gizmos than a scene ever had: a larger saved count is damage.
constexpr int32_t MAX_LEGACY_GIZMOS = 65536;

/// Where each parameter position of the oldest, single-block format went
/// (-1: dropped).
constexpr int OLDEST_FORMAT_IDS[] = {
    0,    2,    3,    -1,   -1,   -1,   1041, 257,  519,  260,   // 0 to 9
    512,  514,  515,  256,  516,  768,  772,  773,  775,  779,   // 10 to 19
    776,  1028, 1034, 780,  1025, 1024, 517,  513,  522,  518,   // 20 to 29
    1029, 774,  1026, 1027, 769,  770,  771,  777,  778,  520,   // 30 to 39
    521,  1040, 1036, 1032, 1,    -1,   1286, 258,  259,  1033,  // 40 to 49
    1030, 1031, 1038, 781,  1035, 1037, 1039, 4,    1280, 1281,  // 50 to 59
    1282, 1283, 1284, 1285, 1042, 1043, 1044, 1045,              // 60 to 67
};
constexpr int OLDEST_FORMAT_COUNT = int(sizeof OLDEST_FORMAT_IDS / sizeof OLDEST_FORMAT_IDS[0]);
/// Became "Flame attraction range": stored then as an inverse square.
constexpr int OLDEST_ATTRACTION_RANGE = 39;
/// Became "Length": stored then in units fifteen times larger.
constexpr int OLDEST_LENGTH = 27;
constexpr float LENGTH_UNIT_FACTOR = 15.0f;

bool isIntType(ParamType t) { return t == TYPE_INT || t == TYPE_BOOL; }
bool isVectorType(ParamType t) { return t == TYPE_RGBA || t == TYPE_POINT3; }

/// The scene load during which a message was last shown: each shows once per load.
uint64_t previousVersionShownFor = 0;
uint64_t newerVersionShownFor = 0;

void showOncePerLoad(uint64_t& shownFor, ILoad* iload, const char* text) {
  const uint64_t load = iload ? iload->Serial() : 0;
  if (load != 0 && shownFor == load) return;
  shownFor = load;
  MessageBox(GetCOREInterface()->GetMainHWnd(), text, MESSAGE_CAPTION, MB_OK);
}

/// The oldest format's "Flame attraction range": 0 meant none (now 1000).
float attractionRangeOf(float stored) {
  // A negative value cannot come from that format; it is taken as none too.
  return stored > 0 ? 1.0f / std::sqrt(stored) : 1000.0f;
}

}  // namespace

IOResult Fire::Save(ISave* isave) {
  IOResult res = Atmospheric::Save(isave);
  if (res != IO_OK) return res;
  return saveLayout(isave);
}

IOResult Fire::Load(ILoad* iload) {
  IOResult res = Atmospheric::Load(iload);
  if (res != IO_OK) return res;
  res = loadLayout(iload);
  if (res != IO_OK) return res;
  // The fixed slots are the Fire's own; a shorter list is not one it saved.
  if (refs.size() < FIRE_FIXED_SLOTS) return IO_ERROR;
  while ((res = iload->OpenChunk()) == IO_OK) {
    IOResult r = loadLegacyChunk(iload);
    if (r == IO_OK) r = iload->CloseChunk();
    if (r != IO_OK) return r;
  }
  return res == IO_END ? IO_OK : IO_ERROR;
}

IOResult Fire::loadLegacyChunk(ILoad* iload) {
  const uint16_t id = iload->CurChunkID();
  if (id >= LEGACY_FIRST_PALETTE_CHUNK && id <= LEGACY_LAST_PALETTE_CHUNK) {
    if (!colorField_) {
      auto* field = static_cast<cColorField*>(CreateInstance(COLOR_MODEL_SUPER_CLASS_ID, COLORFIELD_CLASS_ID));
      if (field) MakeRefByID(FOREVER, FIRE_REF_COLOR_FIELD, field);
    }
    cPal* palette = colorField_ ? colorField_->palette(LEGACY_PALETTE_OF_CHUNK[id - 1]) : nullptr;
    return palette ? palette->readLegacy(iload) : IO_OK;  // without memory the palette is skipped
  }
  if (id == LEGACY_GIZMO_COUNT_CHUNK) {
    int32_t count = 0;
    if (iload->ReadValue(count) != IO_OK || count < 0 || count > MAX_LEGACY_GIZMOS) return IO_ERROR;
    // Empty gizmo entries for the host to restore the gizmo references into.
    for (int32_t k = 0; k < count; ++k) refs.append(nullptr, FIRE_TYPE_GIZMO);
  }
  return IO_OK;
}

void Fire::proc(ILoad* iload) {
  PostLoadConvert(iload);
  // A scene with a layout table (even a dropped one) is converted by id or not at all.
  if (layoutLoaded()) return;
  raiseBusy();  // the conversions' value changes are no edits to react to
  if (auto* old = dynamic_cast<IParamBlock*>(refs.target(FIRE_REF_LEGACY_BLOCK)))
    convertOldestFormat(old, iload);
  else
    convertBlockVersions(iload);
  lowerBusy();
}

void Fire::convertOldestFormat(IParamBlock* old, ILoad* iload) {
  showOncePerLoad(previousVersionShownFor, iload, PREVIOUS_VERSION_MESSAGE);
  for (int s = 0; s < old->NumSubs(); ++s) {
    // The old block reports sub-animation s at parameter position s.
    const int position = s;
    const int id = position < OLDEST_FORMAT_COUNT ? OLDEST_FORMAT_IDS[position] : -1;
    if (id < 0) continue;
    Interval valid = FOREVER;
    const ParamType type = old->GetParameterType(position);
    if (position == OLDEST_ATTRACTION_RANGE || position == OLDEST_LENGTH) {
      float v = 0;
      old->GetValue(position, 0, v, valid);
      SetPBValue(id, 0, position == OLDEST_LENGTH ? v * LENGTH_UNIT_FACTOR : attractionRangeOf(v));
    } else if (isIntType(type)) {
      int v = 0;
      old->GetValue(position, 0, v, valid);
      SetPBValue(id, 0, v);
    } else if (isVectorType(type)) {
      Point3 v;
      old->GetValue(position, 0, v, valid);
      SetPBValue(id, 0, v);
    } else {
      float v = 0;
      old->GetValue(position, 0, v, valid);
      SetPBValue(id, 0, v);
    }
    // The animation comes along as it was.
    int block = 0, k = 0;
    Control* control = old->GetController(position);
    if (control && findId(id, block, k))
      if (IParamBlock* target = GetBlock(block); target && k < target->NumParams())
        target->SetController(k, control);
  }
  DeleteReference(FIRE_REF_LEGACY_BLOCK);
}

void Fire::convertBlockVersions(ILoad* iload) {
  for (int i = 0; i < blockCount(); ++i) {
    IParamBlock* loaded = GetBlock(i);
    const MBBlockDesc* d = blockDesc(i);
    if (!loaded || !d) continue;
    const int v = loaded->GetVersion();
    if (v == FIRE_PARAM_VERSION) continue;
    // A newer block is copied as far as it goes, like an older one.
    if (v > FIRE_PARAM_VERSION) showOncePerLoad(newerVersionShownFor, iload, NEWER_VERSION_MESSAGE);

    IParamBlock* fresh = CreateParameterBlock(d->descIds(), d->count(), FIRE_PARAM_VERSION);
    if (!fresh) continue;
    for (int k = 0; k < d->count(); ++k) {
      float def[3] = {0, 0, 0};
      const int type = getDefault(d->ids()[k], def);
      if (isIntType(ParamType(type))) fresh->SetValue(k, 0, int(def[0]));
      else if (isVectorType(ParamType(type))) fresh->SetValue(k, 0, Point3(def[0], def[1], def[2]));
      else fresh->SetValue(k, 0, def[0]);
    }
    int copies = d->count();
    if (v == 7 && i == 5) {
      copies = 7;
    } else if ((v == 7 || v < 9) && i == 0) {
      copies = 5;
      fresh->SetValue(5, 0, 1.0f);  // "Alpha multiplier"
      fresh->SetValue(6, 0, 0.0f);  // "Alpha base level"
    } else if (v < 11 && i == 2) {
      copies = 10;
      fresh->SetValue(10, 0, 0.0f);  // "Length variation (%)"
    }

    for (int j = 0; j < copies && j < fresh->NumParams(); ++j) {
      // Before version 11 "Flammability" sat in block 2, at position 5.
      int fromBlock = i, from = j;
      if (v < 11 && i == 1 && j == 5) fromBlock = 2;
      else if (v < 11 && i == 2 && j >= 5) from = j + 1;
      IParamBlock* source = GetBlock(fromBlock);
      if (!source || from >= source->NumParams()) continue;
      Interval valid = FOREVER;
      const ParamType type = source->GetParameterType(from);
      if (isIntType(type)) {
        int value = 0;
        source->GetValue(from, 0, value, valid);
        fresh->SetValue(j, 0, value);
      } else if (isVectorType(type)) {
        Point3 value;
        source->GetValue(from, 0, value, valid);
        fresh->SetValue(j, 0, value);
      } else {
        float value = 0;
        source->GetValue(from, 0, value, valid);
        const MBBlockDesc* sd = blockDesc(fromBlock);
        if (v < 10 && sd && from < sd->count() && sd->ids()[from] == PB_LENGTH) {
          value *= LENGTH_UNIT_FACTOR;
          source->SetValue(from, 0, value);
        }
        fresh->SetValue(j, 0, value);
      }
      if (Control* control = source->GetController(from)) fresh->SetController(j, control);
    }
    ReplaceBlockRef(d->refIndex(), fresh);
  }
}
