/*
 * Extends the version-1 block with parameters looked up by ID through a description, and with
 * tables of reference targets. The description is in declaration order; value parameters map to
 * positions in the version-1 part, while tables live in tabs_, so an ID goes through IndexOf and
 * then BlockPosition to reach a value. References are numbered with the value controllers first
 * and the table entries after them, slot by slot. Bind must set up the layout before values or
 * references are loaded. The class description creates the blocks, hands them to their owner and
 * opens and closes their rollouts.
 */
#include "host/iparamb2.h"

#include <algorithm>
#include <cstring>

#include "host/class_directory.h"
#include "host/dialog.h"
#include "host/parammap.h"
#include "host/ui.h"

namespace {
// Version-2 block chunks (beside the version-1 chunks of the values).
constexpr uint16_t PB2_OWNER_CHUNK = 0x0010;  // owner super class, Class_ID words, block id
constexpr uint16_t PB2_TABS_CHUNK = 0x0011;   // per table: its entry count
/// Larger tables in a file are refused as damaged.
constexpr int32_t MAX_TAB_ENTRIES = 1 << 20;

// Value parameters only, in declaration order, so entry n here is the parameter whose
// BlockPosition is n.
std::vector<ParamBlockDescID> Layout(const ParamBlockDesc2* desc) {
  std::vector<ParamBlockDescID> out;
  if (!desc) return out;
  for (int i = 0; i < desc->Count(); ++i) {
    const ParamDef& d = desc->Def(i);
    if (d.type != TYPE_REFTARG_TAB)
      out.push_back({ParamType(d.type), nullptr, d.animatable, uint32_t(d.id)});
  }
  return out;
}
}  // namespace

ParamBlockDesc2::ParamBlockDesc2(BlockID id, const char* internalName, int localNameId,
                                 ClassDesc* owner, int refNo, int dialogId, int titleId,
                                 std::vector<ParamDef> params)
    : id_(id), internalName_(internalName), localNameId_(localNameId), owner_(owner),
      refNo_(refNo), dialogId_(dialogId), titleId_(titleId), params_(std::move(params)) {
  // Positions count value parameters only: a float, a table and an integer get 0, -1 and 1.
  int next = 0;
  for (const ParamDef& d : params_) positions_.push_back(d.type == TYPE_REFTARG_TAB ? -1 : next++);
}

int ParamBlockDesc2::IndexOf(ParamID id) const {
  for (int i = 0; i < Count(); ++i)
    if (params_[size_t(i)].id == id) return i;
  return -1;
}

int ParamBlockDesc2::IndexOf(const std::string& internalName) const {
  for (int i = 0; i < Count(); ++i)
    if (internalName == params_[size_t(i)].internalName) return i;
  return -1;
}

std::string ParamBlockDesc2::LocalName(int index) const {
  if (index < 0 || index >= Count()) return {};
  char buffer[256];
  HINSTANCE module = owner_ ? owner_->HInstance() : nullptr;
  const ParamDef& d = params_[size_t(index)];
  // Falls back to the internal name when there is no module or the string resource is absent or
  // empty.
  if (module && LoadString(module, UINT(d.localNameId), buffer, sizeof buffer) > 0) return buffer;
  return d.internalName;
}

std::vector<ParamUIDesc> ParamBlockDesc2::RolloutBindings() const {
  std::vector<ParamUIDesc> out;
  for (int i = 0; i < Count(); ++i) {
    const ParamDef& d = params_[size_t(i)];
    if (d.control == ParamControl::None || positions_[size_t(i)] < 0) continue;
    ParamUIDesc u;
    u.param = positions_[size_t(i)];
    u.ctrlIds = d.ctrlIds;
    u.low = d.low;
    u.high = d.high;
    u.scale = d.step;
    switch (d.control) {
      case ParamControl::Spinner:
        u.ctrlType = TYPE_SPINNER;
        u.spinType = d.type == TYPE_INT ? EDITTYPE_INT : EDITTYPE_FLOAT;
        break;
      case ParamControl::Radio: u.ctrlType = TYPE_RADIO; break;
      case ParamControl::CheckBox: u.ctrlType = TYPE_SINGLECHEKBOX; break;
      case ParamControl::ColorSwatch: u.ctrlType = TYPE_COLORSWATCH; break;
      case ParamControl::None: break;
    }
    out.push_back(std::move(u));
  }
  return out;
}

IParamBlock2::IParamBlock2(ParamBlockDesc2* desc) : IParamBlock(nullptr, 0, 2) { Bind(desc); }

// References are dropped here, while calls still reach this class's overrides; in the base
// destructor the table entries would no longer be visible.
IParamBlock2::~IParamBlock2() { DeleteAllRefsFromMe(); }

ReferenceMaker* IParamBlock2::GetOwner() const {
  if (!desc_) return nullptr;
  // Other things may depend on the block too, so the owner is the dependent whose reference at
  // RefNo is this very block. NumRefs is checked first to keep the index in range.
  for (ReferenceMaker* m : Dependents())
    if (m->NumRefs() > desc_->RefNo() && m->GetReference(desc_->RefNo()) == this) return m;
  return nullptr;
}

// Rebuilds the block from scratch for desc: value layout, empty tables in declaration order, then
// defaults. A null desc leaves no parameters and no tables.
void IParamBlock2::Bind(ParamBlockDesc2* desc) {
  desc_ = desc;
  const std::vector<ParamBlockDescID> layout = Layout(desc);
  // The version-1 part takes the value parameters with their defaults.
  SetLayout(layout.data(), int(layout.size()), 2);
  tabIds_.clear();
  tabs_.clear();
  if (!desc) return;
  for (int i = 0; i < desc->Count(); ++i) {
    const ParamDef& d = desc->Def(i);
    const int pos = desc->BlockPosition(i);
    if (pos < 0) {
      tabIds_.push_back(d.id);
      tabs_.emplace_back();
    } else if (d.type == TYPE_RGBA || d.type == TYPE_POINT3) {
      // Time 0 keeps the defaults constants even while animating is on, as Set gives a parameter
      // its first controller only at other times.
      IParamBlock::SetValue(pos, 0, Point3(d.defaultValue));
    } else if (d.type == TYPE_FLOAT) {
      IParamBlock::SetValue(pos, 0, d.defaultValue[0]);
    } else {
      IParamBlock::SetValue(pos, 0, int(d.defaultValue[0]));
    }
  }
}

IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* desc) { return new IParamBlock2(desc); }

// Returns 0 for an unknown ID or one that is not a float, leaving valid untouched; a value of
// another type is not converted.
float IParamBlock2::GetFloat(ParamID id, TimeValue t, Interval& valid) {
  float v = 0;
  if (desc_) {
    const int i = desc_->IndexOf(id);
    if (i >= 0 && desc_->Def(i).type == TYPE_FLOAT) GetValue(desc_->BlockPosition(i), t, v, valid);
  }
  return v;
}

int IParamBlock2::GetInt(ParamID id, TimeValue t, Interval& valid) {
  int v = 0;
  if (desc_) {
    const int i = desc_->IndexOf(id);
    if (i >= 0 && (desc_->Def(i).type == TYPE_INT || desc_->Def(i).type == TYPE_BOOL))
      GetValue(desc_->BlockPosition(i), t, v, valid);
  }
  return v;
}

Color IParamBlock2::GetColor(ParamID id, TimeValue t, Interval& valid) {
  Color v;
  if (desc_) {
    const int i = desc_->IndexOf(id);
    if (i >= 0 && desc_->Def(i).type == TYPE_RGBA) GetValue(desc_->BlockPosition(i), t, v, valid);
  }
  return v;
}

// Fails for an unknown ID and for a table, whose block position is -1. Unlike the getters it does
// not compare types: a float of 2.9 sent to an integer parameter is stored as 2.
bool IParamBlock2::SetValueByID(ParamID id, TimeValue t, float v) {
  const int i = desc_ ? desc_->IndexOf(id) : -1;
  return i >= 0 && desc_->BlockPosition(i) >= 0 && SetValue(desc_->BlockPosition(i), t, v);
}

bool IParamBlock2::SetValueByID(ParamID id, TimeValue t, int v) {
  const int i = desc_ ? desc_->IndexOf(id) : -1;
  return i >= 0 && desc_->BlockPosition(i) >= 0 && SetValue(desc_->BlockPosition(i), t, v);
}

bool IParamBlock2::SetValueByID(ParamID id, TimeValue t, const Color& v) {
  const int i = desc_ ? desc_->IndexOf(id) : -1;
  return i >= 0 && desc_->BlockPosition(i) >= 0 && SetValue(desc_->BlockPosition(i), t, v);
}

// Slots number the tables alone, in declaration order, since Bind fills tabIds_ and tabs_ side by
// side.
int IParamBlock2::TabSlot(ParamID tab) const {
  auto it = std::find(tabIds_.begin(), tabIds_.end(), tab);
  return it == tabIds_.end() ? -1 : int(it - tabIds_.begin());
}

std::vector<ReferenceTarget*>* IParamBlock2::Tab(ParamID tab) {
  const int s = TabSlot(tab);
  return s < 0 ? nullptr : &tabs_[size_t(s)];
}

int IParamBlock2::Count(ParamID tab) const {
  const int s = TabSlot(tab);
  return s < 0 ? 0 : int(tabs_[size_t(s)].size());
}

ReferenceTarget* IParamBlock2::GetReferenceTarget(ParamID tab, int i) const {
  const int s = TabSlot(tab);
  if (s < 0 || i < 0 || i >= int(tabs_[size_t(s)].size())) return nullptr;
  return tabs_[size_t(s)][size_t(i)];
}

// The reference index of entry i of table slot s.
namespace {
// With 4 value parameters and tables of 2 and 3 entries, entry 1 of slot 1 is reference 4 + 2 + 1
// = 7.
int EntryRef(int params, const std::vector<std::vector<ReferenceTarget*>>& tabs, size_t s, int i) {
  int ref = params;
  for (size_t k = 0; k < s; ++k) ref += int(tabs[k].size());
  return ref + i;
}
}  // namespace

bool IParamBlock2::Append(ParamID tab, ReferenceTarget* target) {
  const int s = TabSlot(tab);
  if (s < 0) return false;
  // The new entry's reference sits after the slot's entries; later slots move
  // up by one, which their stored pointers do not notice.
  tabs_[size_t(s)].push_back(nullptr);
  // The null entry pushed above gives SetReference a place to store the target. A null target
  // keeps its empty entry.
  if (target) MakeRefByID(FOREVER, EntryRef(NumParams(), tabs_, size_t(s), int(tabs_[size_t(s)].size()) - 1), target);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  return true;
}

void IParamBlock2::Delete(ParamID tab, int start, int count) {
  std::vector<ReferenceTarget*>* entries = Tab(tab);
  if (!entries || start < 0 || count <= 0 || start >= int(entries->size())) return;
  count = std::min(count, int(entries->size()) - start);
  const size_t s = size_t(TabSlot(tab));
  // Goes from the back so the remaining indices stay valid, and drops each reference while its
  // entry still exists, because the reference numbering counts the entries present.
  for (int i = start + count - 1; i >= start; --i) {
    if ((*entries)[size_t(i)]) DeleteReference(EntryRef(NumParams(), tabs_, s, i));
    entries->erase(entries->begin() + i);
  }
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

// The description answers directly, without asking dependents as the version-1 block does; i is a
// block position, so it is matched against BlockPosition rather than used as a declaration index.
std::string IParamBlock2::GetLocalName(int i) {
  if (!desc_) return IParamBlock::GetLocalName(i);
  for (int k = 0; k < desc_->Count(); ++k)
    if (desc_->BlockPosition(k) == i) return desc_->LocalName(k);
  return {};
}

namespace {
// A control's caption in the rollout template, without its surrounding blanks.
std::string Caption(const DialogTemplate* dialog, int controlId) {
  if (!dialog) return {};
  for (int k = 0; k < dialog->controlCount; ++k) {
    const DialogControl& c = dialog->controls[k];
    if (c.id != controlId || !c.text) continue;
    std::string text = c.text;
    const size_t first = text.find_first_not_of(' ');
    // A caption of blanks counts as none, which lets GetLimits put a numbered choice in its place.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  }
  return {};
}
}  // namespace

GetParamLimits IParamBlock2::GetLimits(int i) {
  GetParamLimits query = IParamBlock::GetLimits(i);
  if (query.known || !desc_) return query;
  for (int k = 0; k < desc_->Count(); ++k) {
    if (desc_->BlockPosition(k) != i) continue;
    const ParamDef& def = desc_->Def(k);
    if (def.control == ParamControl::Radio) {
      const DialogTemplate* dialog =
          desc_->Owner() ? FindDialogTemplate(desc_->Owner()->HInstance(), desc_->DialogId()) : nullptr;
      // Choices follow the order of ctrlIds, so three buttons give the range 0 to 2. A button
      // without a caption still adds an entry, such as "choice 1" for the second, to keep the
      // numbering aligned.
      for (size_t b = 0; b < def.ctrlIds.size(); ++b) {
        std::string caption = Caption(dialog, def.ctrlIds[b]);
        query.choices.push_back(caption.empty() ? "choice " + std::to_string(b) : caption);
      }
      query.known = !query.choices.empty();
      query.low = 0;
      query.high = double(query.choices.size()) - 1;
    } else if (def.hasRange) {
      query.known = true;
      query.low = def.low;
      query.high = def.high;
    }
    break;
  }
  return query;
}

std::string IParamBlock2::GetInternalName(int i) const {
  if (!desc_) return {};
  for (int k = 0; k < desc_->Count(); ++k)
    if (desc_->BlockPosition(k) == i) return desc_->Def(k).internalName;
  return {};
}

int IParamBlock2::NumRefs() {
  int n = NumParams();
  for (const auto& t : tabs_) n += int(t.size());
  return n;
}

RefTargetHandle IParamBlock2::GetReference(int i) {
  if (i < NumParams()) return IParamBlock::GetReference(i);
  // From here i is an offset into the tables laid end to end; each table that is passed takes its
  // length off.
  i -= NumParams();
  for (const auto& t : tabs_) {
    if (i < int(t.size())) return t[size_t(i)];
    i -= int(t.size());
  }
  return nullptr;
}

void IParamBlock2::SetReference(int i, RefTargetHandle target) {
  if (i < NumParams()) return IParamBlock::SetReference(i, target);
  i -= NumParams();
  for (auto& t : tabs_) {
    if (i < int(t.size())) {
      // Overwrites the entry in place; none is added here, so Load has to size the tables before
      // references come back.
      t[size_t(i)] = target;
      return;
    }
    i -= int(t.size());
  }
}

// Table entries end here with success, because the version-1 handler would put their index, which
// lies past the last parameter, into lastNotify_.
RefResult IParamBlock2::NotifyRefChanged(const Interval& changeInt, RefTargetHandle target,
                                         PartID& partID, RefMessage message) {
  // A table entry's change is a change of the block: the owner hears of it.
  if (message == REFMSG_CHANGE && FindRef(target) >= NumParams()) return REF_SUCCEED;
  return IParamBlock::NotifyRefChanged(changeInt, target, partID, message);
}

IOResult IParamBlock2::Save(ISave* isave) {
  // Load expects this order: owner, table sizes, then the version-1 chunks.
  isave->BeginChunk(PB2_OWNER_CHUNK);
  ClassDesc* owner = desc_ ? desc_->Owner() : nullptr;
  isave->WriteValue(uint32_t(owner ? owner->SuperClassID() : 0));
  isave->WriteValue(uint32_t(owner ? owner->ClassID().PartA() : 0));
  isave->WriteValue(uint32_t(owner ? owner->ClassID().PartB() : 0));
  isave->WriteValue(int16_t(ID()));
  isave->EndChunk();
  // The table sizes come before the references are wired on load.
  isave->BeginChunk(PB2_TABS_CHUNK);
  for (const auto& t : tabs_) isave->WriteValue(int32_t(t.size()));
  isave->EndChunk();
  return IParamBlock::Save(isave);
}

IOResult IParamBlock2::Load(ILoad* iload) {
  // The owner chunk gives the description, and with it the layout.
  if (iload->OpenChunk() != IO_OK || iload->CurChunkID() != PB2_OWNER_CHUNK) return IO_ERROR;
  uint32_t sclass = 0, a = 0, b = 0;
  int16_t id = 0;
  if (iload->ReadValue(sclass) != IO_OK || iload->ReadValue(a) != IO_OK ||
      iload->ReadValue(b) != IO_OK || iload->ReadValue(id) != IO_OK || iload->CloseChunk() != IO_OK)
    return IO_ERROR;
  // Only a ClassDesc2 is asked for block descriptions, so a class that is not found or another
  // kind of descriptor ends the load with an error.
  auto* owner = dynamic_cast<ClassDesc2*>(TheClassDirectory().Find(sclass, Class_ID(a, b)));
  ParamBlockDesc2* desc = owner ? owner->GetParamBlockDescByID(id) : nullptr;
  if (!desc) return IO_ERROR;
  Bind(desc);
  if (iload->OpenChunk() != IO_OK || iload->CurChunkID() != PB2_TABS_CHUNK ||
      iload->Remaining() != tabs_.size() * sizeof(int32_t))
    return IO_ERROR;
  for (auto& t : tabs_) {
    int32_t n = 0;
    if (iload->ReadValue(n) != IO_OK || n < 0 || n > MAX_TAB_ENTRIES) return IO_ERROR;
    // Null placeholders give the entries their reference indices, to be filled through
    // SetReference.
    t.assign(size_t(n), nullptr);
  }
  if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  const std::vector<ParamBlockDescID> layout = Layout(desc);
  // The version-1 loader takes its parameter count and types from the file, replacing the layout
  // Bind made, so both are compared with the description afterwards.
  if (IParamBlock::Load(iload) != IO_OK || NumParams() != int(layout.size())) return IO_ERROR;
  // The values must be those the description declares.
  for (int i = 0; i < NumParams(); ++i)
    if (GetParameterType(i) != layout[size_t(i)].type) return IO_ERROR;
  return IO_OK;
}

ParamBlockDesc2* ClassDesc2::GetParamBlockDescByID(BlockID id) {
  for (ParamBlockDesc2* d : blocks_)
    if (d->ID() == id) return d;
  return nullptr;
}

void ClassDesc2::MakeAutoParamBlocks(ReferenceMaker* owner) {
  // Each block lands in the owner's reference at RefNo, the slot GetOwner and BeginEditParams
  // later look in.
  for (ParamBlockDesc2* d : blocks_) owner->ReplaceReference(d->RefNo(), CreateParameterBlock2(d));
}

void ClassDesc2::BeginEditParams(ReferenceMaker* owner) {
  // Closes earlier rollouts first, since rollouts_ is shared by whichever owner is being edited.
  EndEditParams();
  for (ParamBlockDesc2* d : blocks_) {
    if (!d->DialogId()) continue;
    auto* block = dynamic_cast<IParamBlock*>(owner->GetReference(d->RefNo()));
    if (!block) continue;
    char title[256] = "";
    if (d->TitleId() && HInstance()) LoadString(HInstance(), UINT(d->TitleId()), title, sizeof title);
    const std::vector<ParamUIDesc> bindings = d->RolloutBindings();
    rollouts_.push_back(CreateCPParamMap(bindings.data(), int(bindings.size()), block, HInstance(),
                                         d->DialogId(), title, 0));
  }
}

void ClassDesc2::EndEditParams() {
  for (IParamMap* m : rollouts_) DestroyParamMap(m);
  // Cleared so that a second call cannot destroy the same maps again.
  rollouts_.clear();
}
