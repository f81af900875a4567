#pragma once
/// \file The fire's step-wise shading (host/step_shading.h): the march of
/// Shade cut into one call per sample, for renderers that composite the
/// steps with their own volumes. Per ray it keeps the march's state on the
/// heap between calls; it has neither Shade's opacity stop nor its depth
/// detection, and records no pixel.

#include "host/step_shading.h"

class Fire;

class FireStepShader : public StepShaderAccess, public StepShader {
 public:
  explicit FireStepShader(Fire* fire) : fire_(fire) {}
  FireStepShader(const FireStepShader&) = delete;
  FireStepShader& operator=(const FireStepShader&) = delete;

  // StepShaderAccess
  int setActive(int value) override;
  int version() override { return 1; }
  StepShader* getStepShader(void*) override { return this; }

  // StepShader
  /// What Shade does on a camera change: the casters' camera and the
  /// per-pixel records.
  void prepare(RenderGlobalContext* rc) override;
  /// Finds the ray's flames as Shade does and sets up the march's grid.
  void beginRay(StepQuery* q) override;
  /// Hands the ray's hit list back.
  void endRay(StepQuery* q) override;
  /// The next sample with fire near it: its distance from the request's
  /// origin, or valid 0 once the ray is done.
  void nextSample(StepQuery* q) override;
  /// The light and transmittance of the current sample's step alone
  /// (black light in shadow mode), then on to the next sample.
  void shadeSample(StepQuery* q) override;
  void freeRay(StepQuery* q) override;

 private:
  Fire* fire_;
};
