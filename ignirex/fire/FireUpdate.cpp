// The Fire's per-frame entry point and the viewport rebuild of its shape node.
#include "effects/MtlEffect.h"
#include "fire/Fire.h"
#include "frame/ClassIds.h"
#include "helpers/FlameShapeLink.h"
#include "host/core.h"
#include "host/node.h"
#include "render/RayCasters.h"

void Fire::Update(TimeValue t, Interval& valid) {
  LoadFrameParams(t, 1);
  Prepare(BUILD_RENDER);
  bounds_ = buildSegments(instances_, instanceCount_, instancePointTotal_, params_, segments_);
  shadePreparePending_ = true;
  for (RayCaster* caster : rayCasters_)
    if (caster)
      caster->init(params_, segments_.data(), int(segments_.size()), bounds_, instanceCount_);
  // The material-ID effect asks for its records again when it lists this fire.
  mtlEffectFlags_[0] = mtlEffectFlags_[1] = false;
  pixels_.free();
  Interface* ip = GetCOREInterface();
  for (int i = 0; i < ip->NumEffects(); ++i) {
    Effect* e = ip->GetEffect(i);
    if (!e || e->ClassID() != MTL_EFFECT_CLASS_ID) continue;
    auto* effect = static_cast<IgnirexMaterialIDEffect*>(e);
    if (!effect->listsFire(this)) continue;
    effect->Update(t, valid);
    mtlEffectFlags_[0] = mtlEffectFlags_[1] = true;
  }
  // The validity interval is left as it is: the state is rebuilt every frame.
}

void Fire::rebuildShapeNode(bool reset, TimeValue t, ShapeRedraw redraw) {
  if (!shapeNode_) return;
  if (reset) {
    builtTime_ = FIRE_NEVER_BUILT;
    if (Object* o = shapeNode_->GetObjectRef())
      o->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  }
  IFlameShape* shape = flameShapeOf(shapeNode_);
  if (NeedsRebuild(BUILD_VIEWPORT, t) && shape) {
    raiseBusy();
    // The frame snapshot, then the viewport build (not a full render update).
    LoadFrameParams(t, 1);
    Prepare(BUILD_VIEWPORT);
    lowerBusy();
    shape->fillFromFire(this, t);
    Interface* ip = GetCOREInterface();
    if (redraw == SHAPE_REDRAW_VIEWS) ip->RedrawViews(ip->GetTime(), REDRAW_INTERACTIVE);
    if (redraw == SHAPE_REDRAW_VIEWS || redraw == SHAPE_REDRAW_COMPLETE) ip->ForceCompleteRedraw();
  }
  changeStamp_ = GetTickCount();
}
