#pragma once
/// \file Parameter blocks addressed by stable parameter id. The owner
/// declares its parameters in static block descriptions; MultiBlock creates
/// the host blocks, reads and writes values by id, resets defaults, saves a
/// layout table and, after loading a scene with an older layout, moves every
/// stored value into fresh blocks by id.

#include <functional>

#include "frame/MBBlockDesc.h"
#include "frame/TypedRefList.h"
#include "host/paramblock.h"
#include "host/parammap.h"
#include "host/stream.h"

constexpr int MB_MAX_BLOCKS = 30;
/// Chunk of the saved layout table.
constexpr uint16_t MB_LAYOUT_CHUNK = 0x9192;

/// One row of a layout table: where a parameter id sat in a saved scene.
struct LayoutEntry {
  int32_t id;
  int32_t index;  ///< position in its block
  int32_t block;  ///< block number
};

class MultiBlock : public PostLoadCallback {
 public:
  MultiBlock(MBBlockDesc* const* blockDescs, int blockCount);
  ~MultiBlock() override;

  // Owner hooks.
  virtual int GetVersion() = 0;
  /// The owner makes a new reference to `block` at `refIndex`.
  virtual void MakeBlockRef(int refIndex, IParamBlock* block) = 0;
  /// The owner replaces its reference at `refIndex` and deletes the old target.
  virtual void ReplaceBlockRef(int refIndex, IParamBlock* block) = 0;

  /// Creates one host block per description through MakeBlockRef.
  void CreateBlocks();

  // Values by id. Getters answer 0 and leave `value` untouched for an id no
  // block declares; 0 and a zero value when the block is shorter than the
  // id's position.
  int GetPBValue(int id, TimeValue t, float& value, Interval& valid);
  int GetPBValue(int id, TimeValue t, int& value, Interval& valid);
  int GetPBValue(int id, TimeValue t, Point3& value, Interval& valid);
  int SetPBValue(int id, TimeValue t, float value);
  int SetPBValue(int id, TimeValue t, int value);
  int SetPBValue(int id, TimeValue t, const Point3& value);

  /// Block number and position of an id; false when no block declares it.
  bool findId(int id, int& block, int& position) const;
  /// The description of a host block, null when it is not one of ours.
  const MBBlockDesc* blockDescOf(IParamBlock* block) const;
  /// Block number of a host block; -1 when absent (a null pointer is reported).
  int indexOfBlock(IParamBlock* block) const;
  bool hasBlocks() const;
  IParamBlock* GetBlock(int i) const;
  void SetBlock(int i, IParamBlock* block);
  int blockCount() const { return blockCount_; }
  int paramCount(int i) const;
  const char* blockName(int i) const;
  const MBBlockDesc* blockDesc(int i) const;

  /// The parameter's name, or "<PARAMETER NAME NOT FOUND>".
  const char* paramName(int id) const;
  const char* paramName(int block, int position) const;
  /// Answers the host's limits query (REFMSG_GET_PARAM_LIMITS, its record
  /// carried by `partID`) for a parameter of one of our blocks: a spinner's
  /// limits, a radio group's captions, 0 to 1 for a check box. Only the panel
  /// keeps to them; animation and files may go past. False when the block is
  /// not ours.
  bool answerLimits(IParamBlock* block, PartID partID) const;
  /// Id of the parameter a block notified about last, -1 when none.
  int lastChangedId(IParamBlock* block) const;
  /// Type code of an id's declaration with its default in `value` (integers
  /// truncated); -1 when no description declares the id.
  int getDefault(int id, float value[3]) const;
  const MBParamDesc* paramDesc(int id) const;
  /// Sets every parameter of the blocks to its default at time 0; an owner's
  /// other state (a fire's palettes) is its own to reset.
  void ResetParamsToDefaults();

  // A rollout for block i, titled with the block's name, on one of three
  // panels: the command panel (helpers), render settings (the Fire) and the
  // material editor (the texture map).
  IParamMap* createCommandPanelRollout(int i, HINSTANCE module, int templateId, int flags);
  IParamMap* createRenderRollout(int i, HINSTANCE module, int templateId, int flags);
  IParamMap* createMaterialRollout(int i, HINSTANCE module, int templateId, int flags);
  /// The material editor's rollout with its window, made from the module's
  /// template in `editor`'s rollup window.
  IParamMap* createMaterialRollout(int i, IMtlParams* editor, HINSTANCE module, int templateId, int flags);

  /// Time integral of a float parameter given per frame, from S to T,
  /// starting at `initial`.
  float IntegrateFloat(TimeValue T, TimeValue S, float initial, int id);
  /// IntegrateFloat at each of `count` times T, which fall from the first to
  /// the last, bit for bit: out(i, value) receives the integral at T[i]. One
  /// walk of the frames serves them all, so a long history costs as much as
  /// its longest integral instead of the sum of them.
  void IntegrateFloatSeries(const TimeValue* T, int64_t count, TimeValue S, float initial, int id,
                            const std::function<void(int64_t, float)>& out);

  /// The layout table and the reference list.
  IOResult saveLayout(ISave* isave);
  /// Registers the post-load conversion, reads the layout table when it comes
  /// next, then the reference list.
  IOResult loadLayout(ILoad* iload);
  /// After the whole scene is in: moves values from blocks of an older layout
  /// into fresh blocks by id.
  void PostLoadConvert(ILoad* iload);

  // PostLoadCallback
  void proc(ILoad* iload) override { PostLoadConvert(iload); }
  int Priority() override { return 5; }
  /// Interface query of the callback object: none.
  virtual void* callbackInterface(uint32_t) { return nullptr; }
  /// Command execution of the callback object: nothing.
  virtual int execute(int) { return 0; }

  TypedRefList refs;

  int loadedVersion() const { return loadedVersion_; }
  int loadedCount() const { return int(layout_.size()); }
  const LayoutEntry* layoutTable() const { return layout_.empty() ? nullptr : layout_.data(); }
  bool layoutLoaded() const { return layoutLoaded_; }
  int version() const { return version_; }

 private:
  const LayoutEntry* findLayout(int id) const;
  IParamBlock* blocks_[MB_MAX_BLOCKS] = {};
  int blockCount_;
  int version_ = 0;
  MBBlockDesc* const* blockDescs_;
  int32_t loadedVersion_ = 0;
  std::vector<LayoutEntry> layout_;
  bool layoutLoaded_ = false;
  bool tableRead_ = false;
};
