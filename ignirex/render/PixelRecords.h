#pragma once
/// \file Per-pixel fire records that shading fills for the material-ID
/// render effect: the strongest fire colour and opacity per pixel (camera
/// rays and all rays) and the depth at which fire first shows. Render
/// threads write them at once, so every update is atomic: maxima by
/// compare-and-swap, the depth with its two coordinates under a striped lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "host/math.h"
#include "host/pixel_layers.h"

/// The camera-ray record is also what the fire offers the renderer as its
/// compositing layers.
class PixelRecords : public IAtmosPixelLayers {
 public:
  /// Sizes the records for a w × h image; `withDepth` adds the depth and
  /// coordinate records. Their size is asked of the host's memory budget
  /// first; refused, or when the allocation fails, there are no records
  /// (the budget then holds the reason, naming `owner`) and false returns.
  bool allocate(int w, int h, bool withDepth, const std::string& owner = "the fire");
  /// The bytes of records for a w × h image.
  static uint64_t bytesFor(int w, int h, bool withDepth);
  void free();
  bool allocated() const { return width_ > 0; }
  bool hasDepth() const { return depth_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }

  /// Takes the per-channel maxima of colour and opacity (1 - transmittance)
  /// at pixel (x, y); camera rays (level 0) also update the camera-ray record.
  void record(int x, int y, const Color& color, const Color& transmittance, bool cameraRay);
  /// Keeps depth z (camera space, larger is nearer) and its coordinates when
  /// nearer than the stored one.
  void recordDepth(int x, int y, float z, float heat, float colorPos);

  Color cameraColor(int x, int y) const { return load(camColor_, x, y); }
  Color cameraOpacity(int x, int y) const { return load(camOpacity_, x, y); }
  Color allColor(int x, int y) const { return load(allColor_, x, y); }
  Color allOpacity(int x, int y) const { return load(allOpacity_, x, y); }
  /// -1e30 where no fire depth was found.
  float depth(int x, int y) const;
  /// Heat and colour position at the depth point.
  Point2 coordinates(int x, int y) const;
  int LayerWidth() const override { return width_; }
  int LayerHeight() const override { return height_; }
  void LayerPixel(int x, int y, Color& emitted, Color& opacity) const override {
    emitted = cameraColor(x, y);
    opacity = cameraOpacity(x, y);
  }
  /// The per-pixel byte of the material effect.
  uint8_t* flags() { return flags_.get(); }

 private:
  using Channels = std::unique_ptr<std::atomic<float>[]>;
  static void max3(Channels& c, size_t index, const Color& v);
  Color load(const Channels& c, int x, int y) const;
  int width_ = 0, height_ = 0;
  Channels camColor_, camOpacity_, allColor_, allOpacity_;
  std::unique_ptr<uint8_t[]> flags_;
  std::unique_ptr<float[]> depth_;
  std::unique_ptr<float[]> coords_;
  mutable std::mutex depthLocks_[64];
};
