/*
 * Collects the G-buffer channels the active effects ask for, and runs those effects one after
 * another on the same bitmap, so each works on what the one before left. The channel mask is
 * needed before shading, which fills the channels. Pixels are made finite after each completed
 * effect, so a NaN is noted under the effect that made it and does not reach the next.
 */
#include "render_effects.h"

#include "finite_colour.h"
#include "host/bitmap.h"
#include "host/effect.h"
#include "host/renderer.h"
#include "host/scene.h"

namespace {

// An effect's abort callback: the observer's cancel request.
class ObserverAbort : public CheckAbortCallback {
 public:
  explicit ObserverAbort(RenderObserver* observer) : observer_(observer) {}
  // Once true it stays true, so ApplyRenderEffects can still ask Aborted after the effect has
  // returned.
  bool Progress(int, int) override { return aborted_ = aborted_ || observer_->Cancelled(); }
  bool Aborted() const { return aborted_; }

 private:
  RenderObserver* observer_;
  bool aborted_ = false;
};

}  // namespace

uint32_t RenderEffectChannels(Scene& scene, TimeValue t) {
  uint32_t mask = 0;
  for (int i = 0; i < scene.NumEffects(); ++i)
    if (Effect* e = scene.GetEffect(i); e && e->Active(t)) mask |= e->GBufferChannelsRequired(t);
  return mask;
}

bool ApplyRenderEffects(Scene& scene, TimeValue t, Bitmap& bm, RenderGlobalContext& gc, RenderObserver* observer,
                        NonFiniteLog& log) {
  auto keepFinite = [&](Effect* e) {
    const std::string name = e->GetInstanceName().empty() ? e->GetName() : e->GetInstanceName();
    log.Note([&] { return "render effect '" + name + "'"; }, MakePixelsFinite(bm));
  };
  for (int i = 0; i < scene.NumEffects(); ++i) {
    Effect* e = scene.GetEffect(i);
    if (!e || !e->Active(t)) continue;
    if (observer && observer->Cancelled()) return false;
    Interval valid = FOREVER;
    e->Update(t, valid);
    if (!observer) {
      e->Apply(t, &bm, &gc, nullptr);
      keepFinite(e);
      continue;
    }
    ObserverAbort abort(observer);
    e->Apply(t, &bm, &gc, &abort);
    if (abort.Aborted()) return false;
    keepFinite(e);
  }
  return true;
}
