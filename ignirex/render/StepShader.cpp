/*
 * Serves the fire's march one sample at a time, with a StepState kept in the query between calls.
 * beginRay finds the hits and starts the march, nextSample and shadeSample then alternate until
 * valid is 0, and endRay releases the hits. The state is reused for the query's later rays until
 * freeRay deletes it.
 */
#include "render/StepShader.h"

#include <new>

#include "color/Noise.h"
#include "fire/Fire.h"
#include "host/render.h"
#include "render/March.h"
#include "render/RayCasters.h"

namespace {
// One query's state, kept from ray to ray until freeRay.
struct StepState {
  FireMarch march;
  SegmentHits* hits = nullptr;
  bool valid = false;
};

StepState* stateOf(StepQuery* q) { return static_cast<StepState*>(q->state); }
}  // namespace

int FireStepShader::setActive(int value) {
  fire_->setStepwiseActive(value != 0);
  return 1;
}

void FireStepShader::prepare(RenderGlobalContext* rc) { fire_->prepareShading(rc); }

void FireStepShader::beginRay(StepQuery* q) {
  // If the allocation fails, the state stays null and the later calls answer as for a ray without
  // samples.
  if (!q->state) q->state = new (std::nothrow) StepState;
  StepState* s = stateOf(q);
  if (!s) return;
  endRay(q);  // a ray the caller did not end
  s->valid = false;
  const StepRequest* r = q->request;
  const FireFrameParams& p = fire_->frameParams();
  if (!r || !r->sc || !p.renderAtmosphere || !fire_->hasBuild()) return;
  s->hits = fire_->findHits(*r->sc, r->p0, r->p1, r->background != 0);
  // When begin fails, the hits stay held until endRay, or the next beginRay, releases them.
  if (s->hits) s->valid = s->march.begin(p, *s->hits);
}

void FireStepShader::endRay(StepQuery* q) {
  StepState* s = stateOf(q);
  if (!s || !s->hits) return;
  s->hits->release();
  s->hits = nullptr;
  s->valid = false;
}

void FireStepShader::nextSample(StepQuery* q) {
  StepState* s = stateOf(q);
  q->valid = 0;
  if (!s || !s->valid) return;
  if (!s->march.nextSample()) {
    s->valid = false;
    return;
  }
  q->distance = (s->march.samplePoint() - q->request->origin).Length();
  q->valid = 1;
}

void FireStepShader::shadeSample(StepQuery* q) {
  StepState* s = stateOf(q);
  // Without a valid sample the step changes nothing: no light, full transmittance.
  Color color(0.0f, 0.0f, 0.0f), trans(1.0f, 1.0f, 1.0f);
  if (s && s->valid) {
    const bool ended = s->march.shadeSample(threadNoise(), color, trans, nullptr, nullptr);
    s->march.advance();
    if (ended) s->march.finish();
  }
  const ShadeContext* sc = q->request ? q->request->sc : nullptr;
  q->color = sc && sc->mode == SCMODE_SHADOW ? Color(0.0f, 0.0f, 0.0f) : color;
  q->transmittance = trans;
}

void FireStepShader::freeRay(StepQuery* q) {
  // The hits go first, since only the state points to them; the null below lets beginRay allocate
  // anew.
  endRay(q);
  delete stateOf(q);
  q->state = nullptr;
}
