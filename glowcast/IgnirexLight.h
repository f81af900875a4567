#pragma once
/// \file The fire light: a light whose emission comes from the flames of
/// the fire effects in its list. It holds three parameter blocks, a shadow
/// type, its list of fires and its list of shadow-casting effects, and the
/// sublights of the last render time.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LightParams.h"
#include "LightRollouts.h"
#include "SublightSum.h"
#include "Sublights.h"
#include "host/effect_lists.h"
#include "host/light.h"
#include "host/stream.h"

class Atmospheric;
class IParamBlock2;
class ShadowType;

/// The time of colours never computed.
constexpr TimeValue SUBLIGHTS_NEVER_COLOURED = TIME_NegInfinity;

class IgnirexLight : public LightObject, public IEffectLists {
 public:
  IgnirexLight();
  ~IgnirexLight() override;

  Class_ID ClassID() override { return IGNIREX_LIGHT_CLASS_ID; }
  void GetClassName(std::string& name) override;
  /// "IgnirexLight"; new nodes are named from "IgnirexLight_".
  static constexpr const char* OBJECT_NAME = "IgnirexLight";
  void* GetInterface(uint32_t id) override;

  // References: the blocks 0-2, the shadow type 3, list entries 20 + 5k and 21 + 5k.
  int NumRefs() override { return LIGHT_REF_COUNT; }
  RefTargetHandle GetReference(int i) override;
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;
  int NumSubs() override { return 4; }
  Animatable* SubAnim(int i) override;
  std::string SubAnimName(int i) override;
  ReferenceTarget* Clone(RemapDir& remap) override;
  IOResult Save(ISave* isave) override;
  /// Registers the post-load move of the blocks' atmosphere tables into the lists.
  IOResult Load(ILoad* iload) override;

  // Light queries.
  ObjLightDesc* CreateLightDesc(INode* node) override;
  int EvalLightState(TimeValue t, Interval& valid, LightState* ls) override;
  void SetIntensity(TimeValue t, float f) override;
  float GetIntensity(TimeValue t, Interval& valid) override;
  void SetRGBColor(TimeValue t, const Color& c) override;
  Color GetRGBColor(TimeValue t, Interval& valid) override;
  void SetUseLight(bool on) override;
  bool GetUseLight() override;
  void SetShadow(bool on) override;
  bool GetShadow() override;

  /// The 36 segments of the viewport icon, from the pivot (object space).
  static std::vector<std::pair<Point3, Point3>> IconSegments();
  // The viewports: the icon and a circle marker at the pivot, picked by the
  // icon's segments; a click places a new light and a drag moves it.
  int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
  int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p, ViewExp* vpt) override;
  void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
  /// The node's position ± 5 on each axis.
  void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
  CreateMouseCallBack* GetCreateMouseCallBack() override;
  std::string NodeNameBase() override { return "IgnirexLight_"; }

  // Parameters.
  IParamBlock2* Block(LightBlock id) const;
  /// Reads every parameter at t into the cache (when all three blocks exist).
  void refreshParams(TimeValue t);
  const LightParamCache& params() const { return params_; }

  // The two lists: entries may be empty (a deleted effect).
  const std::vector<Atmospheric*>& lightAtmospheres() const { return lightAtmos_; }
  const std::vector<Atmospheric*>& shadowAtmospheres() const { return shadowAtmos_; }
  /// Appends to a list (a new reference at the list's next free index);
  /// false when the list is full.
  bool addLightAtmosphere(Atmospheric* a);
  bool addShadowAtmosphere(Atmospheric* a);
  void removeLightAtmosphere(int k);
  void removeShadowAtmosphere(int k);
  /// One list-box line: "[" type name "]-" own name, or swapped.
  static std::string listLine(Atmospheric* a, bool swap);
  /// The lines of the two list boxes as they show now.
  std::vector<std::string> lightListLines() const;
  std::vector<std::string> shadowListLines() const;
  /// Whether a list shows its names swapped ("swapilnames" or "swapshnames" now).
  bool swapNames(bool shadowList) const;
  void setSwapNames(bool shadowList, bool swap);
  /// The "Add" button of a list's rollout: the atmosphere list dialog over
  /// the scene's effects (only fires for the light list); every effect
  /// chosen is appended. When the shadow list's dialog closes with OK,
  /// "shaonoff" goes on. Answers the dialog's result.
  int addFromDialog(bool shadowList);
  /// The "Del" button: deletes the entries shown on list-box lines `rows`.
  void deleteListRows(bool shadowList, const std::vector<int>& rows);
  /// Times the list boxes were refreshed (for the panel, and its tests).
  int listRefreshCount() const { return listRefreshes_; }

  /// Opens the light's rollouts: the automatic ones of its blocks, and in
  /// `panel` the two that show its lists (which then follow every change).
  void BeginEditParams(HWND panel);
  void EndEditParams();
  /// The open list rollout of the fire list or of the shadow list, or null.
  LightListRollout* listRollout(bool shadowList) const { return rollouts_[shadowList ? 1 : 0].get(); }

  /// The shadow type (reference 3): ray-traced or shadow maps, any the host offers.
  ShadowType* GetShadowType() override { return shadowType_; }
  bool SetShadowType(ShadowType* type, std::string& reason) override;

  // The sublight set, replaced as a whole and coloured under sublightLock.
  // Every descriptor of the light (one per node that shows it) shares it.
  std::mutex sublightLock;
  std::vector<LightPoint> sublights;
  /// The coloured sublights as arrays, made with their colours.
  SublightTable sublightTable;
  /// When the sublights' colours were computed; SUBLIGHTS_NEVER_COLOURED when
  /// stale. Stored after the colours, so a shading thread that reads the
  /// current time also sees them.
  std::atomic<TimeValue> colourTime{SUBLIGHTS_NEVER_COLOURED};
  void markColoursStale() { colourTime = SUBLIGHTS_NEVER_COLOURED; }

  // IEffectLists: "Light atmospherics" (fires only) and "Shadow atmospherics".
  std::vector<std::string> EffectListNames() override;
  bool AcceptsEffect(const std::string& list, Atmospheric* effect, std::string& reason) override;
  bool AddEffect(const std::string& list, Atmospheric* effect, std::string& reason) override;
  std::vector<Atmospheric*> Effects(const std::string& list) override;

  /// The post-load step: moves the atmospheric effects of the blocks'
  /// tables into the lists (appending; each taken entry leaves its table).
  void moveTablesToLists();

 private:
  bool addToList(std::vector<Atmospheric*>& list, int firstRef, Atmospheric* a);
  void removeEffectEverywhere(ReferenceTarget* effect);
  void refreshListBoxes();

  IParamBlock2* blocks_[3] = {nullptr, nullptr, nullptr};  // by reference 0..2
  ShadowType* shadowType_ = nullptr;
  std::vector<Atmospheric*> lightAtmos_, shadowAtmos_;
  LightParamCache params_;
  bool movingEntries_ = false;
  int listRefreshes_ = 0;
  std::unique_ptr<LightListRollout> rollouts_[2];
};
