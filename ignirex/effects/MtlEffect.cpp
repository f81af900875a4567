/*
 * Runs a render effect over the pixel records of the fires it lists. Its settings live in one
 * parameter block, described here by rows and columns; Update copies them at a given time into
 * settings_, from which GBufferChannelsRequired names the channels needed and Apply passes them,
 * with the records of the fires that took part, to applyMtlEffect. The fires are host references
 * numbered after the block's, and changes to the list go through SetReference, which also
 * refreshes an open dialog. A removed fire leaves an empty entry, so code that reads the list must
 * expect null.
 */
#include "effects/MtlEffect.h"

#include <algorithm>
#include <new>

#include "effects/MtlEffectControls.h"
#include "effects/MtlEffectDlg.h"
#include "fire/Fire.h"
#include "frame/ClassIds.h"
#include "frame/ResourceString.h"
#include "frame/Resources.h"
#include "host/atmospheric.h"
#include "host/core.h"
#include "shared/AtmosDlg.h"

namespace {

// Indexed by row. The order must match that of DENSITY, of the switch names in BlockParams and of
// MTL_ROW_CONTROLS, because Update pairs entry r here with switch id first + r.
constexpr ParamID BRIGHT[MTL_ROW_COUNT] = {MP_MAT_BRIGHT, MP_G_BRIGHT,  MP_NC_BRIGHT, MP_Z_BRIGHT,
                                           MP_COL_BRIGHT, MP_UV_BRIGHT, MP_COV_BRIGHT};
constexpr ParamID DENSITY[MTL_ROW_COUNT] = {MP_MAT_DENSITY, MP_G_DENSITY,  MP_NC_DENSITY, MP_Z_DENSITY,
                                            MP_COL_DENSITY, MP_UV_DENSITY, MP_COV_DENSITY};

// One row of the block description.
ParamDef Def(ParamID id, const char* name, int type, bool anim, int localName, float def, ParamControl control,
             std::vector<int> ids, float low = 0, float high = 0, bool ranged = false) {
  ParamDef d;
  d.id = id;
  d.internalName = name;
  d.type = type;
  d.animatable = anim;
  d.localNameId = localName;
  d.defaultValue[0] = d.defaultValue[1] = d.defaultValue[2] = def;
  d.control = control;
  d.ctrlIds = std::move(ids);
  d.hasRange = ranged;
  d.low = low;
  d.high = high;
  return d;
}
// An animatable number from 0 to 1e9 with an edit field and a spinner.
ParamDef Threshold(ParamID id, const char* name, int localName, float def, int edit, int spinner) {
  return Def(id, name, TYPE_FLOAT, true, localName, def, ParamControl::Spinner, {edit, spinner}, 0, 1e9f, true);
}
// An on/off value kept as an int, not animatable and off by default.
ParamDef Switch(ParamID id, const char* name, int button) {
  return Def(id, name, TYPE_INT, false, IDS_MTL_ID, 0, ParamControl::CheckBox, {button});
}

// The block, in the order it is declared: the thresholds and ids, the
// combine, ray and clear switches, the use switches, "CopyRGB".
std::vector<ParamDef> BlockParams() {
  std::vector<ParamDef> p = {
      Threshold(MP_MAT_BRIGHT, "MatBright", IDS_MAT_BRIGHT, 0.3f, 1702, 1703),
      Threshold(MP_MAT_DENSITY, "MatDensity", IDS_MAT_DENSITY, 0, 1522, 1701),
      Def(MP_MAT_ID, "MatID", TYPE_INT, false, IDS_MTL_ID, 1, ParamControl::Spinner, {1524, 1704}, 0, 255, true),
      Threshold(MP_G_BRIGHT, "GBright", IDS_G_BRIGHT, 0.3f, 1707, 1708),
      Threshold(MP_G_DENSITY, "GDensity", IDS_G_DENSITY, 0, 1523, 1709),
      Def(MP_G_ID, "GID", TYPE_INT, false, IDS_MTL_ID, 1, ParamControl::Spinner, {1525, 1711}, 0, 65535, true),
      Threshold(MP_NC_BRIGHT, "NCBright", IDS_NC_BRIGHT, 0.3f, 1714, 1715),
      Threshold(MP_NC_DENSITY, "NCDensity", IDS_NC_DENSITY, 0, 1526, 1716),
      Threshold(MP_Z_BRIGHT, "ZBright", IDS_Z_BRIGHT, 0.3f, 1721, 1722),
      Threshold(MP_Z_DENSITY, "ZDensity", IDS_Z_DENSITY, 0, 1527, 1723),
      Threshold(MP_COL_BRIGHT, "ColBright", IDS_COL_BRIGHT, 0.3f, 1724, 1725),
      Threshold(MP_COL_DENSITY, "ColDensity", IDS_COL_DENSITY, 0, 1528, 1726),
      Threshold(MP_UV_BRIGHT, "UVBright", IDS_UV_BRIGHT, 0.3f, 1727, 1728),
      Threshold(MP_UV_DENSITY, "UVDensity", IDS_UV_DENSITY, 0, 1529, 1729),
      Threshold(MP_COV_BRIGHT, "CovBright", IDS_COV_BRIGHT, 0.3f, 1731, 1732),
      Threshold(MP_COV_DENSITY, "CovDensity", IDS_COV_DENSITY, 0, 1530, 1733),
  };
  // One column of switches: the id of its first row, a name per row, and which member of a row's
  // control record holds its button.
  struct Column {
    ParamID first;
    const char* names[MTL_ROW_COUNT];
    int MtlRowControls::*button;
  };
  const Column columns[] = {
      {MP_MOD_FIRST,
       {"ModMat", "ModG", "ModNC", "ModZ", "ModCol", "ModUV", "Modcov"},
       &MtlRowControls::combine},
      {MP_RT_FIRST,
       {"RTMat", "RTG", "RTNC", "RTZ", "RTCol", "RTUV", "RTcov"},
       &MtlRowControls::rays},
      {MP_CLR_FIRST,
       {"CLRMat", "CLRG", "CLRNC", "CLRZ", "CLRCol", "CLRUV", "CLRcov"},
       &MtlRowControls::clear},
      {MP_USE_FIRST,
       {"UseMat", "UseG", "UseNonClamp", "UseZ", "UseColor", "UseUV", "Usecov"},
       &MtlRowControls::use},
  };
  // Ids run on from the column's first in row order: row 2 of the ray column is MP_RT_FIRST + 2,
  // named "RTNC", with the button MTL_ROW_CONTROLS[2].rays. Update reads the switches back by the
  // same sum, so the ids of a column must stay consecutive.
  for (const Column& c : columns)
    for (int r = 0; r < MTL_ROW_COUNT; ++r)
      p.push_back(Switch(ParamID(c.first + r), c.names[r], MTL_ROW_CONTROLS[r].*c.button));
  p.push_back(Switch(MP_COPY_RGB, "CopyRGB", IDC_MTL_COPY_RGB));
  return p;
}

class MtlEffectClassDesc : public ClassDesc2 {
 public:
  // Members are built before the constructor body runs, so the block description is complete when
  // it is registered.
  MtlEffectClassDesc() { AddParamBlockDesc(&block_); }
  int IsPublic() override { return 1; }
  Animatable* Create(bool) override { return new (std::nothrow) IgnirexMaterialIDEffect; }
  const char* ClassName() override {
    const char* s = ResourceString(IDS_EFFECT_CLASS_NAME);
    return s ? s : "";
  }
  SClass_ID SuperClassID() override { return RENDER_EFFECT_CLASS_ID; }
  Class_ID ClassID() override { return MTL_EFFECT_CLASS_ID; }
  const char* Category() override { return ""; }
  const char* InternalName() override { return "IgnirexMaterialIDEffect"; }
  HINSTANCE HInstance() override { return ModuleInstance; }

 private:
  ParamBlockDesc2 block_{0, "Ignirex effect", IDS_EFFECT_CLASS_NAME, this, MTL_REF_BLOCK, IDD_MTL_EFFECT,
                         IDS_EFFECT_CLASS_NAME, BlockParams()};
};

// Built on first use, so it does not depend on the order in which static objects of different
// source files are initialized. The constructor of each effect and GetMtlEffectDesc share this one
// object.
MtlEffectClassDesc& Desc() {
  static MtlEffectClassDesc desc;
  return desc;
}

// Whether `a` is still one of the scene's atmospheric effects.
bool InScene(Atmospheric* a) {
  // Only addresses are compared; `a` itself is not read.
  Interface* ip = GetCOREInterface();
  for (int i = 0; i < ip->NumAtmospheric(); ++i)
    if (ip->GetAtmospheric(i) == a) return true;
  return false;
}

// The id of the parameter the block last told of; -1 when none.
ParamID ChangedParam(IParamBlock2* block) {
  ParamBlockDesc2* desc = block->GetDesc();
  const int position = block->LastNotifyParamNum();
  // The block reports a position, not an id, so the description is searched for the parameter at
  // that position. Without a description the loop does not run and the answer is -1.
  for (int i = 0; desc && i < desc->Count(); ++i)
    if (desc->BlockPosition(i) == position) return desc->Def(i).id;
  return -1;
}

}  // namespace

ClassDesc2* GetMtlEffectDesc() { return &Desc(); }
ParamID mtlRowBrightParam(int row) { return BRIGHT[row]; }
ParamID mtlRowDensityParam(int row) { return DENSITY[row]; }

// Has the host create the block from the description, which names MTL_REF_BLOCK as its reference;
// it arrives in pblock_ through SetReference.
IgnirexMaterialIDEffect::IgnirexMaterialIDEffect() { Desc().MakeAutoParamBlocks(this); }

IgnirexMaterialIDEffect::~IgnirexMaterialIDEffect() {
  // The dialog is told while the block and the list are still in place, before the references are
  // dropped.
  if (dialog_) dialog_->effectGone();
  DeleteAllRefsFromMe();
}

IParamMap2* IgnirexMaterialIDEffect::CreateParamDialog(HWND parent) {
  IParamMap2* map =
      CreateParamMap2(pblock_, ModuleInstance, IDD_MTL_EFFECT, GetName().c_str(), parent);
  if (!map) return nullptr;
  // When the dialog procedure cannot be allocated, the map is still returned, without it.
  if (auto* proc = new (std::nothrow) MaterialIDEffectDlgProc) map->SetUserDlgProc(proc);
  return map;
}

Class_ID IgnirexMaterialIDEffect::ClassID() { return MTL_EFFECT_CLASS_ID; }

std::string IgnirexMaterialIDEffect::GetName() {
  const char* s = ResourceString(IDS_EFFECT_CLASS_NAME);
  return s ? s : "";
}

Animatable* IgnirexMaterialIDEffect::SubAnim(int i) { return i == 0 ? pblock_ : nullptr; }

std::string IgnirexMaterialIDEffect::SubAnimName(int i) { return i == 0 ? GetName() : std::string(); }

void* IgnirexMaterialIDEffect::GetInterface(uint32_t id) {
  // The cast must stay: the caller gets a void pointer and will treat it as an IEffectLists, whose
  // part of this object need not start at the address of `this`.
  if (id == EFFECT_LISTS_INTERFACE) return static_cast<IEffectLists*>(this);
  return Effect::GetInterface(id);
}

// Reports at least 100 slots, however short the list: 3 fires give 100, 95 fires give 105.
// GetReference answers null for slots that hold nothing.
int IgnirexMaterialIDEffect::NumRefs() { return std::max(100, MTL_REF_FIRST_FIRE + fireCount()); }

RefTargetHandle IgnirexMaterialIDEffect::GetReference(int i) {
  if (i == MTL_REF_BLOCK) return pblock_;
  // References between the block and the first fire give a negative k and so read as null.
  const int k = i - MTL_REF_FIRST_FIRE;
  return k >= 0 && k < fireCount() ? atmospheres_[size_t(k)] : nullptr;
}

void IgnirexMaterialIDEffect::SetReference(int i, RefTargetHandle target) {
  if (i == MTL_REF_BLOCK) {
    pblock_ = dynamic_cast<IParamBlock2*>(target);
    return;
  }
  const int k = i - MTL_REF_FIRST_FIRE;
  if (k < 0) return;
  auto* fire = dynamic_cast<Atmospheric*>(target);
  // An index past the end grows the list to it, so reference 10 + k is always entry k.
  if (k >= fireCount()) {
    if (!fire) return;
    atmospheres_.resize(size_t(k) + 1, nullptr);
  }
  // A null target empties the entry instead of closing the gap, so the fires after it keep their
  // reference numbers.
  atmospheres_[size_t(k)] = fire;
  if (dialog_) dialog_->fillFireList();
}

RefResult IgnirexMaterialIDEffect::NotifyRefChanged(const Interval&, RefTargetHandle target,
                                                    PartID&, RefMessage message) {
  // A deleted fire's entries are emptied by the host. A fire that another
  // holder let go of (the scene's environment, another effect) stays listed:
  // Apply skips it while it is not in the scene.
  if (!dialog_) return REF_SUCCEED;
  if (message == REFMSG_CHANGE && target == pblock_) {
    dialog_->updateUI(GetCOREInterface()->GetTime());
    const ParamID changed = ChangedParam(pblock_);
    // Only the use switches, seven consecutive ids, change which controls are enabled; for other
    // parameters updating the shown values is enough.
    if (changed >= MP_USE_FIRST && changed < int(MP_USE_FIRST) + int(MTL_ROW_COUNT))
      dialog_->refreshEnabled();
  } else if (message == REFMSG_NODE_NAMECHANGE) {
    dialog_->fillFireList();
  }
  return REF_SUCCEED;
}

// Null means either an index outside the list or an emptied entry, so it does not mark the end of
// the list.
Atmospheric* IgnirexMaterialIDEffect::fire(int k) const {
  return k >= 0 && k < fireCount() ? atmospheres_[size_t(k)] : nullptr;
}

// The test of f keeps null from matching an emptied entry.
bool IgnirexMaterialIDEffect::listsFire(const Atmospheric* f) const {
  return f && std::find(atmospheres_.begin(), atmospheres_.end(), f) != atmospheres_.end();
}

// The reference one past the end makes SetReference grow the list by one; emptied entries are not
// filled again.
void IgnirexMaterialIDEffect::appendFire(Atmospheric* f) {
  ReplaceReference(MTL_REF_FIRST_FIRE + fireCount(), f);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

// Only result 1 changes the list; any other is handed back with nothing added.
int IgnirexMaterialIDEffect::addFromDialog() {
  std::vector<Atmospheric*> chosen;
  AtmosphereListDialog dialog(ModuleInstance, IDD_ATMOS_LIST, FIRE_CLASS_ID, &chosen);
  const int result = dialog.run();
  if (result != 1) return result;
  // fireCount() is read anew on each pass because the list grows with every fire added. Dependents
  // are told once, after the last.
  for (Atmospheric* f : chosen) ReplaceReference(MTL_REF_FIRST_FIRE + fireCount(), f);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  return result;
}

void IgnirexMaterialIDEffect::deleteFires(const std::vector<Atmospheric*>& selected) {
  for (Atmospheric* f : selected)
    if (f) removeFire(f);
}

// Searches from the end and releases one entry, so a fire listed twice keeps its earlier entry.
void IgnirexMaterialIDEffect::removeFire(Atmospheric* f) {
  for (int k = fireCount() - 1; k >= 0; --k)
    if (atmospheres_[size_t(k)] == f) {
      DeleteReference(MTL_REF_FIRST_FIRE + k);
      return;
    }
}

// Each read narrows `valid` to the time over which its value holds, so the caller ends up with the
// span common to all settings. Without a block, settings_ and `valid` stay as they were.
void IgnirexMaterialIDEffect::Update(TimeValue t, Interval& valid) {
  if (!pblock_) return;
  MtlEffectSettings& s = settings_;
  for (int r = 0; r < MTL_ROW_COUNT; ++r) {
    MtlRowSettings& row = s.rows[r];
    row.brightness = pblock_->GetFloat(BRIGHT[r], t, valid);
    row.density = pblock_->GetFloat(DENSITY[r], t, valid);
    row.use = pblock_->GetInt(ParamID(MP_USE_FIRST + r), t, valid) != 0;
    row.either = pblock_->GetInt(ParamID(MP_MOD_FIRST + r), t, valid) != 0;
    row.allRays = pblock_->GetInt(ParamID(MP_RT_FIRST + r), t, valid) != 0;
    row.clear = pblock_->GetInt(ParamID(MP_CLR_FIRST + r), t, valid) != 0;
  }
  s.materialId = pblock_->GetInt(MP_MAT_ID, t, valid);
  s.objectId = pblock_->GetInt(MP_G_ID, t, valid);
  s.copyRGB = pblock_->GetInt(MP_COPY_RGB, t, valid) != 0;
}

uint32_t IgnirexMaterialIDEffect::GBufferChannelsRequired(TimeValue t) {
  Interval valid = FOREVER;
  // settings_ may hold values from another time or none read yet, so they are read at t before the
  // channels are worked out.
  Update(t, valid);
  return settings_.channelsRequired();
}

void IgnirexMaterialIDEffect::Apply(TimeValue t, Bitmap* bm, RenderGlobalContext*, CheckAbortCallback* abort) {
  Interval valid = FOREVER;
  Update(t, valid);
  // Settings that need no channel leave the image untouched, and the fires are not looked at.
  if (!bm || !settings_.channelsRequired()) return;
  std::vector<const PixelRecords*> records;
  for (Atmospheric* a : atmospheres_) {
    // Only fires that took part in this frame: still in the scene, not
    // switched off (a disabled fire keeps the records of an earlier frame),
    // and shaded.
    if (!a || a->ClassID() != FIRE_CLASS_ID || !InScene(a) || !a->Active(t)) continue;
    // The class id test above is what makes this cast valid. Only the address of the records is
    // kept, so they must stay in place until applyMtlEffect returns.
    const PixelRecords& r = static_cast<Fire*>(a)->pixelRecords();
    if (r.allocated()) records.push_back(&r);
  }
  applyMtlEffect(settings_, records, *bm, abort);
}

// Writes `reason` only on refusal. A null effect is refused with the same text as an object of
// another class.
bool IgnirexMaterialIDEffect::AcceptsEffect(const std::string& list, Atmospheric* effect, std::string& reason) {
  if (list != MTL_FIRE_LIST) {
    reason = "the effect keeps only the list \"" + std::string(MTL_FIRE_LIST) + "\"";
    return false;
  }
  if (!effect || effect->ClassID() != FIRE_CLASS_ID) {
    reason = "it is not a fire";
    return false;
  }
  return true;
}

bool IgnirexMaterialIDEffect::AddEffect(const std::string& list, Atmospheric* effect, std::string& reason) {
  if (!AcceptsEffect(list, effect, reason)) return false;
  appendFire(effect);
  return true;
}

// Emptied entries are left out, so an index here can differ from the one fire() takes: with entry
// 0 empty, the fire at entry 1 comes first.
std::vector<Atmospheric*> IgnirexMaterialIDEffect::Effects(const std::string& list) {
  std::vector<Atmospheric*> out;
  if (list != MTL_FIRE_LIST) return out;
  for (Atmospheric* a : atmospheres_)
    if (a) out.push_back(a);
  return out;
}
