#pragma once
// Shades the pixels of one frame: camera ray, surface, lights, atmospherics.

#include <vector>

#include "host/bitmap.h"
#include "host/render.h"
#include "volume_march.h"

class Atmospheric;
class LightSet;
class NonFiniteLog;
class SceneGeometry;
struct SampleRecord;

class FrameShader {
 public:
  FrameShader(RenderGlobalContext& gc, const SceneGeometry& geometry, const LightSet& lights,
              const std::vector<Atmospheric*>& atmospherics, const Color& background, Bitmap& out)
      : gc_(gc), geometry_(geometry), lights_(lights), atmospherics_(atmospherics),
        background_(background), out_(out), channels_(out) {}

  /// Shades row y from left to right; `sc` is the calling thread's own.
  void ShadeRow(int y, ShadeContext& sc) const;
  /// Also notes each pixel's node and, when its opacity list is sized, the
  /// atmospherics' opacities (for the compositing extras).
  void RecordSamples(SampleRecord* record) { record_ = record; }
  /// Where colours that were not finite numbers are noted; they are made
  /// finite either way.
  void LogNonFinite(NonFiniteLog* log) { nonFinite_ = log; }
  /// Composites the effects `march` takes over by its march (the others
  /// shade after it, in order) instead of by their Shade.
  void MarchVolumes(const VolumeMarch* march) { march_ = march; }

 private:
  void ShadePixel(int x, int y, ShadeContext& sc, VolumeMarch::Rays* rays) const;
  RenderGlobalContext& gc_;
  const SceneGeometry& geometry_;
  const LightSet& lights_;
  const std::vector<Atmospheric*>& atmospherics_;
  Color background_;
  Bitmap& out_;
  // The G-buffer channels written per pixel; the optional ones are null
  // unless a render effect asked for them.
  struct Channels {
    explicit Channels(Bitmap& bm);
    float* z;
    uint16_t* objectId;
    Point3* normal;
    uint8_t* coverage;
    Point2* uv;
    RealPixel* realPixel;
    uint8_t* color;
  } channels_;
  SampleRecord* record_ = nullptr;
  NonFiniteLog* nonFinite_ = nullptr;
  const VolumeMarch* march_ = nullptr;
};
