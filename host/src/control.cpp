/*
 * An animation controller holding one or three floats per key, in a table sorted by time. GetValue
 * evaluates the table and narrows the caller's interval to the time over which the result stays
 * the same. Edits and a successful Load end in Changed, which tells dependents to evaluate again.
 * SetKey, SetValue and GetValue use binary searches, so each path that fills the table must keep
 * its times strictly increasing.
 */
#include "host/control.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr uint16_t KEYS_CHUNK = 0x0100;

bool Before(const Control::Key& k, TimeValue t) { return k.time < t; }

// Hermite tangent (value per tick) of key i: Catmull-Rom inside, one-sided at the ends.
double Tangent(const std::vector<Control::Key>& keys, size_t i, int c) {
  // At either end the key stands in for its missing neighbour. Keys at times 0, 10, 30 with values
  // 0, 10, 20 get slopes 1, 20/30 and 0.5. At least two keys are needed, or the time difference is
  // zero.
  const size_t lo = i > 0 ? i - 1 : i;
  const size_t hi = i + 1 < keys.size() ? i + 1 : i;
  return (double(keys[hi].value[c]) - keys[lo].value[c]) /
         (double(keys[hi].time) - double(keys[lo].time));
}

struct LoadedKeys {
  int dimension;
  KeyInterp interp;
  std::vector<Control::Key> keys;
};

// Reads and checks the payload of a key chunk; nothing when it is damaged.
std::optional<LoadedKeys> ReadKeys(ILoad* iload) {
  int32_t dimension = 0, interp = 0, count = 0;
  if (iload->ReadValue(dimension) != IO_OK || iload->ReadValue(interp) != IO_OK ||
      iload->ReadValue(count) != IO_OK)
    return std::nullopt;
  if (dimension != 1 && dimension != 3) return std::nullopt;
  if (interp < int32_t(KeyInterp::Linear) || interp > int32_t(KeyInterp::Step)) return std::nullopt;
  const size_t keySize = sizeof(int32_t) + size_t(dimension) * sizeof(float);
  // The count must account for exactly the bytes left, which also bounds it before memory is
  // reserved. With dimension 3 a key takes 4 + 12 = 16 bytes, so 5 keys need 80.
  if (count < 0 || size_t(count) * keySize != iload->Remaining()) return std::nullopt;

  LoadedKeys out{dimension, KeyInterp(interp), {}};
  out.keys.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    Control::Key k{0, {0, 0, 0}};
    int32_t time = 0;
    if (iload->ReadValue(time) != IO_OK) return std::nullopt;
    k.time = time;
    // Equal or falling times are refused: the searches need sorted keys, and interpolation divides
    // by time differences.
    if (!out.keys.empty() && k.time <= out.keys.back().time) return std::nullopt;
    for (int c = 0; c < dimension; ++c) {
      if (iload->ReadValue(k.value[c]) != IO_OK || !std::isfinite(k.value[c])) return std::nullopt;
    }
    out.keys.push_back(k);
  }
  return out;
}

}  // namespace

Control::Control(int dimension, KeyInterp interp)
    : dimension_(dimension == 1 ? 1 : 3), interp_(interp) {}

void Control::SetInterpolation(KeyInterp interp) {
  if (interp == interp_) return;
  interp_ = interp;
  Changed();
}

void Control::GetValue(TimeValue t, float* value, Interval& valid) const {
  // Without keys the value is zero at all times, so the caller's interval is left as it came.
  if (keys_.empty()) {
    std::fill(value, value + dimension_, 0.f);
    return;
  }
  const Key& first = keys_.front();
  const Key& last = keys_.back();
  if (keys_.size() == 1 || t <= first.time || t >= last.time) {
    // Held end values: constant up to the first key and from the last key on.
    const Key& held = t <= first.time ? first : last;
    std::copy(held.value, held.value + dimension_, value);
    if (keys_.size() == 1) return;
    if (t <= first.time)
      valid &= Interval(TIME_NegInfinity, first.time);
    else
      valid &= Interval(last.time, TIME_PosInfinity);
    return;
  }

  // keys_[i].time <= t < keys_[i + 1].time, so a key's own time gives its value exactly.
  const auto after = std::upper_bound(keys_.begin(), keys_.end(), t,
                                      [](TimeValue time, const Key& k) { return time < k.time; });
  // t lies strictly between the first and last key here, so both i and i + 1 are valid indices.
  const size_t i = size_t(after - keys_.begin()) - 1;
  const Key& a = keys_[i];
  const Key& b = keys_[i + 1];
  if (interp_ == KeyInterp::Step) {
    std::copy(a.value, a.value + dimension_, value);
    // The value holds until the tick before the next key: keys at 0 and 10 give the interval 0 to
    // 9.
    valid &= Interval(a.time, b.time - 1);
    return;
  }
  const double span = double(b.time) - double(a.time);
  // The fraction of the segment passed: t = 15 between keys at 10 and 30 gives 0.25.
  const double u = (double(t) - double(a.time)) / span;
  for (int c = 0; c < dimension_; ++c) {
    const double va = a.value[c], vb = b.value[c];
    if (interp_ == KeyInterp::Linear) {
      value[c] = float(va + (vb - va) * u);
    } else {
      const double u2 = u * u, u3 = u2 * u;
      const double h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u;
      const double h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
      // Tangents are per tick while the curve runs over u from 0 to 1, so span scales them to the
      // whole segment.
      value[c] = float(h00 * va + h10 * span * Tangent(keys_, i, c) + h01 * vb +
                       h11 * span * Tangent(keys_, i + 1, c));
    }
  }
  valid &= Interval(t, t);
}

void Control::SetKey(TimeValue t, const float* value) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), t, Before);
  // Inserting at the lower bound keeps the table sorted; a key already at t is overwritten
  // instead.
  if (it == keys_.end() || it->time != t) it = keys_.insert(it, Key{t, {0, 0, 0}});
  std::copy(value, value + dimension_, it->value);
  Changed();
}

void Control::SetValue(TimeValue t, const float* value) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), t, Before);
  if (keys_.empty() || (it != keys_.end() && it->time == t)) {
    SetKey(t, value);
    return;
  }
  float current[3] = {0, 0, 0};
  Interval valid = FOREVER;
  GetValue(t, current, valid);
  // Away from a key the whole curve is shifted and no key is added. If it gives 5 at t and 8 is
  // asked for, each key rises by 3.
  for (Key& k : keys_)
    for (int c = 0; c < dimension_; ++c) k.value[c] += value[c] - current[c];
  Changed();
}

void Control::DeleteKey(int i) {
  if (i < 0 || i >= NumKeys()) return;
  keys_.erase(keys_.begin() + i);
  Changed();
}

Class_ID Control::ClassID() {
  return dimension_ == 1 ? KEYFRAME_FLOAT_CLASS_ID : KEYFRAME_POINT3_CLASS_ID;
}

SClass_ID Control::SuperClassID() {
  return dimension_ == 1 ? CTRL_FLOAT_CLASS_ID : CTRL_POINT3_CLASS_ID;
}

IOResult Control::Save(ISave* isave) {
  isave->BeginChunk(KEYS_CHUNK);
  bool ok = isave->WriteValue(int32_t(dimension_)) == IO_OK &&
            isave->WriteValue(int32_t(interp_)) == IO_OK &&
            isave->WriteValue(int32_t(keys_.size())) == IO_OK;
  for (const Key& k : keys_) {
    // After a failed write the rest are skipped, but EndChunk still runs to match BeginChunk.
    ok = ok && isave->WriteValue(int32_t(k.time)) == IO_OK;
    for (int c = 0; c < dimension_; ++c) ok = ok && isave->WriteValue(k.value[c]) == IO_OK;
  }
  isave->EndChunk();
  return ok ? IO_OK : IO_ERROR;
}

IOResult Control::Load(ILoad* iload) {
  // Everything is read and checked before the controller changes, so a
  // damaged stream leaves it as it was.
  std::optional<LoadedKeys> loaded;
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    if (iload->CurChunkID() == KEYS_CHUNK) {
      if (loaded) return IO_ERROR;  // a second key table
      loaded = ReadKeys(iload);
      if (!loaded) return IO_ERROR;
    }
    if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  // The stream must end properly and have held a key table, even one with no keys.
  if (res != IO_END || !loaded) return IO_ERROR;
  dimension_ = loaded->dimension;
  interp_ = loaded->interp;
  keys_ = std::move(loaded->keys);
  Changed();
  return IO_OK;
}

void Control::Changed() { NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE); }
