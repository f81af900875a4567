#pragma once
// Colours that are not finite numbers. A NaN or an infinity that a shader,
// a light or a render effect makes never reaches a pixel: NaN results are
// left out, infinite ones held to ±1e30 (far below the largest float, so
// that sums and averages of such values stay finite too). The frame counts
// them and names the first thing that made one, so the command can say so
// once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "host/math.h"

class Bitmap;

inline bool IsFinite(const Color& c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b); }
inline bool HasNaN(const Color& c) { return std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b); }
/// What an infinite component is held to.
constexpr float NONFINITE_HELD = 1e30f;
/// Infinite components held to ±NONFINITE_HELD; NaN components become `nan`.
Color MakeFinite(const Color& c, float nan = 0.0f);

class NonFiniteLog {
 public:
  /// `n` more colours that were not finite; `cause` ("atmospheric effect
  /// 'Torch'") is asked only for the first. Safe from several threads.
  void Note(const std::function<std::string()>& cause, int64_t n = 1);
  int64_t Count() const { return count_.load(); }
  /// One sentence for the user; empty when nothing was noted.
  std::string Report() const;

 private:
  std::atomic<int64_t> count_{0};
  mutable std::mutex mutex_;
  std::string cause_;
};

/// Makes every pixel of `bm` finite as MakeFinite does (NaN to 0); the
/// number of pixels it changed.
int64_t MakePixelsFinite(Bitmap& bm);
