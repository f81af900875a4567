/*
 * Implements a light that takes its flames from fire effects and its shadow filtering from a
 * second list of effects. The parameter blocks, the shadow type and both lists are numbered
 * references, and the methods that edit the lists go through the host's reference calls, leaving
 * SetReference to write the slots. Parameter values flow from the blocks through refreshParams
 * into a cache, which EvalLightState reads. Change messages arrive in NotifyRefChanged, which
 * marks colours stale, redraws the panel's list boxes and drops effects that have left the scene.
 */
#include "IgnirexLight.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "GlowcastModule.h"
#include "IgnirexLightDesc.h"
#include "Resources.h"
#include "host/atmospheric.h"
#include "host/core.h"
#include "host/creation.h"
#include "host/node.h"
#include "host/viewport.h"
#include "host/iparamb2.h"
#include "host/shadow.h"
#include "shared/AtmosDlg.h"
#include "shared/FireBuild.h"

namespace {
// SetReference indexes this with the reference number itself, so REF_GENERAL to REF_SHADOW must
// stay within 0 to 2 and in this order.
constexpr int BLOCK_OF_REF[3] = {PB_GENERAL, PB_SUBLIGHT, PB_SHADOW};

// Tells an effect that has left the scene from one that merely lost some other dependent;
// NotifyRefChanged removes only the former from the lists.
bool inScene(ReferenceTarget* effect) {
  Interface* ip = GetCOREInterface();
  for (int i = 0; i < ip->NumAtmospheric(); ++i)
    if (ip->GetAtmospheric(i) == effect) return true;
  return false;
}

// The post-load step of one light.
class MoveTables : public PostLoadCallback {
 public:
  explicit MoveTables(IgnirexLight* light) : light_(light) {}
  // The callback was allocated in Load and frees itself here, so nothing may touch it after proc()
  // returns.
  void proc(ILoad*) override {
    light_->moveTablesToLists();
    delete this;
  }

 private:
  IgnirexLight* light_;
};
}  // namespace

// The blocks and the default shadow type are in place from the start; Clone relies on this and
// then replaces them one by one.
IgnirexLight::IgnirexLight() {
  GetIgnirexLightDesc()->MakeAutoParamBlocks(this);
  ReplaceReference(REF_SHADOW_TYPE, NewDefaultShadowType());
}

// The rollouts hold a pointer to this light, so they close before its references go.
IgnirexLight::~IgnirexLight() {
  EndEditParams();
  DeleteAllRefsFromMe();
}

void IgnirexLight::BeginEditParams(HWND panel) {
  // Closes what an earlier call left open, so that repeated calls do not stack up rollouts.
  EndEditParams();
  GetIgnirexLightDesc()->BeginEditParams(this);
  for (bool shadowList : {false, true}) {
    auto rollout = std::make_unique<LightListRollout>(this, shadowList);
    // A rollout that fails to open is destroyed at the end of this pass and its slot stays null,
    // which refreshListBoxes allows for. Slot 0 is the light list, slot 1 the shadow list.
    if (rollout->Open(panel)) rollouts_[shadowList ? 1 : 0] = std::move(rollout);
  }
}

void IgnirexLight::EndEditParams() {
  for (auto& r : rollouts_) r.reset();
  GetIgnirexLightDesc()->EndEditParams();
}

void IgnirexLight::refreshListBoxes() {
  // Counts the requests, including those made while no rollout is open.
  ++listRefreshes_;
  for (auto& r : rollouts_)
    if (r) r->Refresh();
}

void IgnirexLight::GetClassName(std::string& name) {
  const char* s = GlowcastString(IDS_GC_CLASS_NAME);
  // A std::string must not be assigned a null pointer, so a missing string becomes an empty name.
  name = s ? s : "";
}

void* IgnirexLight::GetInterface(uint32_t id) {
  // The cast comes before the conversion to void*: a base class may lie at another address than
  // the object, and the caller casts straight back to IEffectLists.
  if (id == EFFECT_LISTS_INTERFACE) return static_cast<IEffectLists*>(this);
  return LightObject::GetInterface(id);
}

RefTargetHandle IgnirexLight::GetReference(int i) {
  if (i >= REF_GENERAL && i <= REF_SHADOW) return blocks_[i];
  if (i == REF_SHADOW_TYPE) return shadowType_;
  if (i < REF_FIRST_LIGHT_ATMOS || i >= LIGHT_REF_COUNT) return nullptr;
  // The two lists are interleaved in groups of REF_STRIDE references: slot 0 of group k is light
  // effect k, slot 1 is shadow effect k, and further slots are unused. An offset of 2 * REF_STRIDE
  // + 1 therefore means shadowAtmos_[2].
  const size_t k = size_t(i - REF_FIRST_LIGHT_ATMOS) / REF_STRIDE;
  const int slot = (i - REF_FIRST_LIGHT_ATMOS) % REF_STRIDE;
  if (slot == 0) return k < lightAtmos_.size() ? lightAtmos_[k] : nullptr;
  if (slot == 1) return k < shadowAtmos_.size() ? shadowAtmos_[k] : nullptr;
  return nullptr;
}

void IgnirexLight::SetReference(int i, RefTargetHandle target) {
  // Targets are checked, not assumed: a damaged scene file may put anything anywhere.
  if (i >= REF_GENERAL && i <= REF_SHADOW) {
    // A target of the wrong type, or a block with another reference's id, is stored as null; the
    // cast also accepts a null target.
    auto* block = dynamic_cast<IParamBlock2*>(target);
    blocks_[i] = block && block->ID() == BLOCK_OF_REF[i] ? block : nullptr;
    return;
  }
  if (i == REF_SHADOW_TYPE) {
    shadowType_ = dynamic_cast<ShadowType*>(target);
    return;
  }
  if (i < REF_FIRST_LIGHT_ATMOS || i >= LIGHT_REF_COUNT) return;
  const size_t k = size_t(i - REF_FIRST_LIGHT_ATMOS) / REF_STRIDE;
  const int slot = (i - REF_FIRST_LIGHT_ATMOS) % REF_STRIDE;
  if (slot > 1) return;
  std::vector<Atmospheric*>& list = slot == 0 ? lightAtmos_ : shadowAtmos_;
  auto* a = dynamic_cast<Atmospheric*>(target);
  // Only a real effect makes the list grow; storing null past the end changes nothing.
  if (a && k >= list.size()) list.resize(k + 1, nullptr);
  // Clearing an inner entry leaves a hole, so that the entries after it keep their reference
  // numbers. Only empty entries at the end are trimmed: clearing B in {A, null, B} leaves {A}.
  if (k < list.size()) list[k] = a;
  while (!list.empty() && !list.back()) list.pop_back();
}

RefResult IgnirexLight::NotifyRefChanged(const Interval&, RefTargetHandle target, PartID&,
                                         RefMessage message) {
  if (message == REFMSG_TARGET_DELETED) {
    refreshListBoxes();
  } else if (message == REFMSG_CHANGE) {
    for (IParamBlock2* b : blocks_) {
      if (b != target) continue;
      markColoursStale();
      // These two parameters decide the order of the names in the list lines, so the boxes must be
      // written anew.
      const std::string name = b->GetInternalName(b->LastNotifyParamNum());
      if (name == "swapilnames" || name == "swapshnames") refreshListBoxes();
    }
  } else if (message == REFMSG_REF_DELETED && !movingEntries_) {
    // Another dependent letting go of the effect is no reason to drop it; it goes only once it is
    // missing from the scene's atmospherics.
    if (target && !inScene(target)) removeEffectEverywhere(target);
  }
  return REF_SUCCEED;
}

void IgnirexLight::removeEffectEverywhere(ReferenceTarget* effect) {
  // The message comes while the effect tells its dependents: it must not be
  // deleted from here; whoever let go of it last deletes it.
  for (int k = int(lightAtmos_.size()); k-- > 0;)
    if (lightAtmos_[size_t(k)] == effect) ReplaceReference(REF_FIRST_LIGHT_ATMOS + k * REF_STRIDE, nullptr, false);
  for (int k = int(shadowAtmos_.size()); k-- > 0;)
    if (shadowAtmos_[size_t(k)] == effect) ReplaceReference(REF_FIRST_SHADOW_ATMOS + k * REF_STRIDE, nullptr, false);
  refreshListBoxes();
}

Animatable* IgnirexLight::SubAnim(int i) {
  // The three blocks and the shadow type appear here; the effects in the lists do not. The indexes
  // match the first four names in SubAnimName.
  if (i >= 0 && i < 3) return blocks_[i];
  return i == 3 ? shadowType_ : nullptr;
}

std::string IgnirexLight::SubAnimName(int i) {
  switch (i) {
    case 0: return "General Parameters";
    case 1: return "Sublight Parameters";
    case 2: return "Shadow Parameters";
    case 3: return "More Parameters";
    default: return i >= 4 && i <= 19 ? "SUB ANIM NAME" : " ";
  }
}

ReferenceTarget* IgnirexLight::Clone(RemapDir& remap) {
  auto* copy = new (std::nothrow) IgnirexLight;
  if (!copy) return nullptr;
  // Walks the reference numbers rather than the lists, so holes and slot positions carry over.
  // Where this light has a null reference, the copy keeps what its constructor made.
  for (int i = 0; i < LIGHT_REF_COUNT; ++i) {
    ReferenceTarget* target = GetReference(i);
    if (!target) continue;
    // The effects are shared, the blocks and the shadow type copied.
    ReferenceTarget* made = dynamic_cast<Atmospheric*>(target) ? target : remap.CloneRef(target);
    if (made) copy->ReplaceReference(i, made);
  }
  // The exclusion list is not a reference, so the loop above does not copy it.
  copy->GetExclusionList() = GetExclusionList();
  return copy;
}

// Beyond the references and blocks only the host's own data of a light (its
// include/exclude list).
IOResult IgnirexLight::Save(ISave* isave) { return LightObject::Save(isave); }

IOResult IgnirexLight::Load(ILoad* iload) {
  // The tables' references can be read reliably only when loading has finished, so the move is
  // left to a callback.
  iload->RegisterPostLoadCallback(new (std::nothrow) MoveTables(this));
  return LightObject::Load(iload);
}

void IgnirexLight::moveTablesToLists() {
  // Deleting a table entry drops a reference to its effect; the flag makes NotifyRefChanged ignore
  // the resulting message instead of taking the effect out of the lists as well.
  movingEntries_ = true;
  struct Move {
    LightBlock block;
    ParamID tab;
    bool light;
  };
  for (const Move& m : {Move{PB_GENERAL, PG_LIGHT_ATMOS, true}, Move{PB_SHADOW, PH_ATMOS, false}}) {
    IParamBlock2* b = Block(m.block);
    if (!b) continue;
    // The index advances only past entries that hold no effect, because Delete moves the next
    // entry into place i. From {A, null, B}, A and B are moved and {null} remains.
    for (int i = 0; i < b->Count(m.tab);) {
      auto* a = dynamic_cast<Atmospheric*>(b->GetReferenceTarget(m.tab, i));
      if (!a) {
        ++i;
        continue;
      }
      if (m.light) addLightAtmosphere(a);
      else addShadowAtmosphere(a);
      b->Delete(m.tab, i, 1);
    }
  }
  movingEntries_ = false;
}

ObjLightDesc* IgnirexLight::CreateLightDesc(INode* node) {
  return new (std::nothrow) IgnirexLightDesc(this, node);
}

int IgnirexLight::EvalLightState(TimeValue t, Interval& valid, LightState* ls) {
  // Fills the cache that the lines below read; with a block missing they see the values from the
  // last successful refresh.
  refreshParams(t);
  *ls = LightState{};
  ls->type = 0;
  // The light is described by its view colour at a fixed intensity of 1, so the multiplier plays
  // no part in this state.
  ls->color = params_.on ? params_.viewColor : Color();
  ls->intens = 1.0f;
  ls->hotsize = ls->fallsize = -1;
  ls->shape = 1;
  ls->aspect = -1;
  ls->shadow = params_.castShadows;
  ls->on = params_.on;
  ls->affectDiffuse = true;
  ls->affectSpecular = false;
  valid = FOREVER;
  return 1;
}

void IgnirexLight::SetIntensity(TimeValue t, float f) {
  if (IParamBlock2* b = Block(PB_GENERAL)) b->SetValueByID(PG_MULTIPLIER, t, f);
}
float IgnirexLight::GetIntensity(TimeValue t, Interval& valid) {
  IParamBlock2* b = Block(PB_GENERAL);
  // Without its block the light answers with a neutral value, and the matching setter does
  // nothing.
  return b ? b->GetFloat(PG_MULTIPLIER, t, valid) : 1.0f;
}
void IgnirexLight::SetRGBColor(TimeValue t, const Color& c) {
  if (IParamBlock2* b = Block(PB_GENERAL)) b->SetValueByID(PG_VIEW_COLOR, t, c);
}
Color IgnirexLight::GetRGBColor(TimeValue t, Interval& valid) {
  IParamBlock2* b = Block(PB_GENERAL);
  return b ? b->GetColor(PG_VIEW_COLOR, t, valid) : Color();
}
void IgnirexLight::SetUseLight(bool on) {
  // The on and shadow switches are written and read at time 0, unlike the intensity and the
  // colour, which use the caller's time.
  if (IParamBlock2* b = Block(PB_GENERAL)) b->SetValueByID(PG_ONOFF, 0, on ? 1 : 0);
}
bool IgnirexLight::GetUseLight() {
  Interval valid = FOREVER;
  IParamBlock2* b = Block(PB_GENERAL);
  return b && b->GetInt(PG_ONOFF, 0, valid) != 0;
}
void IgnirexLight::SetShadow(bool on) {
  if (IParamBlock2* b = Block(PB_SHADOW)) b->SetValueByID(PH_CAST, 0, on ? 1 : 0);
}
bool IgnirexLight::GetShadow() {
  Interval valid = FOREVER;
  IParamBlock2* b = Block(PB_SHADOW);
  return b && b->GetInt(PH_CAST, 0, valid) != 0;
}

std::vector<std::pair<Point3, Point3>> IgnirexLight::IconSegments() {
  std::vector<std::pair<Point3, Point3>> out;
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 6; ++i) {
      // Elevations run from -90° at j = 0 to 60° at j = 5 in steps of 30°. The six spokes of j = 0
      // all point straight down, and those of j = 3 lie level.
      const float a = 2 * PI * float(i) / 6, e = PI * float(j) / 6 - PI / 2;
      out.emplace_back(Point3(), Point3(std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)) * 5.0f);
    }
  return out;
}

void IgnirexLight::GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) {
  // Encloses the spokes of IconSegments, which are 5 units long; the two sizes must change
  // together.
  box = Box3(Point3(-5, -5, -5), Point3(5, 5, 5));
}

void IgnirexLight::GetWorldBoundBox(TimeValue t, INode* node, ViewExp*, Box3& box) {
  // Only the node's position is used: spokes of 5 units stay inside this box however the node is
  // turned. Without a node the box sits at the origin.
  const Point3 p = node ? node->GetObjectTM(t).GetTrans() : Point3();
  box = Box3(p - Point3(5, 5, 5), p + Point3(5, 5, 5));
}

int IgnirexLight::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
  if (!vpt || !node) return 0;
  GraphicsWindow* gw = vpt->getGW();
  gw->setTransform(node->GetObjectTM(t));
  // Frozen is tested first, so a node that is both frozen and selected shows the frozen colour.
  const int colour = node->IsFrozen() ? UI_COLOR_FREEZE : node->Selected() ? UI_COLOR_SELECTION : 35;
  gw->setColor(GraphicsWindow::LINE_COLOR, GetUIColor(colour));
  for (const auto& [from, to] : IconSegments()) gw->segment(from, to);
  gw->marker(Point3(), MARKER_CIRCLE);
  return 0;
}

int IgnirexLight::HitTest(TimeValue t, INode* node, int, int, int flags, IPoint2* p, ViewExp* vpt) {
  if (!vpt || !node || !p) return 0;
  GraphicsWindow* gw = vpt->getGW();
  HitRegion region;
  region.pt = *p;
  region.epsilon = 4;
  gw->setHitRegion(region);
  // The window's limits are put back after the loop, which is why an early stop breaks out of it
  // rather than returning.
  const uint32_t limits = gw->getRndLimits();
  gw->setRndLimits((limits & ~GW_ILLUM) | GW_PICK);
  gw->setTransform(node->GetObjectTM(t));
  bool hit = false;
  for (const auto& [from, to] : IconSegments()) {
    // Cleared for each spoke, or one hit would count for the spokes after it too.
    gw->clearHitCode();
    gw->segment(from, to);
    if (!gw->checkHitCode()) continue;
    vpt->LogHit(node, gw->getHitDistance());
    hit = true;
    // Without this flag each spoke that is hit logs its own distance.
    if (flags & HIT_ABORTONHIT) break;
  }
  gw->setRndLimits(limits);
  return hit ? 1 : 0;
}

namespace {
// A click places the light at the snapped point, a drag moves it, the release ends.
class LightCreateCallBack : public CreateMouseCallBack {
 public:
  int proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3& mat) override {
    if (msg == MOUSE_ABORT) return CREATE_ABORT;
    if (msg != MOUSE_POINT && msg != MOUSE_MOVE) return CREATE_CONTINUE;
    mat.SetTrans(vpt->SnapPoint(m));
    // Point 0 is the press and continues; point 1 is the release and stops. Moves between them
    // only update the position.
    return msg == MOUSE_POINT && point >= 1 ? CREATE_STOP : CREATE_CONTINUE;
  }
};
// The object keeps no state of its own, so one serves all lights and its address stays valid after
// GetCreateMouseCallBack returns.
LightCreateCallBack createCallBack;
}  // namespace

CreateMouseCallBack* IgnirexLight::GetCreateMouseCallBack() { return &createCallBack; }

IParamBlock2* IgnirexLight::Block(LightBlock id) const {
  // Searches by block id rather than by reference number. The result is null while a block is
  // missing, so callers check it.
  for (IParamBlock2* b : blocks_)
    if (b && b->ID() == id) return b;
  return nullptr;
}

void IgnirexLight::refreshParams(TimeValue t) {
  IParamBlock2 *g = Block(PB_GENERAL), *s = Block(PB_SUBLIGHT), *h = Block(PB_SHADOW);
  // Unless all three blocks are present the cache is left alone, so it is not half refreshed.
  if (!g || !s || !h) return;
  Interval v = FOREVER;
  LightParamCache& p = params_;
  p.on = g->GetInt(PG_ONOFF, t, v) != 0;
  p.multiplier = g->GetFloat(PG_MULTIPLIER, t, v);
  p.shade = g->GetInt(PG_SHADE, t, v) != 0;
  p.shadeStrength = g->GetFloat(PG_SHADE_STRENGTH, t, v);
  p.colorOffset = g->GetColor(PG_COLOFFSET, t, v);
  p.viewColor = g->GetColor(PG_VIEW_COLOR, t, v);
  p.correction = g->GetInt(PG_CORRECTION, t, v);
  p.emitType = g->GetInt(PG_EMITTYPE, t, v);
  p.radius = g->GetFloat(PG_RADIUS, t, v);
  p.shift = g->GetFloat(PG_SHIFT, t, v);
  p.lights = g->GetInt(PG_LIGHTS, t, v);
  p.blur = g->GetFloat(PG_BLUR, t, v);
  p.source = g->GetInt(PG_SOURCE, t, v);
  p.attenStart = g->GetFloat(PG_ATTENSTART, t, v);
  p.attenEnd = g->GetFloat(PG_ATTENEND, t, v);
  p.traceRadius = g->GetFloat(PG_TRACE_RADIUS, t, v);
  p.dither = g->GetFloat(PG_DITHER, t, v);
  p.nthFlame = g->GetInt(PG_NTH_FLAME, t, v);
  p.nthPoint = g->GetInt(PG_NTH_POINT, t, v);
  p.limit = g->GetInt(PG_LIMIT, t, v);
  p.useLimit = g->GetInt(PG_USE_LIMIT, t, v) != 0;
  p.swapLightNames = g->GetInt(PG_SWAP_NAMES, t, v) != 0;
  p.ambientOnly = g->GetInt(PG_AMBIENT_ONLY, t, v) != 0;
  p.affectSpecular = g->GetInt(PG_AFFECT_SPECULAR, t, v) != 0;
  p.affectDiffuse = g->GetInt(PG_AFFECT_DIFFUSE, t, v) != 0;
  p.segs = s->GetInt(PS_SEGS, t, v);
  p.rows = s->GetInt(PS_ROWS, t, v);
  p.colorStep = s->GetFloat(PS_COLSTEP, t, v);
  p.castShadows = h->GetInt(PH_CAST, t, v) != 0;
  p.shadowDensity = h->GetFloat(PH_DENSITY, t, v);
  p.shadowColor = h->GetColor(PH_COLOR, t, v);
  p.shadowAttenStart = h->GetFloat(PH_ATTENSTART, t, v);
  p.shadowAttenEnd = h->GetFloat(PH_ATTENEND, t, v);
  p.shadowAtmosOn = h->GetInt(PH_ATMOS_ON, t, v) != 0;
  p.swapShadowNames = h->GetInt(PH_SWAP_NAMES, t, v) != 0;
  // Scales the multiplier by how sparsely flames and points are taken: multiplier 1 with every
  // 10th flame and every 5th point gives 1 * 10 * 5 / 500 = 0.1. Each factor becomes a double
  // first, so the integers cannot overflow when multiplied.
  p.effectiveMultiplier = float(double(p.multiplier) * double(p.nthFlame) * double(p.nthPoint) / 500.0);
}

// Takes the first hole, or the end of the list if there is none: {A, null, B} puts the new effect
// in slot 1, reference firstRef + REF_STRIDE. Duplicates are not looked for, so an effect added
// twice is listed twice. A null effect or a full list returns false with nothing changed.
bool IgnirexLight::addToList(std::vector<Atmospheric*>& list, int firstRef, Atmospheric* a) {
  if (!a) return false;
  size_t k = 0;
  while (k < list.size() && list[k]) ++k;
  if (k >= size_t(MAX_LIST_ENTRIES)) return false;
  MakeRefByID(FOREVER, firstRef + int(k) * REF_STRIDE, a);
  refreshListBoxes();
  return true;
}

bool IgnirexLight::addLightAtmosphere(Atmospheric* a) { return addToList(lightAtmos_, REF_FIRST_LIGHT_ATMOS, a); }
bool IgnirexLight::addShadowAtmosphere(Atmospheric* a) { return addToList(shadowAtmos_, REF_FIRST_SHADOW_ATMOS, a); }

void IgnirexLight::removeLightAtmosphere(int k) {
  // k is a slot, counting holes, and not a row of the list box; deleteListRows translates between
  // the two. A slot out of range is ignored.
  if (k >= 0 && k < int(lightAtmos_.size())) DeleteReference(REF_FIRST_LIGHT_ATMOS + k * REF_STRIDE);
  refreshListBoxes();
}

void IgnirexLight::removeShadowAtmosphere(int k) {
  if (k >= 0 && k < int(shadowAtmos_.size())) DeleteReference(REF_FIRST_SHADOW_ATMOS + k * REF_STRIDE);
  refreshListBoxes();
}

std::string IgnirexLight::listLine(Atmospheric* a, bool swap) {
  if (!a) return {};
  std::string type = a->GetName(), own = a->GetInstanceName();
  if (swap) std::swap(type, own);
  // A type "Fire" with the instance name "Hearth" reads "[Fire]-Hearth", or "[Hearth]-Fire" when
  // swapped.
  return "[" + type + "]-" + own;
}

std::vector<std::string> IgnirexLight::lightListLines() const {
  std::vector<std::string> out;
  const bool swap = swapNames(false);
  // Holes give no line, so a line's position can be lower than its slot.
  for (Atmospheric* a : lightAtmos_)
    if (a) out.push_back(listLine(a, swap));
  return out;
}

std::vector<std::string> IgnirexLight::shadowListLines() const {
  std::vector<std::string> out;
  const bool swap = swapNames(true);
  for (Atmospheric* a : shadowAtmos_)
    if (a) out.push_back(listLine(a, swap));
  return out;
}

bool IgnirexLight::swapNames(bool shadowList) const {
  IParamBlock2* b = Block(shadowList ? PB_SHADOW : PB_GENERAL);
  Interval valid = FOREVER;
  // The two ids are converted to ParamID because the conditional operator needs one common type
  // for both.
  return b && b->GetInt(shadowList ? ParamID(PH_SWAP_NAMES) : ParamID(PG_SWAP_NAMES), GetCOREInterface()->GetTime(), valid) != 0;
}

void IgnirexLight::setSwapNames(bool shadowList, bool swap) {
  // The boxes are not refreshed here; NotifyRefChanged does that when the block reports the
  // change.
  if (IParamBlock2* b = Block(shadowList ? PB_SHADOW : PB_GENERAL))
    b->SetValueByID(shadowList ? ParamID(PH_SWAP_NAMES) : ParamID(PG_SWAP_NAMES), GetCOREInterface()->GetTime(), swap ? 1 : 0);
}

bool IgnirexLight::SetShadowType(ShadowType* type, std::string& reason) {
  if (!type) {
    reason = "there is no shadow type";
    return false;
  }
  ReplaceReference(REF_SHADOW_TYPE, type);
  return true;
}

std::vector<std::string> IgnirexLight::EffectListNames() {
  // These strings are also the keys that AcceptsEffect, AddEffect and Effects compare against, so
  // a renamed list must be renamed in all of them.
  return {"Light atmospherics", "Shadow atmospherics"};
}

bool IgnirexLight::AcceptsEffect(const std::string& list, Atmospheric* effect, std::string& reason) {
  // Null is ruled out first because the next check calls the effect. The shadow list takes effects
  // of any class.
  if (!effect) {
    reason = "there is no such effect";
    return false;
  }
  if (list == "Light atmospherics" && effect->ClassID() != FIRE_EFFECT_CLASS_ID) {
    reason = "only fires give the light its flames";
    return false;
  }
  if (list != "Light atmospherics" && list != "Shadow atmospherics") {
    reason = "the light has no list '" + list + "'";
    return false;
  }
  return true;
}

bool IgnirexLight::AddEffect(const std::string& list, Atmospheric* effect, std::string& reason) {
  if (!AcceptsEffect(list, effect, reason)) return false;
  // AcceptsEffect has already refused unknown names, so whatever is not the light list is the
  // shadow list.
  const bool light = list == "Light atmospherics";
  const bool added = light ? addLightAtmosphere(effect) : addShadowAtmosphere(effect);
  if (!added) reason = "the list is full (" + std::to_string(MAX_LIST_ENTRIES) + " entries)";
  // As the panel's dialog does: an effect to shine through switches the filtering on.
  if (added && !light)
    if (IParamBlock2* b = Block(PB_SHADOW)) b->SetValueByID(PH_ATMOS_ON, 0, 1);
  return added;
}

std::vector<Atmospheric*> IgnirexLight::Effects(const std::string& list) {
  std::vector<Atmospheric*> out;
  const std::vector<Atmospheric*>* from = list == "Light atmospherics"    ? &lightAtmos_
                                          : list == "Shadow atmospherics" ? &shadowAtmos_
                                                                          : nullptr;
  // An unknown list name gives an empty result rather than an error.
  if (from)
    for (Atmospheric* a : *from)
      if (a) out.push_back(a);
  return out;
}

int IgnirexLight::addFromDialog(bool shadowList) {
  // The lambda captures nothing, so that it can serve as a plain callback; the light and the
  // choice of list reach it through the context pointer.
  auto add = [](Atmospheric* a, void* context) {
    auto* list = static_cast<std::pair<IgnirexLight*, bool>*>(context);
    if (list->second) list->first->addShadowAtmosphere(a);
    else list->first->addLightAtmosphere(a);
  };
  // Lives on this stack frame, so the dialog may use it only until run() returns.
  std::pair<IgnirexLight*, bool> context(this, shadowList);
  AtmosphereListDialog dialog(GlowcastInstance, shadowList ? AtmosphereListDialog::ALL_EFFECTS : FIRE_EFFECT_CLASS_ID,
                              add, &context);
  const int result = dialog.run();
  if (shadowList && result == 1) {
    // Sets the cached value along with the block, so it holds before the next refreshParams.
    params_.shadowAtmosOn = true;
    if (IParamBlock2* b = Block(PB_SHADOW)) b->SetValueByID(PH_ATMOS_ON, 0, 1);
  }
  return result;
}

void IgnirexLight::deleteListRows(bool shadowList, const std::vector<int>& rows) {
  const std::vector<Atmospheric*>& list = shadowList ? shadowAtmos_ : lightAtmos_;
  // Rows count the non-empty entries; delete from the last so indexes hold.
  std::vector<int> slots;
  // Slots are collected before anything is deleted, since list refers to the live vector and
  // shrinks with it. In {A, null, B}, row 1 is B in slot 2.
  for (int k = 0, row = 0; k < int(list.size()); ++k) {
    if (!list[size_t(k)]) continue;
    if (std::find(rows.begin(), rows.end(), row) != rows.end()) slots.push_back(k);
    ++row;
  }
  for (size_t i = slots.size(); i-- > 0;) {
    if (shadowList) removeShadowAtmosphere(slots[i]);
    else removeLightAtmosphere(slots[i]);
  }
}
