/*
 * Shrinks a frame shaded at n × n samples per pixel to its output size, and turns the recorded
 * samples into node ids, a coverage matte and atmospheric layers. ForSamples maps an output pixel
 * to its sample indices. Colours are averaged over them, while ids, which have no meaningful
 * average, take the most frequent value through ModeSample. The sample buffers must be n times the
 * output in both directions, since the indices are computed without a check.
 */
#include "sample_resolve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/atmospheric.h"
#include "host/pixel_layers.h"

namespace {

// The samples of output pixel (x, y), in row order.
template <class Fn>
void ForSamples(int x, int y, int n, int fineWidth, Fn fn) {
  // With n = 2 and a fine width of 8, pixel (1, 1) covers rows 2 and 3 and columns 2 and 3:
  // indices 18, 19, 26 and 27.
  for (int sy = 0; sy < n; ++sy)
    for (int sx = 0; sx < n; ++sx) fn(size_t(y * n + sy) * size_t(fineWidth) + size_t(x * n + sx));
}

// The sample holding the most frequent value of a pixel's samples; ties go
// to the value seen first. A pixel shows few distinct values, so a short
// list of them is enough.
template <class T>
size_t ModeSample(const T* values, int x, int y, int n, int fineWidth) {
  struct Seen {
    T value;
    size_t first;
    int count;
  };
  // Kept per thread so that its storage is reused from pixel to pixel.
  thread_local std::vector<Seen> seen;
  seen.clear();
  ForSamples(x, y, n, fineWidth, [&](size_t i) {
    for (Seen& s : seen)
      if (s.value == values[i]) {
        ++s.count;
        return;
      }
    seen.push_back({values[i], i, 1});
  });
  // Needs n of at least 1, or the list is empty. The strict comparison below keeps the earlier
  // value on a tie: samples 3, 5, 5, 3 give the index of the first 3.
  const Seen* best = &seen.front();
  for (const Seen& s : seen)
    if (s.count > best->count) best = &s;
  return best->first;
}

}  // namespace

// Creates in the output the same channels the fine frame has, so a channel found in the source can
// be written without another test. The output is resized before the samples are read, so it must
// be a different bitmap.
void ResolveSamples(const Bitmap& fine, int n, Bitmap& out) {
  const int W = fine.Width() / n, H = fine.Height() / n, FW = fine.Width();
  const double area = double(n) * double(n);
  out.Resize(W, H);
  out.CreateChannels(fine.ChannelsPresent());
  Bitmap& src = const_cast<Bitmap&>(fine);  // channel storage is read only here
  const auto* z = static_cast<const float*>(src.GetChannel(GB_CHAN_Z));
  const auto* mtl = static_cast<const uint8_t*>(src.GetChannel(GB_CHAN_MTL_ID));
  const auto* obj = static_cast<const uint16_t*>(src.GetChannel(GB_CHAN_OBJECT_ID));
  const auto* uv = static_cast<const Point2*>(src.GetChannel(GB_CHAN_UV));
  const auto* normal = static_cast<const Point3*>(src.GetChannel(GB_CHAN_NORMAL));
  const auto* real = static_cast<const RealPixel*>(src.GetChannel(GB_CHAN_REALPIX));
  const auto* cov = static_cast<const uint8_t*>(src.GetChannel(GB_CHAN_COVERAGE));
  const auto* col = static_cast<const uint8_t*>(src.GetChannel(GB_CHAN_COLOR));
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const size_t o = size_t(y) * size_t(W) + size_t(x);
      double rgba[4] = {0, 0, 0, 0}, realSum[3] = {0, 0, 0}, colSum[3] = {0, 0, 0}, covSum = 0;
      float nearest = GB_Z_EMPTY;
      ForSamples(x, y, n, FW, [&](size_t i) {
        const RGBA& p = fine.Pixels()[i];
        rgba[0] += p.r, rgba[1] += p.g, rgba[2] += p.b, rgba[3] += p.a;
        // Visible points have negative z, so the largest is the nearest: of -9 and -5 the pixel
        // keeps -5.
        if (z) nearest = std::max(nearest, z[i]);
        if (cov) covSum += cov[i];
        if (col)
          for (int k = 0; k < 3; ++k) colSum[k] += col[3 * i + k];
        if (real) {
          const Color c = real[i].e ? ExpandRealPixel(real[i]) : Color();
          realSum[0] += c.r, realSum[1] += c.g, realSum[2] += c.b;
        }
      });
      out.Pixel(x, y) = {float(rgba[0] / area), float(rgba[1] / area), float(rgba[2] / area), float(rgba[3] / area)};
      if (z) out.ZChannel()[o] = nearest;
      // Rounded to nearest: three covered samples of four give 765 / 4 = 191.25, stored as 191.
      if (cov) out.CoverageChannel()[o] = uint8_t(std::lround(covSum / area));
      if (col)
        for (int k = 0; k < 3; ++k)
          static_cast<uint8_t*>(out.GetChannel(GB_CHAN_COLOR))[3 * o + k] = uint8_t(std::lround(colSum[k] / area));
      if (real)
        static_cast<RealPixel*>(out.GetChannel(GB_CHAN_REALPIX))[o] =
            MakeRealPixel(float(realSum[0] / area), float(realSum[1] / area), float(realSum[2] / area));
      if (mtl) static_cast<uint8_t*>(out.GetChannel(GB_CHAN_MTL_ID))[o] = mtl[ModeSample(mtl, x, y, n, FW)];
      // UV and normal come from the very sample that supplied the id, so all three describe one
      // surface; an average across an edge would belong to neither side.
      if (obj) {
        const size_t r = ModeSample(obj, x, y, n, FW);
        out.ObjectIdChannel()[o] = obj[r];
        if (uv) static_cast<Point2*>(out.GetChannel(GB_CHAN_UV))[o] = uv[r];
        if (normal) out.NormalChannel()[o] = normal[r];
      }
    }
  }
}

std::string AtmosphereName(Atmospheric* atmos) {
  return atmos->GetInstanceName().empty() ? atmos->GetName() : atmos->GetInstanceName();
}

namespace {

// Shares each sample's weight of 1 among the effects and the node behind them, then ranks the sums
// per pixel. Names list the nodes first, so atmospheric a has index nodes + a. What is left over
// at a background sample goes to no entry.
void MakeCoverage(const SampleRecord& s, int W, int H, int n, const std::vector<std::string>& nodeNames,
                  const std::vector<Atmospheric*>& atmospherics, CoverageMatte& matte) {
  constexpr int RANKS = CoverageMatte::RANKS;
  const int nodes = int(nodeNames.size()), A = s.atmosCount, FW = W * n;
  matte.names = nodeNames;
  for (Atmospheric* a : atmospherics) matte.names.push_back(AtmosphereName(a));
  matte.entries.assign(size_t(W) * size_t(H) * RANKS, CoverageEntry());
  std::vector<double> weight(matte.names.size(), 0.0);
  std::vector<int> touched;
  auto add = [&](int name, double w) {
    // A zero weight must not pass: the name would still look untouched and could enter the list
    // twice.
    if (w <= 0) return;
    if (weight[size_t(name)] == 0) touched.push_back(name);
    weight[size_t(name)] += w;
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      touched.clear();
      ForSamples(x, y, n, FW, [&](size_t i) {
        // The last atmospheric composites last, so it is in front.
        double remaining = 1;
        // Walks from front to back. With opacities 0.4 and 0.5 in list order, the last effect gets
        // 0.5, the first 0.5 * 0.4 = 0.2, and the node the remaining 0.3.
        for (int a = A - 1; a >= 0 && !s.atmosOpacity.empty(); --a) {
          const double w = remaining * s.atmosOpacity[i * size_t(A) + size_t(a)];
          add(nodes + a, w);
          remaining -= w;
        }
        if (const int node = s.node[i]; node > 0 && node <= nodes) add(node - 1, remaining);
      });
      // Heaviest first; equal weights fall back to the lower index, so the ranking is the same on
      // each run.
      std::sort(touched.begin(), touched.end(), [&](int a, int b) {
        return weight[size_t(a)] != weight[size_t(b)] ? weight[size_t(a)] > weight[size_t(b)] : a < b;
      });
      CoverageEntry* e = &matte.entries[(size_t(y) * size_t(W) + size_t(x)) * RANKS];
      // Runs past the stored ranks on purpose: every touched weight has to return to 0, or it
      // would carry over into the next pixel.
      for (size_t k = 0; k < touched.size(); ++k) {
        if (k < size_t(RANKS)) e[k] = {touched[k], float(weight[size_t(touched[k])] / (double(n) * n))};
        weight[size_t(touched[k])] = 0;
      }
    }
}

// Effects without the pixel-layer interface are skipped, so layers can be fewer than atmospherics
// and are told apart by name, not position. LayerPixel is asked in sample coordinates, and the
// effect must still hold its per-pixel data at this point.
void MakeAtmosLayers(int W, int H, int n, const std::vector<Atmospheric*>& atmospherics,
                     std::vector<AtmosphereLayer>& layers) {
  const double area = double(n) * double(n);
  for (Atmospheric* a : atmospherics) {
    auto* source = static_cast<IAtmosPixelLayers*>(a->GetInterface(ATMOS_PIXEL_LAYERS_INTERFACE));
    if (!source) continue;
    AtmosphereLayer layer;
    layer.name = AtmosphereName(a);
    layer.emitted.assign(size_t(W) * size_t(H), Color());
    layer.opacity.assign(size_t(W) * size_t(H), Color());
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // The first three sums are the emitted colour, the last three the opacity per component.
        double sum[6] = {0, 0, 0, 0, 0, 0};
        for (int sy = 0; sy < n; ++sy)
          for (int sx = 0; sx < n; ++sx) {
            Color e, o;
            source->LayerPixel(x * n + sx, y * n + sy, e, o);
            for (int k = 0; k < 3; ++k) sum[k] += e[k], sum[3 + k] += o[k];
          }
        const size_t i = size_t(y) * size_t(W) + size_t(x);
        layer.emitted[i] = Color(float(sum[0] / area), float(sum[1] / area), float(sum[2] / area));
        layer.opacity[i] = Color(float(sum[3] / area), float(sum[4] / area), float(sum[5] / area));
      }
    layers.push_back(std::move(layer));
  }
}

}  // namespace

// Clears whatever the output held before, so parts not asked for in the flags stay empty. Names
// and ids are filled regardless; an id is the node's index plus 1, with 0 for background.
void MakeRenderExtras(const SampleRecord& s, int W, int H, int n, uint32_t extras,
                      const std::vector<std::string>& nodeNames, const std::vector<Atmospheric*>& atmospherics,
                      RenderExtras& out) {
  out = RenderExtras();
  out.nodeNames = nodeNames;
  out.id.assign(size_t(W) * size_t(H), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      out.id[size_t(y) * size_t(W) + size_t(x)] = s.node[ModeSample(s.node.data(), x, y, n, W * n)];
  if (extras & RENDER_EXTRA_COVERAGE) MakeCoverage(s, W, H, n, nodeNames, atmospherics, out.coverage);
  if (extras & RENDER_EXTRA_ATMOS_LAYERS) MakeAtmosLayers(W, H, n, atmospherics, out.atmosLayers);
}
