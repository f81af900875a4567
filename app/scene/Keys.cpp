#include "scene/Keys.h"

#include <algorithm>
#include <cmath>

bool IsKeyed(const JsonAt& v) { return v.json().is_object(); }

TimeValue FrameToTicks(const JsonAt& frame) {
  if (!frame.json().is_number()) frame.Expected("a frame number");
  const double ticks = std::round(frame.json().get<double>() * GetTicksPerFrame());
  // TIME_NegInfinity is the host's "never" marker, so it is not a time a key can have.
  const double limit = double(TIME_PosInfinity);
  if (!(std::fabs(ticks) <= limit)) {
    const long long last = (long long)(limit / GetTicksPerFrame());
    frame.Fail("frame " + frame.Text() + " is out of range (" + std::to_string(-last) + " to " +
               std::to_string(last) + " at " +
               std::to_string(TIME_TICKSPERSEC / GetTicksPerFrame()) + " frames per second)");
  }
  return TimeValue(ticks);
}

KeyList ReadKeys(const JsonAt& v) {
  v.CheckKeys({"keys", "interpolation"}, "an animated value");
  KeyList out;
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
    for (const KeyList::Key& earlier : out.keys)
      if (earlier.time == t) pair[0].Fail("a second key at frame " + pair[0].Text());
    out.keys.push_back({t, pair[1]});
  }
  std::stable_sort(out.keys.begin(), out.keys.end(),
                   [](const KeyList::Key& a, const KeyList::Key& b) { return a.time < b.time; });
  return out;
}
