#pragma once
/// \file What a rendered frame leaves beside its image for compositing:
/// which node each pixel shows, how much of each pixel every node and
/// atmospheric effect covers, and the atmospherics' own layers.

#include <cstdint>
#include <string>
#include <vector>

#include "host/math.h"

/// Which extras the renderer makes (RenderParams::extras).
enum RenderExtra : uint32_t {
  RENDER_EXTRA_COVERAGE = 1 << 0,    ///< RenderExtras::coverage
  RENDER_EXTRA_ATMOS_LAYERS = 1 << 1,  ///< RenderExtras::atmosLayers
};

/// One name's share of a pixel.
struct CoverageEntry {
  int name = -1;        ///< index into CoverageMatte::names; -1 for an empty rank
  float coverage = 0;   ///< 0..1
};

/// Per pixel, the names that cover it, most coverage first. A surface seen
/// through an atmospheric effect shares its samples with the effect by the
/// effect's opacity; the background covers nothing.
struct CoverageMatte {
  static constexpr int RANKS = 6;
  std::vector<std::string> names;
  std::vector<CoverageEntry> entries;  ///< RANKS per pixel, row by row
  const CoverageEntry* Pixel(int x, int y, int width) const {
    return &entries[(size_t(y) * size_t(width) + size_t(x)) * RANKS];
  }
};

/// An atmospheric effect's emitted colour and opacity per pixel, averaged
/// over the pixel's samples.
struct AtmosphereLayer {
  std::string name;
  std::vector<Color> emitted;
  std::vector<Color> opacity;
};

struct RenderExtras {
  /// The name of node id k (1 up) is nodeNames[k − 1].
  std::vector<std::string> nodeNames;
  /// Per pixel, the id of the node most of its samples show (0: none); the
  /// renderer's own numbering, which render effects do not change.
  std::vector<uint16_t> id;
  CoverageMatte coverage;                    ///< with RENDER_EXTRA_COVERAGE
  std::vector<AtmosphereLayer> atmosLayers;  ///< with RENDER_EXTRA_ATMOS_LAYERS
};
