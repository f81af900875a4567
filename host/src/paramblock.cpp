/*
 * Holds typed parameters, each a constant or driven by a controller held as a reference, and
 * reads, writes, saves and loads them. The typed overloads go through Get and Set, which work on
 * small float arrays, except that an integer constant is read directly from an exact 32-bit copy
 * kept beside the float one. A global animate flag decides whether a write changes a plain value
 * or makes keys. Writes record the parameter in lastNotify_ before they notify dependents, and
 * names and limits are obtained by asking those dependents.
 */
#include "host/paramblock.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace {
std::atomic<bool> animating{false};

// Parameter-block chunks.
constexpr uint16_t PB_HEADER_CHUNK = 0x0001;  // version, count, then per parameter type and constant
constexpr uint16_t PB_ANIMATABLE_CHUNK = 0x0002;  // per parameter 1 when it can take a controller
constexpr uint16_t PB_WHOLE_CHUNK = 0x0003;  // per integer or switch parameter its exact constant

bool IsWhole(ParamType t) { return t == TYPE_INT || t == TYPE_BOOL; }

// A float as a whole number, saturated at the ends of the 32-bit range (NaN is 0).
int32_t Saturated(double v) {
  if (!(v == v)) return 0;
  // Both ends are tested before the cast, because converting a double outside the int32_t range is
  // undefined.
  if (v >= double(INT32_MAX)) return INT32_MAX;
  if (v <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(v);
}
}  // namespace

bool AnimateOn() { return animating.load(); }
void SetAnimateOn(bool on) { animating.store(on); }

IParamBlock::IParamBlock(const ParamBlockDescID* desc, int count, int version) {
  SetLayout(desc, count, version);
}

void IParamBlock::SetLayout(const ParamBlockDescID* desc, int count, int version) {
  version_ = version;
  // Parameters start over from a fresh Param, so values and controller pointers are not carried
  // across; desc is not read when count is 0.
  params_.assign(count > 0 ? size_t(count) : 0, Param{});
  for (int i = 0; i < int(params_.size()); ++i) {
    params_[i].type = desc[i].type;
    params_[i].animatable = desc[i].animatable;
  }
}

IParamBlock::~IParamBlock() = default;

IParamBlock* CreateParameterBlock(const ParamBlockDescID* desc, int count, int version) {
  return new IParamBlock(desc, count, version);
}

ParamType IParamBlock::GetParameterType(int i) const {
  return i >= 0 && i < NumParams() ? params_[i].type : TYPE_FLOAT;
}

bool IParamBlock::IsAnimatable(int i) const {
  return i >= 0 && i < NumParams() && params_[i].animatable;
}

// Fills only as many entries of v as the type has dimensions. The controller gets valid to work
// on; a constant leaves it as it came.
bool IParamBlock::Get(int i, TimeValue t, float* v, Interval& valid) {
  if (i < 0 || i >= NumParams()) return false;
  const Param& p = params_[i];
  int n = Dim(p.type);
  if (p.control) {
    float c[3] = {0, 0, 0};
    p.control->GetValue(t, c, valid);
    for (int k = 0; k < n; ++k) v[k] = c[k];
  } else {
    for (int k = 0; k < n; ++k) v[k] = p.value[k];
  }
  return true;
}

// exact carries an integer that a float might not hold; without it a whole parameter takes v[0]
// truncated and saturated, so 2.9 becomes 2 and -2.9 becomes -2.
bool IParamBlock::Set(int i, TimeValue t, const float* v, const int32_t* exact) {
  if (i < 0 || i >= NumParams()) return false;
  Param& p = params_[i];
  int n = Dim(p.type);
  float whole[3];
  int32_t wholeValue = 0;
  if (IsWhole(p.type)) {
    // Integers hold whole values: a float set into one truncates toward zero.
    wholeValue = exact ? *exact : Saturated(std::trunc(v[0]));
    whole[0] = float(wholeValue);
    v = whole;
  }
  if (p.control) {
    // v may point at whole, where only the first entry is set, so the others are read only for
    // types with more dimensions.
    float c[3] = {v[0], n > 1 ? v[1] : 0, n > 2 ? v[2] : 0};
    if (AnimateOn()) p.control->SetKey(t, c);
    else p.control->SetValue(t, c);
  } else if (AnimateOn() && p.animatable && t != 0) {
    // The first animated change keys the old value at frame 0 and the new at t.
    auto* c = new Control(n);
    c->SetKey(0, p.value);
    float nv[3] = {v[0], n > 1 ? v[1] : 0, n > 2 ? v[2] : 0};
    c->SetKey(t, nv);
    lastNotify_ = i;
    // SetController stores the reference and sends the change message, hence the early return:
    // falling through would notify twice.
    SetController(i, c);
    return true;
  } else {
    for (int k = 0; k < n; ++k) p.value[k] = v[k];
    p.whole = wholeValue;  // the constant of an integer, exactly as given
  }
  lastNotify_ = i;
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  return true;
}

bool IParamBlock::GetValue(int i, TimeValue t, float& v, Interval& valid) {
  float c[3];
  if (!Get(i, t, c, valid)) return false;
  v = c[0];
  return true;
}

bool IParamBlock::GetValue(int i, TimeValue t, int& v, Interval& valid) {
  // A constant of 16777217 comes back intact here, while its float copy reads 16777216.
  if (i >= 0 && i < NumParams() && IsWhole(params_[i].type) && !params_[i].control) {
    v = params_[i].whole;  // never through a float, which holds only 24 bits
    return true;
  }
  float c[3];
  if (!Get(i, t, c, valid)) return false;
  // Animated values round to the nearest whole value.
  v = Saturated(std::round(double(c[0])));
  return true;
}

bool IParamBlock::GetValue(int i, TimeValue t, Point3& v, Interval& valid) {
  float c[3] = {0, 0, 0};
  if (!Get(i, t, c, valid)) return false;
  v = Point3(c[0], c[1], c[2]);
  return true;
}

bool IParamBlock::GetValue(int i, TimeValue t, Color& v, Interval& valid) {
  float c[3] = {0, 0, 0};
  if (!Get(i, t, c, valid)) return false;
  v = Color(c[0], c[1], c[2]);
  return true;
}

bool IParamBlock::SetValue(int i, TimeValue t, float v) {
  float c[3] = {v, v, v};
  return Set(i, t, c);
}

bool IParamBlock::SetValue(int i, TimeValue t, int v) {
  float c[3] = {float(v), float(v), float(v)};
  const int32_t exact = v;
  return Set(i, t, c, &exact);
}

bool IParamBlock::SetValue(int i, TimeValue t, const Point3& v) {
  float c[3] = {v.x, v.y, v.z};
  return Set(i, t, c);
}

bool IParamBlock::SetValue(int i, TimeValue t, const Color& v) {
  float c[3] = {v.r, v.g, v.b};
  return Set(i, t, c);
}

Control* IParamBlock::GetController(int i) {
  return i >= 0 && i < NumParams() ? params_[i].control : nullptr;
}

void IParamBlock::SetController(int i, Control* c) {
  if (i < 0 || i >= NumParams()) return;
  Param& p = params_[i];
  // Removing a controller freezes its value at time 0 into the constant; it has to be read before
  // ReplaceReference lets the controller go. Whole types round, so 2.6 becomes 3, and both copies
  // are brought in line.
  if (!c && p.control) {
    Interval valid = FOREVER;
    p.control->GetValue(0, p.value, valid);
    if (IsWhole(p.type)) {
      p.whole = Saturated(std::round(double(p.value[0])));
      p.value[0] = float(p.whole);
    }
  }
  ReplaceReference(i, c, true);
  lastNotify_ = i;
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

std::string IParamBlock::GetLocalName(int i) {
  GetParamName query;
  query.index = i;
  // Walks a copy of the dependents list, so a handler that changes the list cannot invalidate the
  // loop. The first dependent to fill in the name ends the search, and an empty result means none
  // did.
  for (ReferenceMaker* m : std::vector<ReferenceMaker*>(Dependents())) {
    // The query's address travels in the part argument.
    PartID carrier = reinterpret_cast<PartID>(&query);
    m->NotifyRefChanged(FOREVER, this, carrier, REFMSG_GET_PARAM_NAME);
    if (!query.name.empty()) break;
  }
  return query.name;
}

GetParamLimits IParamBlock::GetLimits(int i) {
  GetParamLimits query;
  query.index = i;
  for (ReferenceMaker* m : std::vector<ReferenceMaker*>(Dependents())) {
    PartID carrier = reinterpret_cast<PartID>(&query);
    m->NotifyRefChanged(FOREVER, this, carrier, REFMSG_GET_PARAM_LIMITS);
    if (query.known) break;
  }
  return query;
}

RefTargetHandle IParamBlock::GetReference(int i) { return GetController(i); }

void IParamBlock::SetReference(int i, RefTargetHandle target) {
  if (i < 0 || i >= NumParams()) return;
  // Stores the bare pointer; a target that is not a Control becomes null.
  params_[i].control = dynamic_cast<Control*>(target);
}

RefResult IParamBlock::NotifyRefChanged(const Interval&, RefTargetHandle target, PartID&,
                                        RefMessage message) {
  if (message == REFMSG_CHANGE) {
    // Records which parameter's controller changed, so that lastNotify_ also covers changes that
    // did not come through Set.
    int i = FindRef(target);
    if (i >= 0) lastNotify_ = i;
  }
  return REF_SUCCEED;
}

Animatable* IParamBlock::SubAnim(int i) { return GetController(i); }

IOResult IParamBlock::Save(ISave* isave) {
  // The header goes first because Load checks the other two chunks against the parameters it
  // defines.
  isave->BeginChunk(PB_HEADER_CHUNK);
  isave->WriteValue(int32_t(version_));
  isave->WriteValue(int32_t(params_.size()));
  for (const Param& p : params_) {
    isave->WriteValue(int32_t(p.type));
    for (float f : p.value) isave->WriteValue(f);
  }
  isave->EndChunk();
  isave->BeginChunk(PB_ANIMATABLE_CHUNK);
  for (const Param& p : params_) isave->WriteValue(uint8_t(p.animatable ? 1 : 0));
  isave->EndChunk();
  isave->BeginChunk(PB_WHOLE_CHUNK);
  for (const Param& p : params_)
    if (IsWhole(p.type)) isave->WriteValue(int32_t(p.whole));
  isave->EndChunk();
  return IO_OK;
}

IOResult IParamBlock::Load(ILoad* iload) {
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    if (iload->CurChunkID() == PB_HEADER_CHUNK) {
      int32_t version = 0, count = 0;
      if (iload->ReadValue(version) != IO_OK || iload->ReadValue(count) != IO_OK) return IO_ERROR;
      // Each parameter takes 16 bytes, four for the type and twelve for three floats, so a count
      // of 3 needs 48 bytes. Testing this before the vector is built keeps a damaged count from
      // causing a huge allocation.
      if (count < 0 || size_t(count) * 16 > iload->Remaining()) return IO_ERROR;
      std::vector<Param> loaded(count);
      for (Param& p : loaded) {
        int32_t type = 0;
        if (iload->ReadValue(type) != IO_OK || type < TYPE_FLOAT || type > TYPE_BOOL) return IO_ERROR;
        p.type = ParamType(type);
        for (float& f : p.value)
          if (iload->ReadValue(f) != IO_OK || !std::isfinite(f)) return IO_ERROR;
        // Files without the exact integers give them as floats.
        if (IsWhole(p.type)) p.whole = Saturated(std::trunc(double(p.value[0])));
      }
      // Controllers are references and come back through SetReference.
      for (size_t k = 0; k < loaded.size() && k < params_.size(); ++k) loaded[k].control = params_[k].control;
      // The header holds no animatable flags: known positions keep the current one and extra ones
      // default to true until the animatable chunk, if present, sets them.
      for (size_t k = 0; k < loaded.size(); ++k)
        loaded[k].animatable = k < params_.size() ? params_[k].animatable : true;
      // Moved in only once the whole header has been read, so a bad header leaves the block as it
      // was.
      params_ = std::move(loaded);
      version_ = version;
    } else if (iload->CurChunkID() == PB_WHOLE_CHUNK) {
      // Follows the header: one exact value per integer or switch.
      size_t wholes = 0;
      for (const Param& p : params_) wholes += IsWhole(p.type) ? 1 : 0;
      if (iload->Remaining() != wholes * sizeof(int32_t)) return IO_ERROR;
      for (Param& p : params_) {
        if (!IsWhole(p.type)) continue;
        if (iload->ReadValue(p.whole) != IO_OK) return IO_ERROR;
        p.value[0] = float(p.whole);
      }
    } else if (iload->CurChunkID() == PB_ANIMATABLE_CHUNK) {
      // Follows the header, so the count is known.
      if (iload->Remaining() != params_.size()) return IO_ERROR;
      for (Param& p : params_) {
        uint8_t on = 0;
        if (iload->ReadValue(on) != IO_OK) return IO_ERROR;
        p.animatable = on != 0;
      }
    }
    if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  // Running out of chunks is the normal end of the loop.
  return res == IO_END ? IO_OK : res;
}
