#pragma once
/// \file Animated values of a scene file: {"keys": [[frame, value], ...],
/// "interpolation": "linear" | "smooth" | "step"}.

#include <vector>

#include "host/control.h"
#include "host/time.h"
#include "scene/JsonAt.h"

/// Whether `v` is an animated value (an object, so it must be keys).
bool IsKeyed(const JsonAt& v);

/// Whether frame `frame` at the current frame rate is a time the host holds.
bool FrameFitsTime(double frame);
/// The frames the host's time holds, for messages ("-13421772 to 13421772 at
/// 30 frames per second").
std::string FrameRangeText();

/// A frame number as ticks at the current frame rate; a frame outside the
/// host's time range fails at `frame`.
TimeValue FrameToTicks(const JsonAt& frame);

/// The keys of an animated value, sorted by time; the values are left for
/// the caller to read by their type.
struct KeyList {
  KeyInterp interpolation = KeyInterp::Smooth;
  struct Key {
    TimeValue time;
    JsonAt frame;
    JsonAt value;
  };
  std::vector<Key> keys;
};

/// Reads and checks an animated value: at least one key, each [frame, value],
/// no two at the same frame.
KeyList ReadKeys(const JsonAt& v);
