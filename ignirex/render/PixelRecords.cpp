/*
 * Keeps running per-pixel maxima of fire colour and opacity, and the nearest fire depth with its
 * coordinates, in flat row-major arrays. Until an allocation succeeds the size is zero, so the
 * range checks drop writes and reads return defaults. Updates may run concurrently, but allocating
 * and freeing replace the arrays without a lock, so neither may overlap with recording or reading.
 */
#include "render/PixelRecords.h"

#include <algorithm>
#include <new>

#include "host/memory_budget.h"

uint64_t PixelRecords::bytesFor(int w, int h, bool withDepth) {
  // Negative sizes count as 0. With depth a pixel takes 48 + 1 + 12 = 61 bytes, so 1920x1080 needs
  // 126,489,600.
  const uint64_t n = SaturatingMul(uint64_t(std::max(w, 0)), uint64_t(std::max(h, 0)));
  // Four colour records, the effect's flag byte, and the depth with its two coordinates.
  const uint64_t perPixel = 4 * 3 * sizeof(float) + 1 + (withDepth ? 3 * sizeof(float) : 0);
  return SaturatingMul(n, perPixel);
}

bool PixelRecords::allocate(int w, int h, bool withDepth, const std::string& owner) {
  free();
  // An empty image succeeds without records, so true does not imply allocated().
  if (w <= 0 || h <= 0) return true;
  const uint64_t bytes = bytesFor(w, h, withDepth);
  const std::string what = "the pixel records of " + owner + " for " + std::to_string(w) + "x" +
                           std::to_string(h) + " samples";
  if (!GetMemoryBudget()->Admit(bytes, what)) return false;
  const size_t n = size_t(w) * size_t(h);
  auto channels = [n]() { return Channels(new (std::nothrow) std::atomic<float>[3 * n]); };
  camColor_ = channels();
  camOpacity_ = channels();
  allColor_ = channels();
  allOpacity_ = channels();
  flags_.reset(new (std::nothrow) uint8_t[n]());
  if (withDepth) {
    depth_.reset(new (std::nothrow) float[n]);
    coords_.reset(new (std::nothrow) float[2 * n]());
  }
  if (!camColor_ || !camOpacity_ || !allColor_ || !allOpacity_ || !flags_ ||
      (withDepth && (!depth_ || !coords_))) {
    free();
    GetMemoryBudget()->ReportFailure(bytes, what);
    return false;
  }
  // Zero is the floor of the maxima: negative values are never kept.
  for (size_t i = 0; i < 3 * n; ++i) {
    camColor_[i].store(0, std::memory_order_relaxed);
    camOpacity_[i].store(0, std::memory_order_relaxed);
    allColor_[i].store(0, std::memory_order_relaxed);
    allOpacity_[i].store(0, std::memory_order_relaxed);
  }
  if (withDepth)
    for (size_t i = 0; i < n; ++i) depth_[i] = -1e30f;
  width_ = w;
  height_ = h;
  return true;
}

void PixelRecords::free() {
  camColor_.reset();
  camOpacity_.reset();
  allColor_.reset();
  allOpacity_.reset();
  flags_.reset();
  depth_.reset();
  coords_.reset();
  width_ = height_ = 0;
}

void PixelRecords::max3(Channels& c, size_t index, const Color& v) {
  for (int k = 0; k < 3; ++k) {
    std::atomic<float>& slot = c[3 * index + size_t(k)];
    float old = slot.load(std::memory_order_relaxed);
    // A failed exchange reloads old. With 0.2 stored and 0.5 offered, another thread's 0.7 makes
    // the exchange fail, and 0.5 > 0.7 then ends the loop.
    while (v[k] > old && !slot.compare_exchange_weak(old, v[k], std::memory_order_relaxed)) {
    }
  }
}

void PixelRecords::record(int x, int y, const Color& color, const Color& trans, bool cameraRay) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const size_t i = size_t(y) * size_t(width_) + size_t(x);
  const Color opacity(1 - trans.r, 1 - trans.g, 1 - trans.b);
  max3(allColor_, i, color);
  max3(allOpacity_, i, opacity);
  if (cameraRay) {
    max3(camColor_, i, color);
    max3(camOpacity_, i, opacity);
  }
}

void PixelRecords::recordDepth(int x, int y, float z, float heat, float colorPos) {
  // The negated comparison also rejects a NaN depth.
  if (!depth_ || x < 0 || y < 0 || x >= width_ || y >= height_ || !(z < 1e15f)) return;
  const size_t i = size_t(y) * size_t(width_) + size_t(x);
  // Pixels 5 and 69 share a lock. It spans the comparison and all three writes, so the coordinates
  // always belong to the stored depth.
  std::lock_guard lock(depthLocks_[i % 64]);
  if (!(z > depth_[i])) return;
  depth_[i] = z;
  if (coords_) {
    coords_[2 * i] = heat;
    coords_[2 * i + 1] = colorPos;
  }
}

Color PixelRecords::load(const Channels& c, int x, int y) const {
  if (!c || x < 0 || y < 0 || x >= width_ || y >= height_) return Color();
  const size_t i = 3 * (size_t(y) * size_t(width_) + size_t(x));
  // Channels load separately, so during shading a colour can mix updates.
  return Color(c[i].load(), c[i + 1].load(), c[i + 2].load());
}

float PixelRecords::depth(int x, int y) const {
  if (!depth_ || x < 0 || y < 0 || x >= width_ || y >= height_) return -1e30f;
  const size_t i = size_t(y) * size_t(width_) + size_t(x);
  std::lock_guard lock(depthLocks_[i % 64]);
  return depth_[i];
}

Point2 PixelRecords::coordinates(int x, int y) const {
  if (!coords_ || x < 0 || y < 0 || x >= width_ || y >= height_) return Point2();
  const size_t i = size_t(y) * size_t(width_) + size_t(x);
  // Locks separately from depth(), so during shading the two calls can see different updates.
  std::lock_guard lock(depthLocks_[i % 64]);
  return Point2(coords_[2 * i], coords_[2 * i + 1]);
}
