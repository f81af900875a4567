/*
 * Composites volume fog and step-wise effects along one ray, front to back. The constructor sorts
 * the effects into fogs, merged into one density and colour, and steppers, which it activates and
 * prepares. Shade then merges the steppers' samples by distance and fills the gaps between them
 * with fog. Each thread brings its own Rays, whose destructor still uses the steppers, so the
 * march must outlive it.
 */
#include "volume_march.h"

#include "host/atmospheric.h"
#include "host/fog.h"
#include "host/render.h"

VolumeMarch::VolumeMarch(const std::vector<Atmospheric*>& atmospherics, RenderGlobalContext& gc)
    : marched_(atmospherics.size(), false), gc_(gc) {
  Color weighted;
  for (size_t i = 0; i < atmospherics.size(); ++i) {
    Atmospheric* a = atmospherics[i];
    if (a->ClassID() == VOLUME_FOG_CLASS_ID) {
      auto* fog = static_cast<VolumeFog*>(a);
      density_ += fog->FrameDensity();
      weighted += fog->FrameColor() * fog->FrameDensity();
      fogs_.push_back(i);
      marched_[i] = true;
    } else if (auto* access =
                   static_cast<StepShaderAccess*>(a->GetInterface(STEP_SHADER_INTERFACE))) {
      if (StepShader* shader = access->getStepShader(nullptr)) {
        access->setActive(1);
        shader->prepare(&gc);
        steppers_.push_back({i, access, shader});
        marched_[i] = true;
      }
    }
  }
  // Densities add up and colours are weighted by them: 0.1 of red and 0.3 of blue give a quarter
  // red and three quarters blue. Without density the colour goes unused.
  if (density_ > 0) fogColor_ = weighted * (1 / density_);
}

VolumeMarch::~VolumeMarch() {
  for (const Stepper& s : steppers_) s.access->setActive(0);
}

VolumeMarch::Rays::Rays(const VolumeMarch& march)
    : march_(march), queries_(march.steppers_.size()), own_(march.steppers_.size()) {}

VolumeMarch::Rays::~Rays() {
  for (size_t i = 0; i < queries_.size(); ++i) march_.steppers_[i].shader->freeRay(&queries_[i]);
}

void VolumeMarch::Shade(Rays& rays, ShadeContext& sc, const Point3& p0, const Point3& p1, bool isBG,
                        Color& color, Color& trans, float* opacity) const {
  StepRequest request;
  request.background = isBG ? 1 : 0;
  request.sc = &sc;
  request.origin = p0 * gc_.camToWorld;
  request.p0 = p0;
  request.p1 = p1;
  const float length = (p1 * gc_.camToWorld - request.origin).Length();
  const bool normal = sc.mode == SCMODE_NORMAL;

  // Front to back: what the steps so far add, and what they let through.
  Color added, passed(1.0f, 1.0f, 1.0f);
  std::vector<Color>& own = rays.own_;
  // Rays are reused, so the previous ray's transmittances must be reset.
  own.assign(steppers_.size(), Color(1.0f, 1.0f, 1.0f));
  float fogOwn = 1, reached = 0;
  auto fogTo = [&](float distance) {
    // Fog only moves forward, so samples at equal distances do not add the same stretch twice.
    if (!(distance > reached)) return;
    const float tf = VolumeFog::Transmittance(density_, distance - reached);
    reached = distance;
    if (normal) added += passed * fogColor_ * (1 - tf);
    passed *= tf;
    fogOwn *= tf;
  };

  std::vector<StepQuery>& queries = rays.queries_;
  for (size_t i = 0; i < queries.size(); ++i) {
    queries[i].request = &request;
    steppers_[i].shader->beginRay(&queries[i]);
    steppers_[i].shader->nextSample(&queries[i]);
  }
  for (;;) {
    // The nearest next sample; at equal distances the effect listed first.
    StepQuery* q = nullptr;
    size_t j = 0;
    for (size_t i = 0; i < queries.size(); ++i)
      if (queries[i].valid && (!q || queries[i].distance < q->distance)) q = &queries[i], j = i;
    if (!q) break;
    // A sample past the segment's end must not pull fog beyond it.
    fogTo(q->distance < length ? q->distance : length);
    steppers_[j].shader->shadeSample(q);
    // The sample's light is dimmed by what lies in front of it, so it is added before its own
    // transmittance is applied.
    added += passed * q->color;
    passed = passed * q->transmittance;
    own[j] = own[j] * q->transmittance;
    steppers_[j].shader->nextSample(q);
  }
  // Covers the stretch after the last sample, or the whole segment when there were none.
  fogTo(length);
  for (size_t i = 0; i < queries.size(); ++i) steppers_[i].shader->endRay(&queries[i]);

  if (normal) color = color * passed + added;
  trans = trans * passed;
  if (!opacity) return;
  auto opaque = [](const Color& c) {
    // Opacity is one minus the mean of the channels: transmittance (1, 0.5, 0) gives 0.5.
    const float o = 1 - (c.r + c.g + c.b) / 3;
    return o > 0 ? (o < 1 ? o : 1) : 0.0f;
  };
  for (size_t i = 0; i < steppers_.size(); ++i) opacity[steppers_[i].index] = opaque(own[i]);
  for (size_t f : fogs_) opacity[f] = opaque(Color(fogOwn, fogOwn, fogOwn));
}
