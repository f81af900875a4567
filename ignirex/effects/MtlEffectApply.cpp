/*
 * Writes G-buffer channels from the per-pixel records of fires. The channels of the rows in use
 * are opened and cleared once, then the fires are walked in list order, and at each pixel the rows
 * test their thresholds and write. A later fire overwrites an earlier one, except that depth keeps
 * the greater value and the colour row adds up. Everything is passed in, so no state is kept
 * between calls.
 */
#include "effects/MtlEffectApply.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "host/bitmap.h"
#include "host/effect.h"
#include "render/PixelRecords.h"

namespace {

// Indexed by MtlEffectRow, so the order must follow that enum. The pointer casts in applyMtlEffect
// rely on the same pairing for their element types.
constexpr uint32_t ROW_CHANNELS[MTL_ROW_COUNT] = {GB_CHAN_MTL_ID, GB_CHAN_OBJECT_ID, GB_CHAN_REALPIX,
                                                  GB_CHAN_Z,      GB_CHAN_COLOR,     GB_CHAN_UV,
                                                  GB_CHAN_COVERAGE};

float average(const Color& c) { return (c.r + c.g + c.b) / 3; }

// Both comparisons are strict. With the default 0.3 and 0, colour (0.6, 0.3, 0.3) averages 0.4 and
// is bright enough, while an opacity of exactly 0 is not dense.
bool passes(const MtlRowSettings& row, const Color& color, const Color& opacity) {
  const bool bright = average(color) > row.brightness;
  const bool dense = average(opacity) > row.density;
  return row.either ? bright || dense : bright && dense;
}

// The channels of the rows in use that the image carries, cleared where asked.
struct Channels {
  // Null means the row is off, either unused or without a channel in the bitmap.
  void* at[MTL_ROW_COUNT] = {};
  bool any() const {
    return std::any_of(std::begin(at), std::end(at), [](void* p) { return p != nullptr; });
  }
};

// Clearing belongs here, ahead of the loop over fires, or each fire would wipe what the previous
// one wrote.
Channels openChannels(const MtlEffectSettings& s, Bitmap& bm) {
  Channels c;
  const size_t n = size_t(bm.Width()) * size_t(bm.Height());
  for (int r = 0; r < MTL_ROW_COUNT; ++r) {
    if (!s.rows[r].use) continue;
    c.at[r] = bm.GetChannel(ROW_CHANNELS[r]);
    if (!c.at[r] || !s.rows[r].clear) continue;
    // Depth has its own empty value, from which the comparison in applyMtlEffect starts, so zero
    // bytes will not do.
    if (r == MTL_ROW_Z)
      std::fill_n(static_cast<float*>(c.at[r]), n, GB_Z_EMPTY);
    else
      std::memset(c.at[r], 0, n * size_t(GBufferChannelSize(ROW_CHANNELS[r])));
  }
  return c;
}

}  // namespace

uint32_t mtlRowChannel(int row) { return row >= 0 && row < MTL_ROW_COUNT ? ROW_CHANNELS[row] : 0; }

uint32_t MtlEffectSettings::channelsRequired() const {
  uint32_t mask = 0;
  for (int r = 0; r < MTL_ROW_COUNT; ++r)
    if (rows[r].use) mask |= ROW_CHANNELS[r];
  return mask;
}

bool applyMtlEffect(const MtlEffectSettings& s, const std::vector<const PixelRecords*>& fires,
                    Bitmap& bm, CheckAbortCallback* abort) {
  const Channels ch = openChannels(s, bm);
  if (!ch.any()) return true;
  const int W = bm.Width(), H = bm.Height();
  std::unique_ptr<Color64[]> scratch(new (std::nothrow) Color64[size_t(std::max(W, 1))]);
  if (!scratch) return true;  // nothing can be read: the effect is skipped

  auto* mtl = static_cast<uint8_t*>(ch.at[MTL_ROW_MATERIAL]);
  auto* obj = static_cast<uint16_t*>(ch.at[MTL_ROW_OBJECT]);
  auto* real = static_cast<RealPixel*>(ch.at[MTL_ROW_NONCLAMPED]);
  auto* z = static_cast<float*>(ch.at[MTL_ROW_Z]);
  auto* col = static_cast<uint8_t*>(ch.at[MTL_ROW_COLOR]);
  auto* uv = static_cast<Point2*>(ch.at[MTL_ROW_UV]);
  auto* cov = static_cast<uint8_t*>(ch.at[MTL_ROW_COVERAGE]);

  for (const PixelRecords* f : fires) {
    if (!f || !f->allocated()) continue;
    // Records and image may differ in size; only their overlap from pixel (0, 0) is processed.
    const int w = std::min(W, f->width()), h = std::min(H, f->height());
    for (int y = 0; y < h; ++y) {
      bm.GetPixels64(0, y, W, scratch.get());
      for (int x = 0; x < w; ++x) {
        // The channels are laid out by the image width, not the record width: with W = 640, pixel
        // (5, 2) is element 1285.
        const size_t i = size_t(y) * size_t(W) + size_t(x);
        // The two records, read once per pixel.
        const Color camColor = f->cameraColor(x, y), camOpacity = f->cameraOpacity(x, y);
        const Color allColor = f->allColor(x, y), allOpacity = f->allOpacity(x, y);
        // Also hands back the colour that was tested, so the non-clamped and colour rows write
        // from the same record that passed.
        auto test = [&](int r, const Color*& color) {
          const MtlRowSettings& row = s.rows[r];
          color = row.allRays ? &allColor : &camColor;
          return passes(row, *color, row.allRays ? allOpacity : camOpacity);
        };
        const Color* c = nullptr;
        if (mtl && test(MTL_ROW_MATERIAL, c)) mtl[i] = uint8_t(s.materialId & 0xFF);
        if (obj && test(MTL_ROW_OBJECT, c)) obj[i] = uint16_t(s.objectId & 0xFFFF);
        if (real && test(MTL_ROW_NONCLAMPED, c)) real[i] = MakeRealPixel(c->r, c->g, c->b);
        if (z && test(MTL_ROW_Z, c)) {
          const float depth = f->depth(x, y);
          if (z[i] < depth) z[i] = depth;
        }
        if (col) {
          uint8_t* px = col + 3 * i;
          // Copying ignores the thresholds, so the whole overlap is copied. The shift keeps the
          // high byte of 16 bits: 0xABCD becomes 0xAB.
          if (s.copyRGB) {
            px[0] = uint8_t(scratch[x].r >> 8);
            px[1] = uint8_t(scratch[x].g >> 8);
            px[2] = uint8_t(scratch[x].b >> 8);
          } else if (test(MTL_ROW_COLOR, c)) {
            for (int k = 0; k < 3; ++k) {
              // Adds the fire to what is there: a stored 51 is 0.2, plus 0.3 gives 0.5, stored as
              // 127 after truncation.
              const float v = px[k] / 255.0f + (*c)[k];
              px[k] = uint8_t((v > 0 ? std::min(v, 1.0f) : 0.0f) * 255.0f);  // NaN counts as 0
            }
          }
        }
        if (uv && test(MTL_ROW_UV, c)) uv[i] = f->coordinates(x, y);
        if (cov && test(MTL_ROW_COVERAGE, c)) cov[i] = 255;
      }
      // Progress restarts at 0 for each fire. Rows written before a stop stay written.
      if (y % 4 == 0 && abort && abort->Progress(y, H)) return false;
    }
  }
  return true;
}
