#pragma once
// Anti-aliasing: a frame shaded at n × n samples per pixel, brought down to
// its pixels, and the per-sample facts the compositing extras are made of.

#include <cstdint>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/render_extras.h"

class Atmospheric;

/// What the frame shader notes per sample beside the G-buffer.
struct SampleRecord {
  /// Per sample, the id of the node it shows (0: none).
  std::vector<uint16_t> node;
  /// Per sample, the opacity of each active atmospheric effect in order
  /// (atmospherics × samples, sample-major); empty unless coverage is asked for.
  std::vector<float> atmosOpacity;
  int atmosCount = 0;
};

/// `out` (fine's size / n) from `fine`: colour and alpha as the box average
/// of each pixel's n × n samples; depth the nearest sample's; ids the most
/// frequent (ties to the first sample in row order); texture coordinates and
/// normal of the first sample showing that object id; coverage, colour
/// bytes and non-clamped colour averaged.
void ResolveSamples(const Bitmap& fine, int n, Bitmap& out);

/// The extras of a frame of width × height pixels shaded at n × n samples.
/// `nodeNames` and `atmosNames` name the node ids (1 up) and the active
/// atmospherics; the atmospherics' own layers are read when asked for.
void MakeRenderExtras(const SampleRecord& samples, int width, int height, int n, uint32_t extras,
                      const std::vector<std::string>& nodeNames, const std::vector<Atmospheric*>& atmospherics,
                      RenderExtras& out);

/// The name an atmospheric effect goes by: its own, else its class's.
std::string AtmosphereName(Atmospheric* atmos);
