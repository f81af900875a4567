#include "scene/Parameters.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "host/iparamb2.h"
#include "scene/Keys.h"
#include "scene/Suggest.h"

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
         });
}

int Dimension(ParamType type) { return type == TYPE_POINT3 || type == TYPE_RGBA ? 3 : 1; }

// One value of the parameter's type, as floats.
void ReadValue(const JsonAt& v, ParamType type, float* out) {
  switch (type) {
    case TYPE_FLOAT:
      out[0] = v.Float();
      return;
    case TYPE_INT:
      out[0] = v.json().is_boolean() ? (v.Boolean() ? 1.f : 0.f) : float(v.Integer());
      return;
    case TYPE_BOOL:
      if (v.json().is_boolean())
        out[0] = v.Boolean() ? 1.f : 0.f;
      else if (v.json().is_number() && (v.json() == 0 || v.json() == 1))
        out[0] = v.json().get<float>();
      else
        v.Expected("true or false");
      return;
    case TYPE_POINT3:
    case TYPE_RGBA: {
      Point3 p = v.Triple();
      out[0] = p.x, out[1] = p.y, out[2] = p.z;
      return;
    }
  }
}

void SetConstant(IParamBlock* block, int i, const float* v) {
  // A constant replaces any animation the parameter had.
  if (block->GetController(i)) block->SetController(i, nullptr);
  switch (block->GetParameterType(i)) {
    case TYPE_FLOAT:
      block->SetValue(i, 0, v[0]);
      break;
    case TYPE_INT:
    case TYPE_BOOL:
      block->SetValue(i, 0, int(v[0]));
      break;
    case TYPE_POINT3:
      block->SetValue(i, 0, Point3(v));
      break;
    case TYPE_RGBA:
      block->SetValue(i, 0, Color(v[0], v[1], v[2]));
      break;
  }
}

void SetKeys(const ParamRef& p, const std::string& className, const JsonAt& value) {
  const ParamType type = p.block->GetParameterType(p.index);
  if (!p.block->IsAnimatable(p.index))
    value.Fail("the parameter '" + p.name + "' of " + className + " cannot be animated");
  const KeyList keys = ReadKeys(value);
  auto* control = new Control(Dimension(type), keys.interpolation);
  for (const KeyList::Key& k : keys.keys) {
    float v[3] = {0, 0, 0};
    try {
      ReadValue(k.value, type, v);
    } catch (...) {
      control->DeleteThis();
      throw;
    }
    control->SetKey(k.time, v);
  }
  p.block->SetController(p.index, control);
}

}  // namespace

std::vector<ParamRef> ListParameters(Animatable* object) {
  std::vector<ParamRef> out;
  for (int s = 0; s < object->NumSubs(); ++s) {
    auto* block = dynamic_cast<IParamBlock*>(object->SubAnim(s));
    if (!block) continue;
    auto* described = dynamic_cast<IParamBlock2*>(block);
    for (int i = 0; i < block->NumParams(); ++i) {
      std::string name = block->GetLocalName(i);
      std::string internal = described ? described->GetInternalName(i) : std::string();
      if (!name.empty() || !internal.empty()) out.push_back({block, i, std::move(name), std::move(internal)});
    }
  }
  std::vector<bool> shared(out.size());
  for (size_t i = 0; i < out.size(); ++i)
    shared[i] = std::count_if(out.begin(), out.end(), [&](const ParamRef& q) { return q.name == out[i].name; }) > 1;
  for (size_t i = 0; i < out.size(); ++i)
    if (!out[i].internalName.empty() && (shared[i] || out[i].name.empty())) out[i].name = out[i].internalName;
  return out;
}

void SetParameters(Animatable* object, const std::string& className, const JsonAt& params,
                   const std::vector<std::string>& skip) {
  params.RequireObject("the parameters of " + className);
  const std::vector<ParamRef> table = ListParameters(object);
  for (const auto& [key, value] : params.Members()) {
    if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
    auto it =
        std::find_if(table.begin(), table.end(), [&](const ParamRef& p) { return p.name == key; });
    if (it == table.end())
      it = std::find_if(table.begin(), table.end(), [&](const ParamRef& p) { return p.internalName == key; });
    if (it == table.end())
      it = std::find_if(table.begin(), table.end(),
                        [&](const ParamRef& p) { return SameIgnoringCase(p.name, key); });
    if (it == table.end()) {
      std::vector<std::string> names;
      for (const ParamRef& p : table) names.push_back(p.name);
      names.insert(names.end(), skip.begin(), skip.end());
      std::string hint = DidYouMean(key, names);
      if (hint.empty()) hint = " (`ignirex info \"" + className + "\"` lists them)";
      value.FailAtKey("unknown parameter '" + key + "' of " + className + hint);
    }
    if (IsKeyed(value)) {
      SetKeys(*it, className, value);
    } else {
      float v[3] = {0, 0, 0};
      ReadValue(value, it->block->GetParameterType(it->index), v);
      SetConstant(it->block, it->index, v);
    }
  }
}

std::string ParamValueText(IParamBlock* block, int i, TimeValue t) {
  Interval valid = FOREVER;
  switch (block->GetParameterType(i)) {
    case TYPE_INT:
    case TYPE_BOOL: {
      int v = 0;
      block->GetValue(i, t, v, valid);
      return fmt::format("{}", v);
    }
    case TYPE_POINT3: {
      Point3 p;
      block->GetValue(i, t, p, valid);
      return fmt::format("[{:g}, {:g}, {:g}]", p.x, p.y, p.z);
    }
    case TYPE_RGBA: {
      Color c;
      block->GetValue(i, t, c, valid);
      return fmt::format("[{:g}, {:g}, {:g}]", c.r, c.g, c.b);
    }
    default: {
      float v = 0;
      block->GetValue(i, t, v, valid);
      return fmt::format("{:g}", v);
    }
  }
}

bool SameParamValue(IParamBlock* a, int ia, IParamBlock* b, int ib) {
  Control* ca = a->GetController(ia);
  Control* cb = b->GetController(ib);
  if (!ca && !cb) {
    Interval valid = FOREVER;
    Point3 va, vb;
    switch (a->GetParameterType(ia)) {
      case TYPE_POINT3:
      case TYPE_RGBA:
        a->GetValue(ia, 0, va, valid);
        b->GetValue(ib, 0, vb, valid);
        break;
      default:
        a->GetValue(ia, 0, va.x, valid);
        b->GetValue(ib, 0, vb.x, valid);
    }
    return va == vb;
  }
  if (!ca || !cb || ca->NumKeys() != cb->NumKeys() || ca->Interpolation() != cb->Interpolation())
    return false;
  for (int k = 0; k < ca->NumKeys(); ++k) {
    const Control::Key &ka = ca->GetKey(k), &kb = cb->GetKey(k);
    if (ka.time != kb.time || !std::equal(ka.value, ka.value + ca->Dimension(), kb.value))
      return false;
  }
  return true;
}
