// The generator helper as a host object: references, change messages,
// picking its spline, cloning and persistence.
#include "helpers/IgnirexGen.h"

#include <new>

#include "frame/ClassIds.h"
#include "helpers/CopyBlock.h"
#include "host/core.h"
#include "host/diag.h"
#include "host/node.h"
#include "host/scene.h"

namespace {
constexpr const char* UNIT = "CorvoGen";
/// Chunk of the helper's reference list, and the two empty chunks after it.
constexpr uint16_t GEN_REFLIST_CHUNK = 0x9193;
constexpr uint16_t GEN_EMPTY_CHUNK_A = 256;
constexpr uint16_t GEN_EMPTY_CHUNK_B = 257;

TimeValue now() { return GetCOREInterface()->GetTime(); }

// Gives the generator helper at the base of the node's object, or null for a null node, a node
// without an object, or another class. The class ID test is what permits the static_cast.
IgnirexGen* generatorOf(INode* node) {
  Object* o = node && node->GetObjectRef() ? node->GetObjectRef()->FindBaseObject() : nullptr;
  return o && o->ClassID() == GENERATOR_HELPER_CLASS_ID ? static_cast<IgnirexGen*>(o) : nullptr;
}

/// Parameters whose change rebuilds the flames ("Icon size", "Smart update"
/// and "<not used>" do not).
bool rebuildsFlames(int id) {
  // "<not used>" is 264 and falls into the gap between the two ranges, 256 to 263 and 265 to 274.
  return id == GEN_SHOW_GIZMO || id == GEN_DISPLAY_FLAMES ||
         (id >= GEN_GENERATION_TYPE && id <= GEN_SPLINE_LENGTH_STEP) ||
         (id >= GEN_BEND_U && id <= GEN_V_TURNS);
}
}  // namespace

// A helper made for loading counts as created, because no creation click will follow. Failed
// allocation gives null.
Animatable* CreateIgnirexGen(bool loading) { return new (std::nothrow) IgnirexGen(loading); }

IgnirexGen::IgnirexGen(bool created) : MultiBlock(GenBlockDescs, GEN_BLOCK_COUNT), created_(created) {
  refs.setup(GEN_REF_COUNT, GEN_REFLIST_CHUNK, this);
  CreateBlocks();
  // Every parameter takes its description's default ("<not used>" too, which
  // the cache does not hold); the cache's values follow, as a fresh helper
  // shows them.
  settingValues_ = true;
  // While settingValues_ is up, NotifyRefChanged drops change messages from the blocks, so none of
  // the writes below starts a rebuild or tells dependents.
  ResetParamsToDefaults();
  const GenParams& p = params_;
  SetPBValue(GEN_ICON_SIZE, 0, p.iconSize);
  SetPBValue(GEN_SHOW_GIZMO, 0, p.showGizmo);
  SetPBValue(GEN_SMART_UPDATE, 0, p.smartUpdate);
  SetPBValue(GEN_DISPLAY_FLAMES, 0, p.displayFlames);
  SetPBValue(GEN_GENERATION_TYPE, 0, p.generationType);
  SetPBValue(GEN_SWAP_NORMALS, 0, p.swapNormals);
  SetPBValue(GEN_PHASE, 0, p.phase);
  SetPBValue(GEN_NUMBER_OF_FLAMES, 0, p.numberOfFlames);
  SetPBValue(GEN_NUMBER_OF_SEGMENTS, 0, p.numberOfSegments);
  SetPBValue(GEN_LENGTH, 0, p.length);
  SetPBValue(GEN_FLAME_LENGTH_STEP, 0, p.flameLengthStep);
  SetPBValue(GEN_SPLINE_LENGTH_STEP, 0, p.splineLengthStep);
  SetPBValue(GEN_BEND_U, 0, p.bendU);
  SetPBValue(GEN_BEND_V, 0, p.bendV);
  SetPBValue(GEN_FLAME_BEND_U_STEP, 0, p.flameBendUStep);
  SetPBValue(GEN_FLAME_BEND_V_STEP, 0, p.flameBendVStep);
  SetPBValue(GEN_SPLINE_BEND_U_STEP, 0, p.splineBendUStep);
  SetPBValue(GEN_SPLINE_BEND_V_STEP, 0, p.splineBendVStep);
  SetPBValue(GEN_ROTATE_U, 0, p.rotateU);
  SetPBValue(GEN_ROTATE_V, 0, p.rotateV);
  SetPBValue(GEN_U_TURNS, 0, p.uTurns);
  SetPBValue(GEN_V_TURNS, 0, p.vTurns);
  settingValues_ = false;
  computeBox();
}

IgnirexGen::~IgnirexGen() { DeleteAllRefsFromMe(); }

Class_ID IgnirexGen::ClassID() { return GENERATOR_HELPER_CLASS_ID; }

void* IgnirexGen::GetInterface(uint32_t id) {
  // The cast has to come before the conversion to void*: with several base classes, the
  // INodePicking part need not lie at the same address as the whole object.
  if (id == NODE_PICKING_INTERFACE) return static_cast<INodePicking*>(this);
  return Object::GetInterface(id);
}

void IgnirexGen::refreshParams(TimeValue t) {
  GenParams& p = params_;
  // Generic, so one form serves both the int and the float fields. The validity interval is not
  // kept; ObjectValidity goes by the last build time instead.
  auto get = [&](int id, auto& value) {
    Interval valid = FOREVER;
    GetPBValue(id, t, value, valid);
  };
  get(GEN_ICON_SIZE, p.iconSize);
  get(GEN_SHOW_GIZMO, p.showGizmo);
  get(GEN_SMART_UPDATE, p.smartUpdate);
  get(GEN_DISPLAY_FLAMES, p.displayFlames);
  get(GEN_GENERATION_TYPE, p.generationType);
  get(GEN_SWAP_NORMALS, p.swapNormals);
  get(GEN_PHASE, p.phase);
  get(GEN_NUMBER_OF_FLAMES, p.numberOfFlames);
  get(GEN_NUMBER_OF_SEGMENTS, p.numberOfSegments);
  get(GEN_LENGTH, p.length);
  get(GEN_FLAME_LENGTH_STEP, p.flameLengthStep);
  get(GEN_SPLINE_LENGTH_STEP, p.splineLengthStep);
  get(GEN_BEND_U, p.bendU);
  get(GEN_BEND_V, p.bendV);
  get(GEN_FLAME_BEND_U_STEP, p.flameBendUStep);
  get(GEN_FLAME_BEND_V_STEP, p.flameBendVStep);
  get(GEN_SPLINE_BEND_U_STEP, p.splineBendUStep);
  get(GEN_SPLINE_BEND_V_STEP, p.splineBendVStep);
  get(GEN_ROTATE_U, p.rotateU);
  get(GEN_ROTATE_V, p.rotateV);
  get(GEN_U_TURNS, p.uTurns);
  get(GEN_V_TURNS, p.vTurns);
}

// The helper is its own result. updateFlames may decline to rebuild during an interactive edit, so
// the flames handed out can be older than t.
ObjectState IgnirexGen::Eval(TimeValue t) {
  updateFlames(t);
  return ObjectState(this);
}

// A single instant, the last build, whatever time is asked for.
Interval IgnirexGen::ObjectValidity(TimeValue) { return Interval(lastBuildTime_, lastBuildTime_); }

// Uses the remembered node, set here or by Display. Otherwise it scans the scene for the first
// node whose base object is this helper, and does so on every call until one is found. Null means
// the helper has no node yet.
INode* IgnirexGen::ownNode() {
  if (ownNode_) return ownNode_;
  Scene& scene = GetCOREInterface()->GetScene();
  for (int i = 0; i < scene.NumNodes(); ++i) {
    INode* n = scene.GetNode(i);
    if (n && n->GetObjectRef() && n->GetObjectRef()->FindBaseObject() == this) return ownNode_ = n;
  }
  return nullptr;
}

void IgnirexGen::MakeBlockRef(int refIndex, IParamBlock* block) {
  MakeRefByID(FOREVER, refIndex, block);
}

void IgnirexGen::ReplaceBlockRef(int refIndex, IParamBlock* block) {
  ReplaceReference(refIndex, block, true);
}

// Takes over a new reference target and keeps sourceNode_ or the block table in step with refs. A
// new source node normally moves the helper and rebuilds the flames; while loadingFlag_ is up it
// does neither, and the rebuild waits for proc.
void IgnirexGen::SetReference(int i, RefTargetHandle target) {
  if (i == GEN_REF_SOURCE) {
    // Only a node can be the picked one: a damaged file may hold anything here.
    sourceNode_ = dynamic_cast<INode*>(target);
    // Stores the checked pointer, not target, so a target of the wrong type leaves both the slot
    // and sourceNode_ null.
    refs.set(i, sourceNode_, i);
    if (sourceNode_ && !loadingFlag_) {
      // The helper starts where the spline is; as its child it follows it from then on.
      const TimeValue t = now();
      if (INode* own = ownNode(); own && own != sourceNode_) own->SetNodeTM(t, sourceNode_->GetNodeTM(t));
      rebuildFlames(t);
    }
  } else if (i == GEN_REF_GENERAL || i == GEN_REF_PARAMETERS) {
    auto* block = dynamic_cast<IParamBlock*>(target);
    // Slots 10 and 11 become blocks 0 and 1.
    SetBlock(i - GEN_REF_GENERAL, block);
    refs.set(i, block, i);
  } else if (i >= 0 && i < refs.size()) {
    refs.set(i, nullptr, i);  // the other slots stay empty
  }
}

// Messages from the picked node are handled first and stop here. Those from the helper's own
// blocks are answered or lead to blockChanged, and anything else passes with REF_SUCCEED. partID
// holds change flags for REFMSG_CHANGE but the address of a query structure for the name and
// dimension messages.
RefResult IgnirexGen::NotifyRefChanged(const Interval&, RefTargetHandle target, PartID& partID,
                                       RefMessage message) {
  // Reading the parameters and the source during a rebuild can send messages back here; they are
  // dropped so that the rebuild does not set off another.
  if (building_) return REF_STOP;
  if (target && target == static_cast<RefTargetHandle>(sourceNode_)) {
    switch (message) {
      case REFMSG_TARGET_DELETED:
        sourceNode_ = nullptr;
        // The slot is emptied together with the pointer so that neither keeps the deleted node;
        // the rebuild then finds no source and clears the flames.
        refs.set(GEN_REF_SOURCE, nullptr, GEN_REF_SOURCE);
        rebuildFlames(now());
        break;
      case REFMSG_CHANGE:
        sourceChanged(partID);
        break;
      // An edit of the shape runs from this message to the next REFMSG_NODE_WSCACHE_UPDATE. In
      // between, sourceChanged holds rebuilds back if "Smart update" is on, and the cache update
      // makes up for them with one rebuild. Cache updates outside such an edit are ignored.
      case REFMSG_SHAPE_START_CHANGE:
        shapeChanging_ = true;
        break;
      case REFMSG_NODE_WSCACHE_UPDATE:
        if (shapeChanging_) {
          shapeChanging_ = false;
          rebuildFlames(now());
          NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
        }
        break;
      default:
        break;
    }
    // What the helper's own dependents hear of it, the helper says itself.
    return REF_STOP;
  }
  auto* block = dynamic_cast<IParamBlock*>(target);
  // A target that is not a block, or is not one of this helper's blocks, ends up as -1.
  const int b = block ? indexOfBlock(block) : -1;
  if (b < 0) return REF_SUCCEED;
  switch (message) {
    case REFMSG_GET_PARAM_NAME: {
      auto* query = reinterpret_cast<GetParamName*>(partID);
      if (query) query->name = paramName(b, query->index);
      return REF_STOP;
    }
    case REFMSG_GET_PARAM_DIM: {
      auto* query = reinterpret_cast<GetParamDim*>(partID);
      if (query) query->dimension = DEFAULT_DIM;
      return REF_STOP;
    }
    case REFMSG_GET_PARAM_LIMITS:
      answerLimits(block, partID);
      return REF_STOP;
    case REFMSG_CHANGE:
      if (settingValues_) return REF_STOP;
      blockChanged(block);
      return REF_STOP;
    default:
      return REF_SUCCEED;
  }
}

// Dependents hear of every change, including one such as "Icon size" that leaves the flames as
// they are.
void IgnirexGen::blockChanged(IParamBlock* block) {
  if (rebuildsFlames(lastChangedId(block))) rebuildFlames(now());
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

void IgnirexGen::sourceChanged(PartID partID) {
  if (!(partID & (PART_TOPO | PART_GEOM))) return;
  // Marks the flames as stale before the possible early return below. Without it, updateFlames
  // would find the time unchanged after the interaction and keep the old flames.
  lastBuildTime_ = TIME_NegInfinity;
  const bool interactive = GetCOREInterface()->GetHostState() & HOST_STATE_INTERACTING;
  if (params_.smartUpdate && (interactive || shapeChanging_)) return;
  rebuildFlames(now());
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

// Only block 1, "Parameters", is offered as a sub-animation, in line with NumSubs; any other index
// is reported and gives null.
Animatable* IgnirexGen::SubAnim(int i) {
  if (i != 0) {
    assert1(__LINE__, UNIT, "sub-animation index");
    return nullptr;
  }
  return GetBlock(1);
}

std::string IgnirexGen::SubAnimName(int i) {
  if (i != 0) return {};
  const char* name = blockName(1);
  return name ? name : "";
}

bool IgnirexGen::acceptsSource(INode* node, std::string& reason) {
  // Has to come before the comparison with ownNode(), which is also null for a helper without a
  // node: two nulls would compare equal and give the wrong reason.
  if (!node) {
    reason = "no node";
    return false;
  }
  INode* own = ownNode();
  if (node == own) {
    reason = "a generator helper cannot pick itself";
    return false;
  }
  // Following the chain of picked helpers must not come back here.
  int depth = 0;
  // If A has picked B and B has picked this helper, picking A visits A, B and then this, and is
  // refused. The depth limit ends the walk when the chain loops among other helpers and never
  // reaches this one.
  for (IgnirexGen* g = generatorOf(node); g; g = generatorOf(g->sourceNode())) {
    if (g == this || ++depth > 1000) {
      reason = "picking '" + node->GetName() + "' would make the helpers pick each other in a loop";
      return false;
    }
  }
  // Another helper is accepted without evaluating it, even if it has no flames yet.
  if (generatorOf(node)) return true;
  Object* obj = node->EvalWorldState(now()).obj;
  if (obj && obj->SuperClassID() == SHAPE_CLASS_ID && obj->CanConvertToType(splineShapeClassID))
    return true;
  reason = "only shapes that convert to splines and other generator helpers can be picked";
  return false;
}

// Checks the role, then that the helper is placed, then the node, and changes nothing in the
// references until all three pass. Each refusal fills reason.
bool IgnirexGen::PickNode(const std::string& role, INode* node, std::string& reason) {
  if (role != "spline") {
    reason = "unknown role '" + role + "' (spline)";
    return false;
  }
  // A helper that has a node in the scene has been placed, whoever placed it.
  if (!created_ && ownNode()) created_ = true;
  if (!created_) {
    reason = "You must first create the IgnirexGen object";
    return false;
  }
  if (!acceptsSource(node, reason)) return false;
  // Goes through SetReference, which moves the helper to the picked node and rebuilds the flames;
  // attaching it as that node's child comes after the move.
  ReplaceReference(GEN_REF_SOURCE, node, false);
  if (INode* own = ownNode()) node->AttachChild(own, true);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  GetCOREInterface()->ForceCompleteRedraw();
  return true;
}

std::vector<INode*> IgnirexGen::PickedNodes(const std::string& role) {
  if (role == "spline" && sourceNode_) return {sourceNode_};
  return {};
}

// The copy receives the parameters, with their keys, and the cached values, but neither the picked
// node nor the flames. It counts as created, so PickNode will accept a spline for it at once.
ReferenceTarget* IgnirexGen::Clone(RemapDir&) {
  auto* copy = new (std::nothrow) IgnirexGen(true);
  if (!copy) return nullptr;
  copy->settingValues_ = true;
  // Block changes are muted here as in the constructor, so copying does not trigger a rebuild per
  // parameter.
  for (int b = 0; b < GEN_BLOCK_COUNT; ++b) copyBlockValues(GetBlock(b), copy->GetBlock(b));
  copy->settingValues_ = false;
  copy->params_ = params_;
  return copy;
}

IOResult IgnirexGen::Save(ISave* isave) {
  IOResult res = saveLayout(isave);
  if (res != IO_OK) return res;
  for (uint16_t id : {GEN_EMPTY_CHUNK_A, GEN_EMPTY_CHUNK_B}) {
    isave->BeginChunk(id);
    isave->EndChunk();
  }
  return IO_OK;
}

IOResult IgnirexGen::Load(ILoad* iload) {
  IOResult res = loadLayout(iload);
  if (res != IO_OK) return res;
  if (refs.size() != GEN_REF_COUNT) return IO_ERROR;  // not a list this class saved
  // Stays up until proc, which runs after the scene load.
  loadingFlag_ = true;
  created_ = true;
  // Closes each remaining chunk without reading it, which covers the two empty ones from Save.
  // Only IO_END counts as a normal end; any other result fails the load.
  while ((res = iload->OpenChunk()) == IO_OK)
    if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  return res == IO_END ? IO_OK : IO_ERROR;
}

void IgnirexGen::proc(ILoad* iload) {
  // The blocks are converted first, because the rebuild reads its parameters from them.
  PostLoadConvert(iload);
  loadingFlag_ = false;
  rebuildFlames(now());
}
