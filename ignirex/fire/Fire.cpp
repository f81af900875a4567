/*
 * Implements the fire as an atmospheric object of the host: its references, its parameter changes
 * and the decision when its flames must be built again. SetReference turns emitter nodes into
 * generators and deflector nodes into deflector entries, and keeps typed pointers to the fixed
 * references. NotifyRefChanged sorts incoming messages; where a change affects the flames it
 * resets builtTime_ and asks for an automatic rebuild. NeedsRebuild compares builtTime_ and
 * builtMode_ with what is wanted, so these two fields carry the state of the build between the
 * message handlers and the callers that build.
 */
#include "fire/Fire.h"

#include <cstdlib>
#include <new>

#include "color/ColorField.h"
#include "fire/FirePanelLink.h"
#include "fire/GizmoRestore.h"
#include "flames/FlameGenerator.h"
#include "frame/ClassIds.h"
#include "frame/ResourceString.h"
#include "frame/Resources.h"
#include "helpers/FlameShapeLink.h"
#include "helpers/FlameVector.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/diag.h"
#include "host/node.h"
#include "host/pixel_layers.h"
#include "host/undo.h"
#include "render/March.h"
#include "render/RayCasters.h"
#include "render/ScanlineCaster.h"
#include "render/SubdivTree.h"

namespace {
constexpr const char* UNIT = "Fire";
constexpr uint32_t STATE_INTERACTIVE = HOST_STATE_INTERACTING;

// Looks beneath the modifiers on the node. Null when there is no node, or no object on it.
Object* baseObjectOf(INode* node) {
  Object* o = node ? node->GetObjectRef() : nullptr;
  return o ? o->FindBaseObject() : nullptr;
}

// A std::string must not be made from a null pointer, so text that is not found becomes empty.
std::string stringOrEmpty(const char* s) { return s ? s : ""; }

// Below this "Step size", rays through a fire of a campfire's depth (about 40
// units) would take more than the march's most samples per ray.
constexpr double FINE_STEP = 0.01;

// What the march makes of a fine "Step size", for the host to tell where a
// file sets one.
void describeStepWidening(const MBBlockDesc* d, GetParamLimits* query) {
  // The query's index is a position in the block's descriptor, not a parameter id, so it is
  // range-checked and then looked up.
  if (!d || !query || query->index < 0 || query->index >= d->count() || d->ids()[query->index] != PB_STEP_SIZE)
    return;
  query->adjustedBelow = FINE_STEP;
  query->adjustment = "a ray takes at most " + std::to_string(FireMarch::MAX_RAY_SAMPLES) +
                      " steps through the fire; where this step would take more, the ray's steps are "
                      "widened to fit";
}
}  // namespace

// The class is checked before the interface is asked for, so nodes carrying other objects give
// null.
IFlameShape* flameShapeOf(INode* node) {
  Object* o = baseObjectOf(node);
  if (!o || o->ClassID() != FLAME_SHAPE_CLASS_ID) return nullptr;
  return static_cast<IFlameShape*>(o->GetInterface(FLAME_SHAPE_INTERFACE));
}

// Null when memory runs out.
Animatable* CreateFire(bool loading) { return new (std::nothrow) Fire(loading); }

Fire::Fire(bool loading) : MultiBlock(FireBlockDescs, FIRE_BLOCK_COUNT) {
  refs.setup(FIRE_FIXED_SLOTS, FIRE_REFLIST_CHUNK, this);
  progress_.module = ModuleInstance;
  progress_.templateId = 102;
  CreateBlocks();
  // A fire being loaded gets no default colour field and no reset; its references arrive through
  // SetReference.
  if (!loading) {
    auto* field =
        static_cast<cColorField*>(CreateInstance(COLOR_MODEL_SUPER_CLASS_ID, COLORFIELD_CLASS_ID));
    // The field has to be referenced before the reset, which resets it only when colorField_ is
    // set.
    if (field) MakeRefByID(FOREVER, FIRE_REF_COLOR_FIELD, field);
    resetParamsAndPalettes();
  }
  // Either caster may be null after a failed allocation, so users of the array test for it.
  rayCasters_[0] = new (std::nothrow) ScanlineCaster;
  rayCasters_[1] = new (std::nothrow) SubdivTree;
  int processors = GetCOREInterface()->NumberOfProcessors();
  threadCount_ = processors < 2 ? 1 : processors;
}

Fire::~Fire() {
  // The flame shape object keeps a pointer to its fire; it must forget it.
  if (IFlameShape* shape = flameShapeOf(shapeNode_)) shape->fireGone();
  if (panel_) panel_->fireDeleted();
  // Flame records point to their generators, so the build goes before the generators are deleted.
  freeBuild();
  freeBuildTables();
  for (FlameGenerator* g : generators_) delete g;
  generators_.clear();
  for (RayCaster*& caster : rayCasters_) {
    delete caster;
    caster = nullptr;
  }
}

Class_ID Fire::ClassID() { return FIRE_CLASS_ID; }

void Fire::GetClassName(std::string& name) {
  name = stringOrEmpty(ResourceString(IDS_FIRE_CLASS_NAME));
}

std::string Fire::GetName() { return stringOrEmpty(ResourceString(IDS_FIRE_CLASS_NAME)); }

Animatable* Fire::SubAnim(int i) {
  // Index 0 is the colour field and 1 to FIRE_BLOCK_COUNT are the blocks, so FIRE_BLOCK_COUNT
  // itself is valid. SubAnimName uses the same numbering.
  if (i < 0 || i > FIRE_BLOCK_COUNT) {
    assert1(__LINE__, UNIT, "sub-animation index");
    return nullptr;
  }
  return i == 0 ? static_cast<Animatable*>(colorField_) : GetBlock(i - 1);
}

std::string Fire::SubAnimName(int i) {
  if (i < 0 || i > FIRE_BLOCK_COUNT) {
    assert1(__LINE__, UNIT, "sub-animation index");
    return {};
  }
  return i == 0 ? "Color field" : stringOrEmpty(blockName(i - 1));
}

// Each pointer is cast to its interface before it becomes void*, because with several base classes
// the addresses differ. The caller must cast back to exactly that interface.
void* Fire::GetInterface(uint32_t id) {
  if (id == FIRE_BUILD_INTERFACE) return static_cast<IFireBuild*>(this);
  if (id == NODE_PICKING_INTERFACE) return static_cast<INodePicking*>(this);
  if (id == FIRE_PRESETS_INTERFACE) return static_cast<IFirePresets*>(this);
  if (id == FIRE_PALETTES_INTERFACE) return static_cast<IFirePalettes*>(this);
  if (id == FIRE_SHAPE_NODE_INTERFACE) return static_cast<IFireShapeNode*>(this);
  if (id == ATMOS_PIXEL_LAYERS_INTERFACE) return static_cast<IAtmosPixelLayers*>(&pixels_);
  if (id == STEP_SHADER_INTERFACE) return static_cast<StepShaderAccess*>(&stepShader_);
  if (id == SUBMAP_INTERFACE) return static_cast<ISubMap*>(this);
  return Atmospheric::GetInterface(id);
}

void Fire::SetSubTexmap(int i, Texmap* map) {
  // There is a single map slot, number 0.
  if (i != 0) return;
  ReplaceReference(FIRE_REF_TEXMAP, map);
  // Where the flames are born changes with the map.
  builtTime_ = FIRE_NEVER_BUILT;
  automaticRebuild(SHAPE_REDRAW_NONE);
}

void Fire::MakeBlockRef(int refIndex, IParamBlock* block) { MakeRefByID(FOREVER, refIndex, block); }

void Fire::ReplaceBlockRef(int refIndex, IParamBlock* block) {
  ReplaceReference(refIndex, block, true);
}

bool Fire::isListedNode(RefTargetHandle target) const {
  int i = refs.indexOf(target);
  // A target that is not found gives a negative index and is refused by the same test as the fixed
  // slots.
  if (i < FIRE_FIXED_SLOTS) return false;
  int type = TypedRefList::decodeType(refs.get(i));
  return type == FIRE_TYPE_EMITTER || type == FIRE_TYPE_GIZMO || type == FIRE_TYPE_DEFLECTOR;
}

// Runs in a fixed order: find the role of the new target, store it, remove what belonged to the
// old target, then create what the new one needs. Setting the same node again therefore replaces
// its generator instead of adding a second one.
void Fire::SetReference(int i, RefTargetHandle target) {
  // The old target and its stored type are read now because refs.set overwrites them below.
  RefTargetHandle old = refs.target(i);
  int stored = refs.get(i);
  // In a fixed slot the slot number serves as the type.
  int type = i;
  // Targets are checked, not assumed: a damaged scene file may put anything anywhere.
  INode* node = dynamic_cast<INode*>(target);
  if (i == FIRE_REF_LEGACY_BLOCK) {
    legacyBlock_ = dynamic_cast<IParamBlock*>(target);
  } else if (i == FIRE_REF_TEXMAP) {
    texmap_ = dynamic_cast<Texmap*>(target);
  } else if (i == FIRE_REF_SHAPE_NODE) {
    shapeNode_ = node;
  } else if (i >= FIRE_REF_FIRST_BLOCK && i < FIRE_REF_FIRST_BLOCK + FIRE_BLOCK_COUNT) {
    SetBlock(i - FIRE_REF_FIRST_BLOCK, dynamic_cast<IParamBlock*>(target));
  } else if (i == FIRE_REF_COLOR_FIELD) {
    colorField_ = dynamic_cast<cColorField*>(target);
    if (colorField_) colorField_->setOwner(this);
  } else if (i == FIRE_REF_VECTOR_NODE) {
    vectorNode_ = node;
  } else if (i >= FIRE_REF_FIRST_UNUSED && target) {
    // A new list entry is a gizmo if its base object is of a gizmo class, otherwise an emitter. A
    // deflector is never guessed here; it needs a stored type or its fixed slot.
    Object* base = baseObjectOf(node);
    type = base && IsGizmoClass(base->ClassID()) ? FIRE_TYPE_GIZMO : FIRE_TYPE_EMITTER;
  }
  // A type already stored wins over the guess, so an entry recorded as a deflector stays one.
  if (stored != REF_TYPE_FREE && i < refs.size()) type = TypedRefList::decodeType(stored);
  // Emitters, gizmos and deflectors are nodes, in the list or in a fixed
  // slot whose number is their type; anything else has no role.
  const bool nodeRole = type == FIRE_TYPE_EMITTER || type == FIRE_TYPE_GIZMO || type == FIRE_TYPE_DEFLECTOR;
  // With the type set to free, the target is still stored but no generator or deflector is made
  // for it.
  if (target && !node && (i >= FIRE_FIXED_SLOTS || nodeRole)) type = REF_TYPE_FREE;
  refs.set(i, target, type);

  // The old target's generator or deflector goes with it.
  if (old) {
    for (size_t g = 0; g < generators_.size(); ++g) {
      if (static_cast<RefTargetHandle>(generators_[g]->node) == old) {
        delete generators_[g];
        generators_.erase(generators_.begin() + g);
        break;
      }
    }
    for (size_t d = 0; d < deflectors_.size(); ++d) {
      if (static_cast<RefTargetHandle>(deflectors_[d].node) == old) {
        deflectors_.erase(deflectors_.begin() + d);
        break;
      }
    }
  }
  if (type == FIRE_TYPE_EMITTER && node) {
    FlameGenerator* g = createGenerator(node, this);
    if (g) {
      // The count is taken before the push, so the first generator is seeded with 0, the second
      // with 1.
      g->seed = GeneratorSeed(int(generators_.size()));
      generators_.push_back(g);
    }
  } else if (type == FIRE_TYPE_DEFLECTOR && node) {
    deflectors_.push_back({node, nullptr});
  }
  // The panel is refreshed last, when references, generators and deflectors agree again.
  if (panel_ && (type == FIRE_TYPE_EMITTER || type == FIRE_TYPE_GIZMO || type == FIRE_REF_TEXMAP ||
                 type == FIRE_REF_VECTOR_NODE || type == FIRE_TYPE_DEFLECTOR)) {
    panel_->refreshNodeLists();
    if (type == FIRE_REF_VECTOR_NODE) panel_->updateVectorStatus();
    if (type == FIRE_TYPE_EMITTER) panel_->refreshEnables();
  }
}

// Does nothing in the other update modes or while the busy count is raised. A builtTime_ reset by
// the caller stays reset, so NeedsRebuild still reports the stale build later.
void Fire::automaticRebuild(ShapeRedraw redraw) {
  if (params_.updateType == UPDATE_AUTOMATIC && busyCount_ == 0)
    rebuildShapeNode(true, GetCOREInterface()->GetTime(), redraw);
}

RefResult Fire::NotifyRefChanged(const Interval&, RefTargetHandle target, PartID& partID,
                                 RefMessage message) {
  Interface* ip = GetCOREInterface();
  switch (message) {
    case REFMSG_TARGET_DELETED: {
      // The single references are cleared directly, and their slots keep the slot number as type.
      if (target == static_cast<RefTargetHandle>(shapeNode_)) {
        shapeNode_ = nullptr;
        refs.set(FIRE_REF_SHAPE_NODE, nullptr, FIRE_REF_SHAPE_NODE);
      } else if (target == texmap_) {
        texmap_ = nullptr;
        refs.set(FIRE_REF_TEXMAP, nullptr, FIRE_REF_TEXMAP);
        if (panel_) panel_->refreshNodeLists();
      } else if (target == static_cast<RefTargetHandle>(vectorNode_)) {
        vectorNode_ = nullptr;
        refs.set(FIRE_REF_VECTOR_NODE, nullptr, FIRE_REF_VECTOR_NODE);
        if (panel_) panel_->updateVectorStatus();
      } else {
        int i = refs.indexOf(target);
        if (i >= 0) {
          // Must be asked before SetReference clears the entry, after which the target can no
          // longer be found. Going through SetReference also removes the node's generator or
          // deflector.
          bool listed = isListedNode(target);
          SetReference(i, nullptr);
          if (listed) automaticRebuild(SHAPE_REDRAW_COMPLETE);
        }
      }
      break;
    }
    case REFMSG_CHANGE: {
      // The shape node shows this fire's own flames; reacting to it would let a rebuild trigger
      // the next one.
      if (target == static_cast<RefTargetHandle>(shapeNode_)) break;
      if (target == texmap_) {
        builtTime_ = FIRE_NEVER_BUILT;
        automaticRebuild(SHAPE_REDRAW_NONE);
      } else if (target == static_cast<RefTargetHandle>(vectorNode_)) {
        // Changes during an interaction are passed over, which avoids a build for every step of a
        // drag.
        if (!(ip->GetHostState() & STATE_INTERACTIVE)) {
          builtTime_ = FIRE_NEVER_BUILT;
          automaticRebuild(SHAPE_REDRAW_NONE);
        }
      } else if (target == static_cast<RefTargetHandle>(colorField_)) {
        if (panel_) panel_->refreshPreview();
      } else if (isListedNode(target)) {
        if (!(ip->GetHostState() & STATE_INTERACTIVE)) {
          uint32_t now = GetTickCount();
          // The unsigned difference survives the wrap of the tick count: now = 50 and a stamp of
          // 4294967290 give 56. Renewing the stamp lets a chain of echoes, each within 100 ms of
          // the last, be ignored as a whole.
          if (now - changeStamp_ <= 100 && ip->GetTime() == builtTime_ && builtMode_ == BUILD_VIEWPORT &&
              partID == PART_ALL) {
            changeStamp_ = now;  // the echo of a rebuild of our own
          } else {
            builtTime_ = FIRE_NEVER_BUILT;
            automaticRebuild(SHAPE_REDRAW_NONE);
          }
        }
      } else if (auto* block = dynamic_cast<IParamBlock*>(target);
                 block && indexOfBlock(block) >= 0) {
        parameterChanged(block);
      }
      break;
    }
    case REFMSG_NODE_NAMECHANGE:
      if (panel_) panel_->refreshNodeLists();
      break;
    case REFMSG_GET_PARAM_NAME: {
      // In the parameter queries partID carries a pointer to a query structure, which is filled in
      // place.
      auto* query = reinterpret_cast<GetParamName*>(partID);
      auto* block = dynamic_cast<IParamBlock*>(target);
      int b = block ? indexOfBlock(block) : -1;
      if (query && b >= 0) query->name = paramName(b, query->index);
      return REF_STOP;
    }
    case REFMSG_GET_PARAM_DIM: {
      auto* query = reinterpret_cast<GetParamDim*>(partID);
      if (query) query->dimension = DEFAULT_DIM;
      return REF_STOP;
    }
    case REFMSG_GET_PARAM_LIMITS:
      if (auto* block = dynamic_cast<IParamBlock*>(target)) {
        answerLimits(block, partID);
        describeStepWidening(blockDescOf(block), reinterpret_cast<GetParamLimits*>(partID));
      }
      return REF_STOP;
    case REFMSG_WANT_SHOWPARAMLEVEL:
      return REF_SUCCEED;
    case REFMSG_NODE_WSCACHE_UPDATE:
      // Unlike a plain change, this is acted on during an interaction too, and without the echo
      // test.
      if (isListedNode(target)) {
        builtTime_ = FIRE_NEVER_BUILT;
        automaticRebuild(SHAPE_REDRAW_COMPLETE);
      }
      break;
    default:
      break;
  }
  return REF_SUCCEED;
}

// Works in two independent steps: the id first decides what becomes stale, then whether the
// panel's preview is redrawn. An id can count in both: 1040 rebuilds the flames and refreshes the
// preview.
void Fire::parameterChanged(IParamBlock* block) {
  const int id = lastChangedId(block);
  auto in = [id](int lo, int hi) { return id >= lo && id <= hi; };
  if (id == PB_SPAWN_RATE || id == PB_KILL_RATE || in(1024, 1027)) {
    // A finished render build no longer matches, while the viewport shape is left as it is:
    // afterwards NeedsRebuild is true for BUILD_RENDER and, at the same time t, false for
    // BUILD_VIEWPORT.
    builtMode_ = BUILD_VIEWPORT;
  } else if (in(258, 261) || in(512, 517) || in(519, 523) || in(768, 774) || in(779, 782) ||
             id == 1040 || id == 1041 || in(1280, 1283)) {
    builtTime_ = FIRE_NEVER_BUILT;
    automaticRebuild(SHAPE_REDRAW_COMPLETE);
  } else if (id == PB_UPDATE_TYPE) {
    Interval valid = FOREVER;
    // The copy must be read before automaticRebuild, which tests it. Switching to automatic thus
    // rebuilds at once.
    GetPBValue(PB_UPDATE_TYPE, 0, params_.updateType, valid);
    builtTime_ = FIRE_NEVER_BUILT;
    automaticRebuild(SHAPE_REDRAW_COMPLETE);
  } else if (id == 1038 || id == 1039) {
    if (params_.attractionStrength == 0 && params_.clipAgainstEmitter == 0 &&
        params_.closeToEmitter == 0) {
      builtTime_ = FIRE_NEVER_BUILT;
      automaticRebuild(SHAPE_REDRAW_COMPLETE);
    }
  } else if (id == PB_SUB_ADD_COLOR) {
    Interval valid = FOREVER;
    // Only the colours are affected, so the build stays valid and just the field's mode and its
    // display follow.
    GetPBValue(PB_SUB_ADD_COLOR, 0, params_.subAddColor, valid);
    if (colorField_) colorField_->setMode(params_.subAddColor);
    if (panel_) panel_->repaintColorField();
  }
  static constexpr int previewIds[] = {2, 3, 1284};
  bool preview = in(775, 781) || in(1028, 1037) || in(1040, 1045);
  for (int p : previewIds) preview = preview || id == p;
  if (panel_) {
    if (preview) panel_->refreshPreview();
    panel_->redrawBlock(indexOfBlock(block));
  }
}

int Fire::RenderBegin(TimeValue, unsigned long) {
  firstShadeCall_ = true;
  rendering_ = true;
  return 1;
}

int Fire::RenderEnd(TimeValue) {
  rendering_ = false;
  // The frame's segments go; the flame build stays until the next Prepare.
  for (RayCaster* caster : rayCasters_)
    if (caster) caster->releaseData();
  segments_.clear();
  // Clearing alone would keep the capacity; this asks for the memory back between frames.
  segments_.shrink_to_fit();
  return 1;
}

void Fire::Invalidate() {
  builtTime_ = FIRE_NEVER_BUILT;
  // Dependents of the shape object are told, so they can update. The fire itself ignores changes
  // coming from its shape node, so this does not loop back.
  if (shapeNode_)
    if (Object* o = shapeNode_->GetObjectRef()) o->NotifyDependents(FOREVER, 0, REFMSG_CHANGE);
}

// Both must match exactly. Setting builtTime_ to FIRE_NEVER_BUILT is how the handlers above force
// a mismatch.
bool Fire::NeedsRebuild(BuildMode mode, TimeValue t) const {
  return mode != builtMode_ || t != builtTime_;
}

// A vector node, when set, takes the place of the direction parameter. If it has no object or does
// not offer the interface, a default Point3 is returned and the parameter is not consulted.
Point3 Fire::GetFlameDirection(TimeValue t) {
  if (!vectorNode_) {
    Point3 d(0, 0, 1);
    Interval valid = FOREVER;
    GetPBValue(PB_DIRECTION, t, d, valid);
    return d;
  }
  Object* o = vectorNode_->GetObjectRef();
  if (!o) {
    assert1(__LINE__, UNIT, "vector node without an object");
    return Point3();
  }
  auto* vec = static_cast<IFlameVector*>(o->GetInterface(FLAME_VECTOR_INTERFACE));
  return vec ? vec->flameDirection(vectorNode_, t) : Point3();
}

// Follows the same choice as GetFlameDirection. A vector node that cannot give a length yields
// 200, not the parameter's value.
float Fire::GetFlameLength(TimeValue t) {
  if (!vectorNode_) {
    float l = 55;
    Interval valid = FOREVER;
    GetPBValue(PB_LENGTH, t, l, valid);
    return l;
  }
  Object* o = vectorNode_->GetObjectRef();
  if (!o) return 200;
  auto* vec = static_cast<IFlameVector*>(o->GetInterface(FLAME_VECTOR_INTERFACE));
  return vec ? vec->flameLength(vectorNode_, t) : 200;
}

// The seed depends on the fire's position among the scene's atmospherics and on how many
// generators it already has, so emitters of one fire start from different seeds. A fire not in the
// list uses position -1. Reordering these calls or adding another rand() between them would change
// the flames of existing scenes.
int Fire::GeneratorSeed(int count) {
  Interface* ip = GetCOREInterface();
  int position = -1;
  for (int i = 0; i < ip->NumAtmospheric(); ++i)
    if (ip->GetAtmospheric(i) == this) position = i;
  // The standard library's seeded generator, as the seed values have always come from it.
  std::srand(unsigned(position));
  std::srand(unsigned(std::rand() + count));
  return std::rand();
}

// Takes ownership of the caster, which the destructor later deletes. With an index other than 0 or
// 1 nothing is taken and the caller still owns it.
void Fire::replaceRayCaster(int i, RayCaster* caster) {
  if (i < 0 || i > 1) return;
  delete rayCasters_[i];
  rayCasters_[i] = caster;
}

// Null when there is no such flame or its record has no generator.
INode* Fire::flameEmitterNode(int i) const {
  const FlameRecord* r = flame(i);
  return r && r->generator ? r->generator->node : nullptr;
}

float Fire::FlameTimeAt(float u) const { return params_.flameTimeAt(u); }

void Fire::resetParamsAndPalettes() {
  // The raised count keeps the many parameter changes of a reset from each starting a rebuild. It
  // has to be lowered on every way out, or automatic rebuilds stay off.
  raiseBusy();
  ResetParamsToDefaults();
  if (colorField_) colorField_->reset();
  lowerBusy();
}
