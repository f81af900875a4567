#pragma once
/// \file What an atmospheric effect can tell of the last frame per pixel,
/// for compositing: the light its camera ray added (unclamped, already
/// weighed by its own absorption) and its opacity. The renderer asks for it
/// through GetInterface(ATMOS_PIXEL_LAYERS_INTERFACE).

#include <cstdint>

#include "host/math.h"

/// Interface number of IAtmosPixelLayers.
constexpr uint32_t ATMOS_PIXEL_LAYERS_INTERFACE = 0x41504C31;

class IAtmosPixelLayers {
 public:
  virtual ~IAtmosPixelLayers() = default;
  /// Size of the pixel grid the last frame recorded (0 × 0 when none).
  virtual int LayerWidth() const = 0;
  virtual int LayerHeight() const = 0;
  /// Pixel (x, y) of the grid: the emitted colour and the opacity
  /// (1 − transmittance) of its camera ray; zero outside the grid.
  virtual void LayerPixel(int x, int y, Color& emitted, Color& opacity) const = 0;
};
