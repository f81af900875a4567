/*
 * Turns an animated value of the scene file into a KeyList with times in whole ticks. ReadKeys
 * checks the object's shape and interpolation, converts each frame through FrameToTicks, refuses
 * two keys on one tick and sorts the rest by time. Conversion depends on the host's current frame
 * rate, so that rate must be set before keys are read. The key values stay unread JsonAt cursors.
 */
#include "scene/Keys.h"

#include <algorithm>
#include <cmath>

bool IsKeyed(const JsonAt& v) { return v.json().is_object(); }

bool FrameFitsTime(double frame) {
  // TIME_NegInfinity is the host's "never" marker, so it is not a time a frame can have.
  return std::fabs(std::round(frame * GetTicksPerFrame())) <= double(TIME_PosInfinity);
}

std::string FrameRangeText() {
  // Integer division drops the remainder, so this is the last whole frame that fits.
  const long long last = TIME_PosInfinity / GetTicksPerFrame();
  return std::to_string(-last) + " to " + std::to_string(last) + " at " +
         std::to_string(TIME_TICKSPERSEC / GetTicksPerFrame()) + " frames per second";
}

TimeValue FrameToTicks(const JsonAt& frame) {
  if (!frame.json().is_number()) frame.Expected("a frame number");
  const double f = frame.json().get<double>();
  if (!FrameFitsTime(f)) frame.Fail("frame " + frame.Text() + " is out of range (" + FrameRangeText() + ")");
  return TimeValue(std::round(f * GetTicksPerFrame()));
}

KeyList ReadKeys(const JsonAt& v) {
  v.CheckKeys({"keys", "interpolation"}, "an animated value");
  KeyList out;
  // Without this key the KeyList default, smooth, stands.
  if (auto interp = v.Find("interpolation")) {
    const std::string name = interp->String();
    if (name == "linear")
      out.interpolation = KeyInterp::Linear;
    else if (name == "smooth")
      out.interpolation = KeyInterp::Smooth;
    else if (name == "step")
      out.interpolation = KeyInterp::Step;
    else
      interp->Fail("unknown interpolation '" + name + "' (expected 'linear', 'smooth' or 'step')");
  }
  const JsonAt keys = v.Member("keys", "an animated value");
  const std::vector<JsonAt> list = keys.Elements("keys [frame, value]");
  if (list.empty()) keys.Fail("an animated value needs at least one key");
  for (const JsonAt& k : list) {
    if (!k.json().is_array() || k.json().size() != 2) k.Expected("a key [frame, value]");
    const std::vector<JsonAt> pair = k.Elements("frame and value");
    const TimeValue t = FrameToTicks(pair[0]);
    // The list is still in file order here, so the match is the key written first. Ticks are
    // compared, not frames: at 160 ticks to a frame, frames 10 and 10.001 give 1600 and 1600.16,
    // both tick 1600.
    for (const KeyList::Key& earlier : out.keys) {
      if (earlier.time != t) continue;
      const TextPlace p = earlier.frame.source().index().ValuePlace(earlier.frame.pointer());
      const std::string first = std::to_string(p.line) + ":" + std::to_string(p.column);
      // The same number twice gets the short message; different numbers on one tick need the
      // explanation below.
      if (earlier.frame.json() == pair[0].json())
        pair[0].Fail("a second key at frame " + pair[0].Text() + " (the first is at " + first + ")");
      // Keys are whole ticks: frames closer than a tick land on the same one.
      pair[0].Fail("the key at frame " + pair[0].Text() + " falls on tick " + std::to_string(t) +
                   ", as the key at frame " + earlier.frame.Text() + " (at " + first +
                   ") does: keys are whole ticks, " + std::to_string(GetTicksPerFrame()) +
                   " to a frame at " + std::to_string(TIME_TICKSPERSEC / GetTicksPerFrame()) +
                   " frames per second");
    }
    out.keys.push_back({t, pair[0], pair[1]});
  }
  // Sorting waits until the loop is done, since the duplicate message relies on file order. Keys
  // written at frames 10, 0, 5 come back as 0, 5, 10.
  std::stable_sort(out.keys.begin(), out.keys.end(),
                   [](const KeyList::Key& a, const KeyList::Key& b) { return a.time < b.time; });
  return out;
}
