#pragma once
/// \file Host time: 32-bit signed ticks (4800 per second) and validity intervals.

#include <cstdint>

/// A time in ticks.
using TimeValue = int32_t;

constexpr TimeValue TIME_TICKSPERSEC = 4800;
/// The smallest time; also the "never evaluated" marker.
constexpr TimeValue TIME_NegInfinity = INT32_MIN;
constexpr TimeValue TIME_PosInfinity = INT32_MAX;

/// The most frames one render takes: a longer frame range is a typing error.
constexpr int MAX_RENDER_FRAMES = 1000000;

/// Ticks per frame of the scene (160 at the default 30 frames per second).
int GetTicksPerFrame();
void SetTicksPerFrame(int ticks);
/// The system's millisecond tick count (wraps after about 49 days; compare by
/// unsigned difference).
uint32_t GetTickCount();

/// Frames per second derived from the ticks per frame.
inline double GetFrameRate() { return double(TIME_TICKSPERSEC) / GetTicksPerFrame(); }

/// A closed interval of time over which a value stays valid.
class Interval {
 public:
  constexpr Interval() : start_(TIME_NegInfinity), end_(TIME_NegInfinity) {}  // empty
  constexpr Interval(TimeValue s, TimeValue e) : start_(s), end_(e) {}
  constexpr TimeValue Start() const { return start_; }
  constexpr TimeValue End() const { return end_; }
  constexpr void Set(TimeValue s, TimeValue e) { start_ = s; end_ = e; }
  constexpr void SetStart(TimeValue s) { start_ = s; }
  constexpr void SetEnd(TimeValue e) { end_ = e; }
  constexpr void SetInfinite() { start_ = TIME_NegInfinity; end_ = TIME_PosInfinity; }
  constexpr void SetEmpty() { start_ = end_ = TIME_NegInfinity; }
  constexpr void SetInstant(TimeValue t) { start_ = end_ = t; }
  constexpr bool Empty() const { return start_ == TIME_NegInfinity && end_ == TIME_NegInfinity; }
  constexpr bool InInterval(TimeValue t) const { return !Empty() && start_ <= t && t <= end_; }
  /// Intersection; an empty result when the two do not overlap.
  constexpr Interval operator&(const Interval& o) const {
    if (Empty() || o.Empty()) return Interval();
    TimeValue s = start_ > o.start_ ? start_ : o.start_;
    TimeValue e = end_ < o.end_ ? end_ : o.end_;
    return s <= e ? Interval(s, e) : Interval();
  }
  constexpr Interval& operator&=(const Interval& o) { return *this = *this & o; }
  constexpr bool operator==(const Interval&) const = default;

 private:
  TimeValue start_, end_;
};

constexpr Interval FOREVER(TIME_NegInfinity, TIME_PosInfinity);
constexpr Interval NEVER;
