// The fire's atmospheric shading: prepare once per camera, find the flames
// along the ray, march through them, composite, record the pixel.
#include <algorithm>

#include "color/Noise.h"
#include "fire/BuildMemory.h"
#include "fire/Fire.h"
#include "host/render.h"
#include "render/March.h"
#include "render/RayCasters.h"

void Fire::prepareShading(RenderGlobalContext* rc) {
  for (RayCaster* caster : rayCasters_)
    if (caster) caster->cameraChanged(rc);
  if (rc) pixels_.allocate(rc->devWidth, rc->devHeight, mtlEffectFlags_[0], FirePlace(*this));
}

SegmentHits* Fire::findHits(ShadeContext& sc, const Point3& p0In, const Point3& p1In, bool isBG) {
  // No flames, no box: nothing along any ray, as when the box lies behind it.
  if (bounds_.IsEmpty()) return nullptr;
  RenderGlobalContext* rc = sc.globContext;
  Point3 p0 = p0In, p1 = p1In;
  Box3 camBox = rc ? bounds_ * rc->worldToCam : bounds_;
  if (sc.ProjType() == PROJ_PARALLEL) {
    if (isBG) {
      p0.z = camBox.pmax.z;
      p1.z = camBox.pmin.z;
    }
  } else if (p0.z == 0) {
    // A camera ray starts at the fire's nearest depth: move its start along
    // the ray to that plane (when the plane lies in front of the camera).
    const float zNear = camBox.pmax.z;
    if (zNear < p1.z) return nullptr;
    if (zNear < 0 && p1.z < 0) p0 = p1 * (zNear / p1.z);
  }
  for (RayCaster* c : rayCasters_)
    if (c && c->canHandle(sc, p0, p1)) return c->getHits(sc, p0, p1);
  return nullptr;
}

void Fire::Shade(ShadeContext& sc, const Point3& p0, const Point3& p1, Color& color,
                 Color& trans, bool isBG) {
  const FireFrameParams& p = params_;
  // The frame shades the build that Update handed to the casters, even when
  // the renderer's own evaluation of a listed node has since marked it for
  // rebuilding. While a renderer composites the fire's steps, its camera rays
  // are not shaded twice; rays that others shade through the fire (a fire
  // light's, a level further) still are, or the light would go dark.
  if (!p.renderAtmosphere || !hasBuild_ || (stepwiseActive_ && sc.ReflectRayLevel() == 0)) return;

  // Preparation for this camera, once per change. Every ray checks the
  // camera; only a change (or a new frame) takes the lock.
  const Point3 camPoints[3] = {Point3(0, 0, 0), Point3(0, 0, -1), Point3(0, 1, 0)};
  float now[9];
  for (int i = 0; i < 3; ++i) {
    Point3 w = sc.PointTo(camPoints[i], REF_WORLD);
    now[3 * i] = w.x, now[3 * i + 1] = w.y, now[3 * i + 2] = w.z;
  }
  auto sameCamera = [&] {
    for (int i = 0; i < 9; ++i)
      if (cameraCache_[i].load(std::memory_order_relaxed) != now[i]) return false;
    return true;
  };
  if (shadePreparePending_.load(std::memory_order_acquire) || !sameCamera()) {
    std::lock_guard lock(shadeLock_);
    if (!sameCamera()) shadePreparePending_ = true;
    if (shadePreparePending_) {
      prepareShading(sc.globContext);
      for (int i = 0; i < 9; ++i) cameraCache_[i].store(now[i], std::memory_order_relaxed);
      shadePreparePending_.store(false, std::memory_order_release);
    }
  }

  SegmentHits* hits = findHits(sc, p0, p1, isBG);
  if (!hits) return;
  MarchResult m;
  marchFire(p, *hits, threadNoise(), pixels_.hasDepth(), m);
  hits->release();

  if (sc.mode == SCMODE_NORMAL) {
    color = Color(clamp(color.r * m.trans.r + m.color.r, 0.0f, 1.0f),
                  clamp(color.g * m.trans.g + m.color.g, 0.0f, 1.0f),
                  clamp(color.b * m.trans.b + m.color.b, 0.0f, 1.0f));
  }
  const IPoint2 pixel = sc.ScreenCoord();
  pixels_.record(pixel.x, pixel.y, m.color, m.trans, sc.ReflectRayLevel() == 0);
  if (m.depthFound) {
    const Point3 depth = sc.PointFrom(m.depthPoint, REF_WORLD);
    pixels_.recordDepth(pixel.x, pixel.y, depth.z, m.heat, m.colorPos);
  }
  // The alpha controls scale the fire's own opacity around the base level
  // (multiplier m, base 0: 1 - trans' = (1 - trans) * m), then the fire's
  // transmittance attenuates the ray's. Multiplier 1 is the identity for any
  // base, kept exact; NaN from infinite controls counts as 0.
  for (int k = 0; k < 3; ++k) {
    float fireTrans = m.trans[k];
    if (p.alphaMultiplier != 1 && std::fabs(fireTrans - 1) > 1e-6f) {
      const float v = (fireTrans - p.alphaBaseComplement) * p.alphaMultiplier + p.alphaBaseComplement;
      fireTrans = v > 0 ? (v < 1 ? v : 1) : 0;
    }
    trans[k] *= fireTrans;
  }
}
