#pragma once
/// \file Step-wise shading: an atmospheric effect that answers
/// STEP_SHADER_INTERFACE lets a renderer that marches volumes itself ask, one
/// sample at a time, where the effect's next sample lies and what colour and
/// transmittance it adds over that step. The renderer composites the steps of
/// all such effects, and its own volumes, in depth order.
///
/// A renderer calls setActive(1) before the frame (the effect's Shade then
/// does nothing for camera rays, so it is not rendered twice; rays that
/// others shade through it, such as a light's at a higher ray level, still
/// shade) and setActive(0) after it;
/// prepare once per render context or camera, never while rays are shaded.
/// Per ray: beginRay, then while nextSample reports valid: shadeSample and
/// composite; then endRay. freeRay once the query is no longer needed.
/// Queries are the caller's; several may run on different threads at once.

#include <cstdint>

#include "host/math.h"

class RenderGlobalContext;
class ShadeContext;

/// Interface number of StepShaderAccess (Animatable::GetInterface).
constexpr uint32_t STEP_SHADER_INTERFACE = 0x2710FFFF;

/// The ray a query describes (the caller's).
struct StepRequest {
  int32_t background = 0;  ///< the ray hits nothing behind
  ShadeContext* sc = nullptr;
  Point3 origin;  ///< world space; used only for StepQuery::distance
  Point3 p0, p1;  ///< the segment, camera space
};

/// One ray's conversation with the effect.
struct StepQuery {
  StepRequest* request = nullptr;
  /// The effect's state: null before the first beginRay, deleted by freeRay.
  void* state = nullptr;
  /// Set by nextSample: 1 while there is a sample, 0 when the ray is done.
  int32_t valid = 0;
  /// Set by nextSample: from the request's origin to the sample point.
  float distance = 0;
  /// Set by shadeSample: the light the effect adds over this step, and the
  /// part of what lies behind the step that passes it.
  Color color;
  Color transmittance{1.0f, 1.0f, 1.0f};
};

class StepShader {
 public:
  virtual void prepare(RenderGlobalContext* rc) = 0;
  virtual void beginRay(StepQuery* q) = 0;
  virtual void endRay(StepQuery* q) = 0;
  virtual void nextSample(StepQuery* q) = 0;
  virtual void shadeSample(StepQuery* q) = 0;
  /// Reserved: answers 0.
  virtual int reserved(StepQuery*) { return 0; }
  virtual void freeRay(StepQuery* q) = 0;

 protected:
  ~StepShader() = default;
};

class StepShaderAccess {
 public:
  /// While `value` is non-zero the effect's Shade does nothing for camera
  /// rays; answers 1.
  virtual int setActive(int value) = 0;
  /// 1.
  virtual int version() = 0;
  /// The effect's step shader (the argument is not used).
  virtual StepShader* getStepShader(void* unused) = 0;

 protected:
  ~StepShaderAccess() = default;
};
