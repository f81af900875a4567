#pragma once
/// \file Version-2 parameter blocks: parameters addressed by a stable id and
/// described by a table the class descriptor owns (internal name, local
/// name, type, default, range and the rollout control that shows it), plus
/// tables of reference targets.
///
/// An IParamBlock2 is a version-1 block underneath: its value parameters
/// take the block positions in table order (tables of references take none),
/// so everything that reads blocks by position reads these too.

#include <string>
#include <vector>

#include "host/class_desc.h"
#include "host/paramblock.h"
#include "host/paramui.h"

using ParamID = short;
using BlockID = short;

/// The type of a table of reference targets (beside the value types of ParamType).
constexpr int TYPE_REFTARG_TAB = 100;

/// The kind of rollout control a parameter is shown in.
enum class ParamControl { None, Spinner, Radio, CheckBox, ColorSwatch };

/// One parameter of a block description.
struct ParamDef {
  ParamID id = 0;
  const char* internalName = "";
  int type = TYPE_FLOAT;        ///< a ParamType, or TYPE_REFTARG_TAB
  bool animatable = false;
  int localNameId = 0;          ///< string-table entry of the name users see
  float defaultValue[3] = {0, 0, 0};
  bool hasRange = false;
  float low = 0, high = 0;
  ParamControl control = ParamControl::None;
  std::vector<int> ctrlIds;     ///< edit/spinner pair, radio buttons in value order, or the one control
  float step = 0;               ///< spinner step; 0 for the host's automatic step
};

/// Describes one parameter block of a class.
class ParamBlockDesc2 {
 public:
  ParamBlockDesc2(BlockID id, const char* internalName, int localNameId, ClassDesc* owner,
                  int refNo, int dialogId, int titleId, std::vector<ParamDef> params);

  BlockID ID() const { return id_; }
  const char* InternalName() const { return internalName_; }
  int LocalNameId() const { return localNameId_; }
  ClassDesc* Owner() const { return owner_; }
  /// The owner's reference index that holds the block.
  int RefNo() const { return refNo_; }
  /// The automatic rollout: its dialog template and the string of its title (0: none).
  int DialogId() const { return dialogId_; }
  int TitleId() const { return titleId_; }

  int Count() const { return int(params_.size()); }
  const ParamDef& Def(int index) const { return params_[size_t(index)]; }
  /// Position in the table of parameter `id`, or -1.
  int IndexOf(ParamID id) const;
  /// Position in the table of the parameter with that internal name, or -1.
  int IndexOf(const std::string& internalName) const;
  /// The version-1 position of a value parameter, -1 for a table.
  int BlockPosition(int index) const { return positions_[size_t(index)]; }
  /// The local name of a parameter, from the owner's module string table.
  std::string LocalName(int index) const;
  /// The bindings of the automatic rollout (one per parameter with a control).
  std::vector<ParamUIDesc> RolloutBindings() const;

 private:
  BlockID id_;
  const char* internalName_;
  int localNameId_;
  ClassDesc* owner_;
  int refNo_, dialogId_, titleId_;
  std::vector<ParamDef> params_;
  std::vector<int> positions_;
};

/// A block made from a ParamBlockDesc2, with every value at its default.
class IParamBlock2 : public IParamBlock {
 public:
  explicit IParamBlock2(ParamBlockDesc2* desc);
  ~IParamBlock2() override;

  ParamBlockDesc2* GetDesc() const { return desc_; }
  BlockID ID() const { return desc_ ? desc_->ID() : -1; }
  /// The object that holds the block in its description's reference, or null.
  ReferenceMaker* GetOwner() const;

  // Values by parameter id; a wrong id or type reads the type's zero.
  float GetFloat(ParamID id, TimeValue t, Interval& valid);
  int GetInt(ParamID id, TimeValue t, Interval& valid);
  Color GetColor(ParamID id, TimeValue t, Interval& valid);
  bool SetValueByID(ParamID id, TimeValue t, float v);
  bool SetValueByID(ParamID id, TimeValue t, int v);
  bool SetValueByID(ParamID id, TimeValue t, const Color& v);

  // Tables of reference targets. Entries are references of the block, so a
  // deleted target leaves an empty entry.
  int Count(ParamID tab) const;
  ReferenceTarget* GetReferenceTarget(ParamID tab, int i) const;
  /// Appends an entry (null allowed); false for a parameter that is no table.
  bool Append(ParamID tab, ReferenceTarget* target);
  /// Deletes `count` entries from `start` on.
  void Delete(ParamID tab, int start, int count);

  /// The local name from the description.
  std::string GetLocalName(int i) override;
  /// The internal name of version-1 position i.
  std::string GetInternalName(int i) const;
  /// What the owner answers, else what the description gives: its range,
  /// and for a radio group the captions of its buttons in the block's
  /// rollout template. Only the panel keeps to them.
  GetParamLimits GetLimits(int i) override;

  // References: the value parameters' controllers, then every table entry.
  int NumRefs() override;
  RefTargetHandle GetReference(int i) override;
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;
  Class_ID ClassID() override { return PARAMBLOCK2_CLASS_ID; }
  SClass_ID SuperClassID() override { return PARAMETER_BLOCK2_CLASS_ID; }
  /// The owner class and block id (to find the description again), the
  /// values, then the table sizes.
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;

  static constexpr Class_ID PARAMBLOCK2_CLASS_ID = Class_ID(0x82, 0);

 private:
  void Bind(ParamBlockDesc2* desc);
  int TabSlot(ParamID tab) const;  // index into tabs_, -1 when not a table
  std::vector<ReferenceTarget*>* Tab(ParamID tab);
  ParamBlockDesc2* desc_ = nullptr;
  std::vector<ParamID> tabIds_;
  std::vector<std::vector<ReferenceTarget*>> tabs_;
};

/// A block for `desc` with the defaults of its description.
IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* desc);

/// A class descriptor with version-2 blocks: it owns their descriptions and
/// makes them for a new object (MakeAutoParamBlocks), and opens their
/// automatic rollouts.
class ClassDesc2 : public ClassDesc {
 public:
  int NumParamBlockDescs() override { return int(blocks_.size()); }
  ParamBlockDesc2* GetParamBlockDesc(int i) override {
    return i >= 0 && i < int(blocks_.size()) ? blocks_[size_t(i)] : nullptr;
  }
  /// The description of block `id`, or null.
  ParamBlockDesc2* GetParamBlockDescByID(BlockID id);
  /// Makes every described block and puts it in its reference of `owner`.
  void MakeAutoParamBlocks(ReferenceMaker* owner);
  /// Opens the automatic rollouts of `owner`'s blocks on the command panel
  /// (one per description with a dialog), in description order.
  void BeginEditParams(ReferenceMaker* owner);
  /// Closes them again.
  void EndEditParams();
  /// The open rollouts (empty outside BeginEditParams).
  const std::vector<class IParamMap*>& Rollouts() const { return rollouts_; }

 protected:
  void AddParamBlockDesc(ParamBlockDesc2* desc) { blocks_.push_back(desc); }

 private:
  std::vector<ParamBlockDesc2*> blocks_;
  std::vector<IParamMap*> rollouts_;
};
