/*
 * Packs float colours into a shared-exponent pixel and back, and manages a bitmap's colour pixels
 * together with its optional per-pixel channels. Resize clears every channel along with the
 * pixels, so CreateChannels has to run after it: the channel buffers take their size from the
 * width and height of that moment. GBufferChannelSize gives the bytes per pixel, and present_
 * mirrors as a bit mask which channels exist.
 */
#include "host/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

RealPixel MakeRealPixel(float r, float g, float b) {
  r = std::max(r, 0.0f);
  g = std::max(g, 0.0f);
  b = std::max(b, 0.0f);
  float v = std::max({r, g, b});
  RealPixel p;
  // Written as a negation so that a NaN maximum is rejected along with values too dark for the
  // exponent.
  if (!(v >= 1e-32f) || !std::isfinite(v)) return p;
  int e;
  float scale = std::frexp(v, &e) * 256.0f / v;  // the largest channel maps to 128..255
  p.r = uint8_t(std::min(r * scale, 255.0f));
  p.g = uint8_t(std::min(g * scale, 255.0f));
  p.b = uint8_t(std::min(b * scale, 255.0f));
  p.e = uint8_t(std::clamp(e + 128, 1, 255));
  return p;
}

Color ExpandRealPixel(const RealPixel& p) {
  if (p.e == 0) return {};
  // The 8 takes back the factor 256 of the packing. White packs to byte 128 with exponent 129 and
  // returns as 128.5 / 128, about 1.004, because the half step aims at the middle of the truncated
  // range.
  float f = std::ldexp(1.0f, int(p.e) - (128 + 8));
  return {(p.r + 0.5f) * f, (p.g + 0.5f) * f, (p.b + 0.5f) * f};
}

int GBufferChannelSize(uint32_t bit) {
  switch (bit) {
    case GB_CHAN_Z: return sizeof(float);
    case GB_CHAN_MTL_ID: return 1;
    case GB_CHAN_OBJECT_ID: return sizeof(uint16_t);
    case GB_CHAN_UV: return sizeof(Point2);
    case GB_CHAN_NORMAL: return sizeof(Point3);
    case GB_CHAN_REALPIX: return sizeof(RealPixel);
    case GB_CHAN_COVERAGE: return 1;
    case GB_CHAN_COLOR: return 3;
    default: return 0;
  }
}

void Bitmap::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(size_t(width_) * height_, RGBA{});
  channels_.clear();
  present_ = 0;
}

void Bitmap::GetPixels64(int x, int y, int count, Color64* out) const {
  // NaN reads as 0.
  auto word = [](float v) { return uint16_t((v > 0 ? std::min(v, 1.0f) : 0.0f) * 65535.0f + 0.5f); };
  for (int i = 0; i < count; ++i) {
    const RGBA& p = Pixel(x + i, y);
    out[i] = {word(p.r), word(p.g), word(p.b), word(p.a)};
  }
}

void Bitmap::CreateChannels(uint32_t mask) {
  for (uint32_t bit = 1; bit != 0; bit <<= 1) {
    // A channel that exists keeps its contents when it is asked for again.
    if (!(mask & bit) || (present_ & bit)) continue;
    int size = GBufferChannelSize(bit);
    if (size == 0) continue;
    Channel c{bit, std::vector<unsigned char>(size_t(width_) * height_ * size, 0)};
    if (bit == GB_CHAN_Z) {
      float* z = reinterpret_cast<float*>(c.bytes.data());
      std::fill(z, z + size_t(width_) * height_, GB_Z_EMPTY);
    }
    channels_.push_back(std::move(c));
    present_ |= bit;
  }
}

void* Bitmap::GetChannel(uint32_t bit) {
  for (Channel& c : channels_)
    if (c.bit == bit) return c.bytes.data();
  return nullptr;
}
