#pragma once
/// \file The generator helper: turns a picked spline into flame polylines.
/// Either every spline of the picked shape becomes one polyline ("Original
/// spline"), or a comb of straight, bent, rotated and twisted flames grows
/// out of every spline ("Sub-splines"). The picked object may be another
/// generator helper, whose flames then serve as splines (combs of combs).
/// The shape flame generator copies the polylines into the fire.
///
/// Flames live in the helper's object space. Picking a spline places the
/// helper at the spline's node and makes it the spline's child, so the
/// spline's own points serve as the helper's.

#include <vector>

#include "frame/MultiBlock.h"
#include "host/creation.h"
#include "host/node_picking.h"
#include "host/object.h"
#include "host/shape.h"

/// Parameter ids of the generator helper.
enum GenParamId : int {
  GEN_ICON_SIZE = 0,          ///< "Icon size"
  GEN_SHOW_GIZMO = 1,         ///< "Show gizmo"
  GEN_SMART_UPDATE = 2,       ///< "Smart update"
  GEN_DISPLAY_FLAMES = 3,     ///< "Display flames" (percent)
  GEN_GENERATION_TYPE = 256,  ///< "Generation type": 0 "Original spline", 1 "Sub-splines"
  GEN_SWAP_NORMALS = 257,     ///< "Swap normals"
  GEN_PHASE = 258,            ///< "Phase"
  GEN_NUMBER_OF_FLAMES = 259,     ///< "Number of flames"
  GEN_NUMBER_OF_SEGMENTS = 260,   ///< "Number of segments"
  GEN_LENGTH = 261,               ///< "Length"
  GEN_FLAME_LENGTH_STEP = 262,    ///< "Flame length step"
  GEN_SPLINE_LENGTH_STEP = 263,   ///< "Spline length step"
  GEN_NOT_USED = 264,             ///< "<not used>"
  GEN_BEND_U = 265,               ///< "Bend U"
  GEN_BEND_V = 266,               ///< "Bend V"
  GEN_FLAME_BEND_U_STEP = 267,    ///< "Flame bend U step"
  GEN_FLAME_BEND_V_STEP = 268,    ///< "Flame bend V step"
  GEN_SPLINE_BEND_U_STEP = 269,   ///< "Spline bend U step"
  GEN_SPLINE_BEND_V_STEP = 270,   ///< "Spline bend V step"
  GEN_ROTATE_U = 271,             ///< "Rotate U"
  GEN_ROTATE_V = 272,             ///< "Rotate V"
  GEN_U_TURNS = 273,              ///< "U turns"
  GEN_V_TURNS = 274,              ///< "V turns"
};

constexpr int GEN_BLOCK_COUNT = 2;
constexpr int GEN_PARAM_VERSION = 1;
/// Reference slots: the picked node and the two blocks.
enum GenRef : int { GEN_REF_SOURCE = 1, GEN_REF_GENERAL = 10, GEN_REF_PARAMETERS = 11, GEN_REF_COUNT = 15 };

/// The block descriptions of the helper, "General" and "Parameters".
extern MBBlockDesc* const GenBlockDescs[GEN_BLOCK_COUNT];

/// The helper's parameters as of the last refresh.
struct GenParams {
  float iconSize = 10.0f;
  int showGizmo = 1;
  int smartUpdate = 1;
  int displayFlames = 100;
  int generationType = 1;
  int swapNormals = 0;
  float phase = 0.0f;
  int numberOfFlames = 10;
  int numberOfSegments = 5;
  float length = 10.0f;
  float flameLengthStep = 0.0f;
  float splineLengthStep = 0.0f;
  float bendU = 0.0f, bendV = 0.0f;
  float flameBendUStep = 0.0f, flameBendVStep = 0.0f;
  float splineBendUStep = 0.0f, splineBendVStep = 0.0f;
  float rotateU = 0.0f, rotateV = 0.0f;
  float uTurns = 0.0f, vTurns = 0.0f;
};

/// The helper's flames: `flameCount` polylines of `pointsPerFlame` points
/// each in the helper's object space, spline-major (flame index = spline
/// index × `flamesPerSpline` + index along the spline).
struct GenFlameSet {
  int flamesPerSpline = 0;
  int flameCount = 0;
  int segmentCount = 0;
  int pointsPerFlame = 0;
  int64_t totalPoints = 0;
  std::vector<Point3> points;

  const Point3* flame(int j) const { return points.data() + size_t(j) * size_t(pointsPerFlame); }
  Point3* flame(int j) { return points.data() + size_t(j) * size_t(pointsPerFlame); }
  void clear() { *this = GenFlameSet(); }
};

/// Wraps a phase into [0, 1) (non-finite values give 0).
float wrapUnit(float u);

/// Carries the normal N along `spline` from curve parameter p up to
/// `target` in steps of `step`, turning it with the tangent so that it stays
/// perpendicular to the curve; p ends where the walk stopped.
void transportNormal(const Spline3D& spline, Point3& N, float& p, float step, float target);

class IgnirexGen : public Object, public MultiBlock, public INodePicking {
 public:
  /// `created`: placed already (a clone or a loaded helper), not waiting for its creation click.
  explicit IgnirexGen(bool created);
  ~IgnirexGen() override;

  // Class identity.
  Class_ID ClassID() override;
  SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
  void GetClassName(std::string& name) override { name = "IgnirexGen"; }
  std::string NodeNameBase() override { return "IgnirexGen_"; }
  void* GetInterface(uint32_t id) override;

  // The object.
  ObjectState Eval(TimeValue t) override;
  Interval ObjectValidity(TimeValue t) override;
  void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
  void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
  int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
  int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p,
              ViewExp* vpt) override;
  CreateMouseCallBack* GetCreateMouseCallBack() override;
  ReferenceTarget* Clone(RemapDir& remap) override;

  // References and sub-animations.
  int NumRefs() override { return refs.size(); }
  RefTargetHandle GetReference(int i) override { return refs.target(i); }
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;
  int NumSubs() override { return 1; }
  Animatable* SubAnim(int i) override;
  std::string SubAnimName(int i) override;

  // Persistence.
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
  /// After the scene load: the block conversion, then the flames.
  void proc(ILoad* iload) override;

  // MultiBlock owner hooks.
  int GetVersion() override { return GEN_PARAM_VERSION; }
  void MakeBlockRef(int refIndex, IParamBlock* block) override;
  void ReplaceBlockRef(int refIndex, IParamBlock* block) override;

  // Picking the spline: role "spline".
  std::vector<std::string> PickRoles() override { return {"spline"}; }
  bool PickNode(const std::string& role, INode* node, std::string& reason) override;
  std::vector<INode*> PickedNodes(const std::string& role) override;
  /// Whether a node may be picked: its object converts to a spline shape, or
  /// it is another generator helper.
  bool acceptsSource(INode* node, std::string& reason);

  // For the shape generator and other helpers.
  /// Rebuilds the flames at t unless they are current or an interactive
  /// edit is in progress with "Smart update" on.
  void updateFlames(TimeValue t);
  void rebuildFlames(TimeValue t);
  const GenFlameSet& flameSet() const { return flames_; }
  const GenParams& params() const { return params_; }
  INode* sourceNode() const { return sourceNode_; }
  /// The helper's own node, as the last display call gave it (or as found in the scene).
  INode* ownNode();
  /// One open spline of corner knots per flame of the current flame set.
  void exportAsShape(BezierShape& shape) const;
  TimeValue lastBuildTime() const { return lastBuildTime_; }
  bool created() const { return created_; }
  void setCreated() { created_ = true; }
  /// Refreshes the parameter cache at t.
  void refreshParams(TimeValue t);

 private:
  bool fetchSplines(TimeValue t);
  void sampleSplines();
  void growCombs();
  void computeBox();
  /// Room for `perSpline` flames of the current point count on every spline; false when refused.
  bool allocateFlames(int perSpline);
  /// Where the host's change messages from the blocks and the picked node lead.
  void blockChanged(IParamBlock* block);
  void sourceChanged(PartID partID);

  GenParams params_;
  INode* sourceNode_ = nullptr;
  INode* ownNode_ = nullptr;
  BezierShape splines_;
  GenFlameSet flames_;
  Box3 localBox_;
  TimeValue lastBuildTime_ = TIME_NegInfinity;
  bool created_ = false;
  bool settingValues_ = false;
  bool loadingFlag_ = false;
  bool shapeChanging_ = false;
  bool building_ = false;
};

/// Creates a generator helper for the class descriptor.
Animatable* CreateIgnirexGen(bool loading);
