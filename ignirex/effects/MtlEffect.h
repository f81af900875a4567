#pragma once
/// \file The material-ID render effect: after the frame, it writes G-buffer
/// channels (material effects id, object id, non-clamped colour, depth,
/// colour, texture coordinates, coverage) wherever the fires it lists are
/// visible enough, so that effects later in the list (glows and the like)
/// act on the fire too.
///
/// References: 0 the parameter block, 1 to 9 empty, 10 + k entry k of the
/// fire list (entries may be empty). The fire list is also offered to scene
/// loaders as the effect list "fires".

#include <vector>

#include "effects/MtlEffectApply.h"
#include "host/effect.h"
#include "host/effect_lists.h"
#include "host/iparamb2.h"

class Atmospheric;
class MaterialIDEffectDlgProc;

/// Parameter ids of the effect's block.
enum MtlEffectParam : ParamID {
  MP_MAT_BRIGHT = 0,
  MP_MAT_DENSITY = 1,
  MP_MAT_ID = 2,
  MP_G_BRIGHT = 3,
  MP_G_DENSITY = 4,
  MP_G_ID = 5,
  MP_NC_BRIGHT = 6,
  MP_NC_DENSITY = 7,
  MP_Z_BRIGHT = 8,
  MP_Z_DENSITY = 9,
  MP_COL_BRIGHT = 10,
  MP_COL_DENSITY = 11,
  MP_UV_BRIGHT = 12,
  MP_UV_DENSITY = 13,
  MP_COV_BRIGHT = 14,
  MP_COV_DENSITY = 15,
  MP_USE_FIRST = 16,    ///< + row: "use" switches ("UseMat" … "Usecov")
  MP_MOD_FIRST = 23,    ///< + row: combine switches ("ModMat" … "Modcov")
  MP_RT_FIRST = 30,     ///< + row: ray switches ("RTMat" … "RTcov")
  MP_CLR_FIRST = 37,    ///< + row: clear switches ("CLRMat" … "CLRcov")
  MP_COPY_RGB = 44,
};

/// The brightness and density threshold parameters of a row.
ParamID mtlRowBrightParam(int row);
ParamID mtlRowDensityParam(int row);

constexpr int MTL_REF_BLOCK = 0;
constexpr int MTL_REF_FIRST_FIRE = 10;
/// The name of the fire list for scene loaders.
constexpr const char* MTL_FIRE_LIST = "fires";

class IgnirexMaterialIDEffect : public Effect, public IEffectLists {
 public:
  IgnirexMaterialIDEffect();
  ~IgnirexMaterialIDEffect() override;

  Class_ID ClassID() override;
  void GetClassName(std::string& name) override { name = GetName(); }
  std::string GetName() override;
  int NumSubs() override { return 1; }
  Animatable* SubAnim(int i) override;
  std::string SubAnimName(int i) override;
  void* GetInterface(uint32_t id) override;

  int NumRefs() override;
  RefTargetHandle GetReference(int i) override;
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;

  /// Reads every parameter at t into the copies; `valid` narrows.
  void Update(TimeValue t, Interval& valid) override;
  /// The channels of the rows switched on at t.
  uint32_t GBufferChannelsRequired(TimeValue t) override;
  void Apply(TimeValue t, Bitmap* bm, RenderGlobalContext* gc, CheckAbortCallback* abort) override;

  // The fire list.
  int fireCount() const { return int(atmospheres_.size()); }
  Atmospheric* fire(int k) const;
  bool listsFire(const Atmospheric* fire) const;
  /// Makes `fire` the next entry (reference 10 + the entry count).
  void appendFire(Atmospheric* fire);
  /// Empties the last entry that holds `fire`.
  void removeFire(Atmospheric* fire);
  /// "Add": runs the list of the scene's fires; each one chosen becomes the
  /// next entry, and the dependents hear of the change. The dialog's
  /// result: 1 confirmed, 2 cancelled, -1 when it could not open.
  int addFromDialog();
  /// "Delete": empties, for each of `selected`, the last entry holding it.
  void deleteFires(const std::vector<Atmospheric*>& selected);

  /// The rollout: the block's parameter map with the effect's own dialog
  /// procedure, a child of `parent`. Null when it cannot be made.
  IParamMap2* CreateParamDialog(HWND parent) override;
  /// The open rollout's procedure tells the effect it opened and closed.
  void rolloutOpened(MaterialIDEffectDlgProc* dialog) { dialog_ = dialog; }
  void rolloutClosed(MaterialIDEffectDlgProc* dialog) {
    if (dialog_ == dialog) dialog_ = nullptr;
  }
  MaterialIDEffectDlgProc* rollout() const { return dialog_; }

  IParamBlock2* paramBlock() const { return pblock_; }
  /// The parameter copies of the last Update.
  const MtlEffectSettings& settings() const { return settings_; }

  // IEffectLists: the one list "fires", which takes fires only.
  std::vector<std::string> EffectListNames() override { return {MTL_FIRE_LIST}; }
  bool AcceptsEffect(const std::string& list, Atmospheric* effect, std::string& reason) override;
  bool AddEffect(const std::string& list, Atmospheric* effect, std::string& reason) override;
  std::vector<Atmospheric*> Effects(const std::string& list) override;

 private:
  IParamBlock2* pblock_ = nullptr;
  std::vector<Atmospheric*> atmospheres_;
  MtlEffectSettings settings_;
  MaterialIDEffectDlgProc* dialog_ = nullptr;  // the open rollout's procedure
};

/// The effect's class descriptor (of the described-block kind).
ClassDesc2* GetMtlEffectDesc();
