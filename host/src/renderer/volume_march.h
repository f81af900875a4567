#pragma once
// The renderer's own volume march: the steps of every atmospheric effect
// that shades step by step, in depth order, with the host's volume fog
// composited between them.

#include <vector>

#include "host/math.h"
#include "host/step_shading.h"

class Atmospheric;
class RenderGlobalContext;
class ShadeContext;

class VolumeMarch {
 public:
  /// Takes over the effects of `atmospherics` that it can march: those that
  /// shade step by step are made active (their Shade then does nothing) and
  /// prepared for `gc`; the volume fogs are read as updated for the frame.
  VolumeMarch(const std::vector<Atmospheric*>& atmospherics, RenderGlobalContext& gc);
  /// Gives the step-wise effects their Shade back.
  ~VolumeMarch();
  VolumeMarch(const VolumeMarch&) = delete;
  VolumeMarch& operator=(const VolumeMarch&) = delete;

  /// Whether effect i of the list is composited here (and not by its Shade).
  bool Marches(size_t i) const { return marched_[i]; }

  /// One thread's queries, reused from ray to ray.
  class Rays {
   public:
    explicit Rays(const VolumeMarch& march);
    ~Rays();
    Rays(const Rays&) = delete;
    Rays& operator=(const Rays&) = delete;

   private:
    friend class VolumeMarch;
    const VolumeMarch& march_;
    std::vector<StepQuery> queries_;
    std::vector<Color> own_;  // each step-wise effect's transmittance along the ray
  };

  /// Composites the marched effects along the camera-space segment p0-p1
  /// over `color`, and attenuates `trans` (a shadow ray keeps its colour).
  /// `opacity`, when given, receives each marched effect's own opacity at
  /// its index in the list.
  void Shade(Rays& rays, ShadeContext& sc, const Point3& p0, const Point3& p1, bool isBG,
             Color& color, Color& trans, float* opacity) const;

 private:
  struct Stepper {
    size_t index;
    StepShaderAccess* access;
    StepShader* shader;
  };
  std::vector<Stepper> steppers_;
  std::vector<size_t> fogs_;
  std::vector<bool> marched_;
  float density_ = 0;  // of all fogs together
  Color fogColor_;     // their colours, weighted by density
  RenderGlobalContext& gc_;
};
