#pragma once
/// \file The fire light at render time: per render time it rebuilds the
/// sublights on the flames and their shadow generators; per shading sample,
/// from any render thread, it sums the light of the sublights it draws.

#include <memory>
#include <mutex>
#include <vector>

#include "host/light.h"
#include "host/render.h"

class IgnirexLight;
struct LightPoint;

/// The per-sample random numbers of dithering. Each sample seeds its own
/// generator from its pixel and shading point, so the draws do not depend
/// on which thread shades it or in which order the rows run.
class SampleRandom {
 public:
  explicit SampleRandom(uint64_t seed = 0) : state_(seed) {}
  /// Seeds from a shading sample.
  static uint64_t SeedOf(const ShadeContext& sc);
  /// The next non-negative integer.
  uint32_t Next();

 private:
  uint64_t state_;
};

class IgnirexLightDesc : public ObjLightDesc {
 public:
  IgnirexLightDesc(IgnirexLight* light, INode* node);
  ~IgnirexLightDesc() override;

  int Update(TimeValue t, RenderGlobalContext* rgc, bool shadows, bool shadowGeomChanged) override;
  int UpdateViewDepParams(const Matrix3& worldToCam) override;
  /// `color`: the light at the point with the facing term folded in;
  /// `dot_nl`: the sum of the facing terms of the sublights that count;
  /// `diffuseCoef` 1. `dir` is left as it is.
  bool Illuminate(ShadeContext& sc, const Point3& normal, Color& color, Point3& dir, float& dot_nl,
                  float& diffuseCoef) override;

  /// Traces every sample of every sublight through the light's fires and
  /// records t as the colours' time; false when the user cancelled.
  bool colourSublights(ShadeContext& sc, TimeValue t);
  TimeValue lastUpdateTime() const { return lastUpdate_; }
  /// How many random numbers the last Illuminate on this thread drew.
  static int LastDraws();

 private:
  /// Below this many samples per thread, colouring takes no helper threads.
  static constexpr size_t MIN_SAMPLES_PER_THREAD = 64;
  /// Traces one sublight's samples through the light's fires; false when the
  /// user cancelled.
  bool colourSublight(LightPoint& s, ShadeContext& ray) const;
  void createShadowGenerators();
  /// The sum of the sublights perm[m - 1], …, perm[0] at P (world space, Nw
  /// its unit normal), one sublight after the other: every kind of emission,
  /// shadows and filters.
  void sumOneByOne(ShadeContext& sc, const Point3& P, const Point3& Nw, const int* perm, int m, Color& A,
                   float& cosSum) const;
  Color traceEmission(const ShadeContext& sc, const LightPoint& s, const Point3& pointCam) const;
  void filterThroughShadowAtmospheres(const ShadeContext& sc, const LightPoint& s, const Point3& pointCam,
                                      Color& light) const;

  IgnirexLight* light_;
  TimeValue lastUpdate_;
  RenderGlobalContext* rgc_ = nullptr;
};
