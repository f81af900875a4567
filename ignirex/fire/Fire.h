#pragma once
/// \file The fire atmospheric effect: volumetric flames that rise from picked
/// emitter objects. It owns the flame build of the current frame, reacts to
/// changes of everything it refers to, and shades rays through the flames.

#include <atomic>
#include <mutex>
#include <vector>

#include "color/Noise.h"
#include "fire/BuildMode.h"
#include "fire/FireFrameParams.h"
#include "fire/FireParams.h"
#include "fire/FlameStore.h"
#include "fire/GizmoSample.h"
#include "frame/MultiBlock.h"
#include "host/atmospheric.h"
#include "host/node_picking.h"
#include "host/texmap.h"
#include "render/FlameSegment.h"
#include "render/PixelRecords.h"
#include "render/StepShader.h"
#include "shared/FireBuild.h"
#include "shared/FirePalettes.h"
#include "shared/FirePresets.h"
#include "shared/FireShapeNode.h"
#include "shared/ProgressWindow.h"

class cColorField;
class FlameGenerator;
class FlameEmitter;
class FirePanelLink;
class RayCaster;
class SegmentHits;
class INode;

// Reference indices with fixed meanings (the first 16 slots of the list).
enum FireRef : int {
  FIRE_REF_LEGACY_BLOCK = 0,
  FIRE_REF_EMITTER_RESERVED = 1,
  FIRE_REF_GIZMO_RESERVED = 2,
  FIRE_REF_TEXMAP = 3,
  FIRE_REF_SHAPE_NODE = 4,
  FIRE_REF_FIRST_BLOCK = 5,
  FIRE_REF_COLOR_FIELD = 11,
  FIRE_REF_FIRST_UNUSED = 12,  ///< 12 to 14 unused: a target set there is classified as in the list
  FIRE_REF_VECTOR_NODE = 15,
  FIRE_FIXED_SLOTS = 16,
};

// Types of the reference list's entries beyond the fixed slots.
enum FireRefType : int { FIRE_TYPE_EMITTER = 1, FIRE_TYPE_GIZMO = 2, FIRE_TYPE_DEFLECTOR = 16 };

/// What a refill of the flame shape node redraws.
enum ShapeRedraw : int {
  SHAPE_REDRAW_NONE = 0,
  SHAPE_REDRAW_VIEWS = 1,     ///< the views at once, then a complete redraw
  SHAPE_REDRAW_COMPLETE = 2,  ///< a complete redraw
};

/// Chunk of the Fire's reference list.
constexpr uint16_t FIRE_REFLIST_CHUNK = 0x9193;
/// Time of a build that never happened (and the "rebuild" marker).
constexpr TimeValue FIRE_NEVER_BUILT = TIME_NegInfinity;

class Fire : public Atmospheric,
             public MultiBlock,
             public ISubMap,
             public IFireBuild,
             public INodePicking,
             public IFirePresets,
             public IFirePalettes,
             public IFireShapeNode {
 public:
  /// `loading`: created for a scene load, so no colour field is made yet.
  explicit Fire(bool loading);
  ~Fire() override;

  // Class identity.
  Class_ID ClassID() override;
  SClass_ID SuperClassID() override { return ATMOSPHERIC_CLASS_ID; }
  void GetClassName(std::string& name) override;
  std::string GetName() override;

  // Sub-animations: the colour field, then the six blocks (seven in all, so
  // the last block is as reachable as the others).
  int NumSubs() override { return FIRE_BLOCK_COUNT + 1; }
  Animatable* SubAnim(int i) override;
  std::string SubAnimName(int i) override;
  void* GetInterface(uint32_t id) override;

  // References.
  int NumRefs() override { return refs.size(); }
  RefTargetHandle GetReference(int i) override { return refs.target(i); }
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;

  // Scene persistence.
  /// The atmospheric base's data, then the layout table and the reference list.
  IOResult Save(ISave* isave) override;
  /// The base's data, the layout table and the reference list, then the
  /// chunks of older versions: inline palettes and the gizmo count.
  IOResult Load(ILoad* iload) override;
  /// The post-load step: conversion by id when a layout table was read,
  /// else the conversion of the oldest format or of older blocks.
  void proc(ILoad* iload) override;

  // MultiBlock owner hooks.
  int GetVersion() override { return FIRE_PARAM_VERSION; }
  void MakeBlockRef(int refIndex, IParamBlock* block) override;
  void ReplaceBlockRef(int refIndex, IParamBlock* block) override;

  // The host's effect calls.
  int RenderBegin(TimeValue t, unsigned long flags) override;
  int RenderEnd(TimeValue t) override;
  void Update(TimeValue t, Interval& valid) override;
  /// Shades the camera-space segment p0-p1: the fire's light is composited
  /// over `color`, and `trans` takes the fire's transmittance.
  void Shade(ShadeContext& sc, const Point3& p0, const Point3& p1, Color& color, Color& trans,
             bool isBG) override;

  // Gizmos: the type-2 references in list order.
  int NumGizmos() override;
  INode* GetGizmo(int k) override;
  void DeleteGizmo(int k) override;
  void AppendGizmo(INode* node) override;
  bool OKGizmo(INode* node) override;
  void EditGizmo(INode* node) override;
  void InsertGizmo(int k, INode* node) override;

  // Picking nodes: what the panel's pick buttons do, by role "emitters",
  // "gizmos", "deflectors" and "vector".
  std::vector<std::string> PickRoles() override;
  bool PickNode(const std::string& role, INode* node, std::string& reason) override;
  std::vector<INode*> PickedNodes(const std::string& role) override;
  /// Whether the emitter pick mode accepts a node, and why not.
  bool canPickEmitter(INode* node, std::string& reason);
  bool canPickDeflector(INode* node, std::string& reason);

  // For the rest of the module.
  /// Copies every parameter at t into the frame snapshot, with palette `slot`.
  void LoadFrameParams(TimeValue t, int slot);
  /// The fractal phases at t: the speeds integrated from time 0.
  struct FramePhases {
    float distortion, color;
  };
  /// Every parameter at t into `p`, as LoadFrameParams takes them, but
  /// without the colour field's palettes; with `phases` given, their
  /// integrals are not taken again. Changes nothing of the fire.
  void ReadFrameParams(TimeValue t, FireFrameParams& p, const FramePhases* phases = nullptr);
  /// The flame build of the frame snapshot's time.
  void Prepare(BuildMode mode);
  bool NeedsRebuild(BuildMode mode, TimeValue t) const;
  /// Forgets the last build and tells the flame shape object.
  void Invalidate();
  Point3 GetFlameDirection(TimeValue t);
  float GetFlameLength(TimeValue t);
  int GeneratorSeed(int count);
  /// The time, in seconds, that the point at fraction u along a flame represents.
  float FlameTimeAt(float u) const;

  // ISubMap: the texture map (reference 3) that modulates where flames are born.
  int NumSubTexmaps() override { return 1; }
  Texmap* GetSubTexmap(int i) override { return i == 0 ? texmap_ : nullptr; }
  void SetSubTexmap(int i, Texmap* map) override;
  std::string GetSubTexmapSlotName(int i) override { return i == 0 ? "texture map" : std::string(); }

  // IFireBuild
  int instanceCount() const override { return instanceCount_; }
  const FlameInstance* instances() const override { return instances_; }
  int instancePointTotal() const override { return instancePointTotal_; }
  int flameCount() const override { return flames_.count(); }
  const FlameRecord* flame(int i) const override {
    return i >= 0 && i < flames_.count() ? &flames_[i] : nullptr;
  }
  INode* flameEmitterNode(int i) const override;

  /// Adds a generator made outside the factory (tools and tests); the Fire owns it.
  void adoptGenerator(FlameGenerator* g) { generators_.push_back(g); }

  const FireFrameParams& frameParams() const { return params_; }
  FireFrameParams& frameParams() { return params_; }
  const std::vector<FlameGenerator*>& generators() const { return generators_; }
  FlameRecord* flames() const { return flames_.records(); }
  int flameRecordCount() const { return flames_.count(); }
  int historyCount() const { return historyCount_; }
  TimeValue builtTime() const { return builtTime_; }
  /// Whether a build exists: from the end of one Prepare to the next, even
  /// once a change has marked it for rebuilding (builtTime then says so).
  bool hasBuild() const { return hasBuild_; }
  BuildMode builtMode() const { return builtMode_; }
  int threadCount() const { return threadCount_; }
  void setThreadCount(int n) { threadCount_ = n < 1 ? 1 : n; }
  ProgressWindow& progress() { return progress_; }
  cNoise& noise() { return noise_; }
  cColorField* colorField() const { return colorField_; }
  /// The picked texture map (reference 3), null when none.
  Texmap* texmap() const { return texmap_; }
  INode* shapeNode() const { return shapeNode_; }
  INode* vectorNode() const { return vectorNode_; }
  int busyCount() const { return busyCount_; }
  void raiseBusy() { ++busyCount_; }
  void lowerBusy() { --busyCount_; }
  /// The evaluation counter itself, for emitters that raise it around their own evaluations.
  int* busyCounter() { return &busyCount_; }
  /// A deflector node and, during a build, its emitter object.
  struct Deflector {
    INode* node;
    FlameEmitter* emitter;
  };
  const std::vector<Deflector>& deflectors() const { return deflectors_; }
  /// The pass-2 snapshot of flame k's points and its accumulator.
  const Point3* pass2Points(int k) const { return pass2Points_[k]; }
  Point3& pass2Accumulator(int k) { return pass2Accumulators_[k]; }
  /// Gizmo samples of the build: one row of historyCount per gizmo (null rows for null gizmos).
  const std::vector<GizmoSample*>& gizmoHistory() const { return gizmoHistory_; }
  void setPanel(FirePanelLink* panel) { panel_ = panel; }

  // Shading data of the frame.
  const std::vector<FlameSegment>& segments() const { return segments_; }
  const Box3& fireBounds() const { return bounds_; }
  /// 0 the scanline caster, 1 the subdivision tree.
  RayCaster* rayCaster(int i) const { return rayCasters_[i]; }
  /// Puts another caster in slot i (the Fire owns it); for checking the
  /// casters against a reference.
  void replaceRayCaster(int i, RayCaster* caster);
  const PixelRecords& pixelRecords() const { return pixels_; }
  /// Whether the material-ID effect asked for the depth records this frame.
  bool wantsDepthRecords() const { return mtlEffectFlags_[0]; }
  /// While a renderer drives the fire step by step, Shade does nothing for
  /// camera rays (ray level 0).
  void setStepwiseActive(bool on) { stepwiseActive_ = on; }
  /// What a camera change asks of the shading: the casters learn the camera
  /// and the per-pixel records are made for the context's image.
  void prepareShading(RenderGlobalContext* rc);
  /// The flames along the camera-space segment p0-p1 (a camera ray starts
  /// at the fire's nearest depth; a parallel background ray spans the
  /// fire's box); null when there are none. The caller releases the list.
  SegmentHits* findHits(ShadeContext& sc, const Point3& p0, const Point3& p1, bool isBG);

  /// Refills the flame shape node from a viewport build at t (reset forgets
  /// the last build first).
  void rebuildShapeNode(bool reset, TimeValue t, ShapeRedraw redraw);
  /// Makes the flame shape node (reference 4) unless it exists: a flame
  /// shape on a node named from "IgnirexShapeNode", orange, locked, and the
  /// child of the emitter when there is exactly one.
  void buildShapeNode();
  /// Makes a vector helper node pointing along "Direction", "Length" long,
  /// and makes it the vector node (reference 15).
  void CreateVector();
  // IFireShapeNode
  INode* makeShapeNode() override;
  INode* currentShapeNode() override { return shapeNode_; }
  void refillShapeNode(TimeValue t) override { rebuildShapeNode(false, t, SHAPE_REDRAW_NONE); }

  /// Whether a render is in progress (between RenderBegin and RenderEnd).
  bool rendering() const { return rendering_; }
  /// The number of emitter nodes, and the first of them (null for none).
  int emitterNodeCount() const;
  INode* firstEmitterNode() const;

  /// Every parameter and the colour field's palettes to their defaults, with
  /// the evaluation counter raised so that nothing rebuilds meanwhile.
  void resetParamsAndPalettes();

  // Presets (IFirePresets): the blocks of a mask by parameter name, with the
  // four palettes when block 0 is in it.
  bool savePreset(const char* name, const char* file, bool atCurrentTime, int blockMask) override;
  /// Sets only values that differ, with the evaluation counter raised, then
  /// rebuilds the flame shape node when the fire updates it automatically.
  PresetLoadReport loadPreset(const char* name, const char* file, bool atCurrentTime,
                              int blockMask) override;
  std::string presetFile() override;
  bool setPresetFile(const std::string& file) override;
  std::vector<std::string> presetNames(const std::string& file) override;
  PresetImportReport importPresets(const std::string& source, const std::string& target,
                                   const std::vector<std::string>& names, bool overwrite,
                                   HWND owner) override;
  void showPresetsDialog(HWND owner) override;

  // Palettes (IFirePalettes): the colour field's, set as constants at time 0.
  std::vector<PaletteKnot> paletteKnots(int i, TimeValue t) override;
  bool setPaletteKnots(int i, const std::vector<PaletteKnot>& knots) override;
  int fieldMode() override;
  bool setFieldMode(int mode) override;

 private:
  friend class FireBuilder;
  /// With "Update type" automatic and nothing evaluating, rebuilds the shape node now.
  void automaticRebuild(ShapeRedraw redraw);
  /// Puts the shape node under the only emitter, at its transform before
  /// space warps; with several emitters or none, under the scene root.
  void placeShapeNode(TimeValue t);
  void parameterChanged(IParamBlock* block);
  void freeBuild();
  void freeBuildTables();
  bool isListedNode(RefTargetHandle target) const;
  IOResult loadLegacyChunk(ILoad* iload);
  void convertOldestFormat(IParamBlock* old, ILoad* iload);
  void convertBlockVersions(ILoad* iload);
  enum class ParamLoad { Set, Equal, Unreadable };
  /// A parameter's value at t as a preset line holds it.
  std::string formatParam(int id, TimeValue t);
  /// Sets a parameter at t from a preset line unless it holds that value.
  ParamLoad loadParam(int id, const std::string& text, TimeValue t);

  FireFrameParams params_;
  std::vector<FlameGenerator*> generators_;
  std::vector<Deflector> deflectors_;
  cNoise noise_;
  cColorField* colorField_ = nullptr;
  Texmap* texmap_ = nullptr;
  INode* shapeNode_ = nullptr;
  INode* vectorNode_ = nullptr;
  IParamBlock* legacyBlock_ = nullptr;

  // The build.
  FlameStore flames_;
  FlameInstance* instances_ = nullptr;
  int instanceCount_ = 0;
  int instancePointTotal_ = 0;
  int historyCount_ = 0;
  std::vector<INode*> gizmoNodes_;
  std::vector<GizmoSample*> gizmoHistory_;
  std::vector<Point3*> pass2Points_;
  std::vector<Point3> pass2Accumulators_;
  TimeValue builtTime_ = FIRE_NEVER_BUILT;
  BuildMode builtMode_ = BUILD_RENDER;
  bool hasBuild_ = false;

  int busyCount_ = 0;
  uint32_t changeStamp_ = 0;
  int threadCount_ = 1;
  ProgressWindow progress_;
  FirePanelLink* panel_ = nullptr;
  std::mutex shadeLock_;
  bool firstShadeCall_ = true;
  std::atomic<bool> shadePreparePending_{false};
  bool mtlEffectFlags_[2] = {false, false};
  std::atomic<bool> stepwiseActive_{false};
  FireStepShader stepShader_{this};
  bool rendering_ = false;
  std::vector<FlameSegment> segments_;
  Box3 bounds_;
  RayCaster* rayCasters_[2] = {nullptr, nullptr};
  PixelRecords pixels_;
  std::atomic<float> cameraCache_[9] = {};
};

class IFlameShape;
/// The flame shape interface of a node's base object, null when it is not a flame shape.
IFlameShape* flameShapeOf(INode* node);

/// Creates a Fire for the class descriptor.
Animatable* CreateFire(bool loading);
