#pragma once
/// \file A rendered frame: RGBA pixels in linear floats and the G-buffer
/// channels that render effects read and write after shading.

#include <cstdint>
#include <vector>

#include "host/math.h"

// G-buffer channel bits. Each channel holds one value per pixel, row by
// row from the top (index y · width + x).
constexpr uint32_t GB_CHAN_Z = 1 << 0;         ///< float: camera-space z of the surface (-1e30 where none; larger is nearer, the camera looks down -z)
constexpr uint32_t GB_CHAN_MTL_ID = 1 << 1;    ///< uint8_t: material effects id
constexpr uint32_t GB_CHAN_OBJECT_ID = 1 << 2; ///< uint16_t: the node's G-buffer id (this host numbers rendered nodes from 1 in scene order; 0 where none)
constexpr uint32_t GB_CHAN_UV = 1 << 3;        ///< Point2: texture coordinates
constexpr uint32_t GB_CHAN_NORMAL = 1 << 4;    ///< Point3: unit surface normal in camera space (zero where none)
constexpr uint32_t GB_CHAN_REALPIX = 1 << 5;   ///< RealPixel: non-clamped colour
constexpr uint32_t GB_CHAN_COVERAGE = 1 << 6;  ///< uint8_t: 255 where a surface covers the pixel
constexpr uint32_t GB_CHAN_COLOR = 1 << 9;     ///< 3 × uint8_t: colour (r, g, b)
/// The channels the host renderer always produces.
constexpr uint32_t GB_CHAN_RENDERED = GB_CHAN_Z | GB_CHAN_OBJECT_ID | GB_CHAN_NORMAL | GB_CHAN_COVERAGE;
/// The depth of a pixel without a surface.
constexpr float GB_Z_EMPTY = -1e30f;

/// A colour beyond 0..1 in 32 bits: three 8-bit mantissas sharing an
/// exponent byte.
struct RealPixel {
  uint8_t r = 0, g = 0, b = 0, e = 0;
  bool operator==(const RealPixel&) const = default;
};
/// Packs a non-negative colour (negative channels count as 0).
RealPixel MakeRealPixel(float r, float g, float b);
/// Unpacks; within 1/256 of the largest channel of what was packed.
Color ExpandRealPixel(const RealPixel& p);

/// A pixel with 16 bits per channel (0..65535 for 0..1, clamped).
struct Color64 {
  uint16_t r = 0, g = 0, b = 0, a = 0;
};

/// One RGBA pixel in linear floats; alpha is coverage (1 for surfaces,
/// 1 − average transmittance for background pixels).
struct RGBA {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const RGBA&) const = default;
};

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height) { Resize(width, height); }
  /// New size; every pixel transparent black, every channel dropped.
  void Resize(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  RGBA& Pixel(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
  const RGBA& Pixel(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
  const std::vector<RGBA>& Pixels() const { return pixels_; }
  /// `count` pixels of row y from x on as 16-bit colour.
  void GetPixels64(int x, int y, int count, Color64* out) const;

  /// Allocates the channels of `mask` not yet present, cleared (zero bytes,
  /// GB_Z_EMPTY for depth); present channels stay as they are.
  void CreateChannels(uint32_t mask);
  uint32_t ChannelsPresent() const { return present_; }
  /// The storage of one channel (a single GB_CHAN_* bit); null when absent.
  void* GetChannel(uint32_t bit);
  float* ZChannel() { return static_cast<float*>(GetChannel(GB_CHAN_Z)); }
  uint16_t* ObjectIdChannel() { return static_cast<uint16_t*>(GetChannel(GB_CHAN_OBJECT_ID)); }
  Point3* NormalChannel() { return static_cast<Point3*>(GetChannel(GB_CHAN_NORMAL)); }
  uint8_t* CoverageChannel() { return static_cast<uint8_t*>(GetChannel(GB_CHAN_COVERAGE)); }
  const float* ZChannel() const { return const_cast<Bitmap*>(this)->ZChannel(); }
  const uint16_t* ObjectIdChannel() const { return const_cast<Bitmap*>(this)->ObjectIdChannel(); }
  const Point3* NormalChannel() const { return const_cast<Bitmap*>(this)->NormalChannel(); }

 private:
  struct Channel {
    uint32_t bit;
    std::vector<unsigned char> bytes;
  };
  int width_ = 0, height_ = 0;
  std::vector<RGBA> pixels_;
  uint32_t present_ = 0;
  std::vector<Channel> channels_;
};

/// Bytes per pixel of a channel bit (0 for an unknown bit).
int GBufferChannelSize(uint32_t bit);
