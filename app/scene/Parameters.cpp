/*
 * Lists an object's parameters by name, sets them from JSON and writes them back as text.
 * SetParameters finds a key in the table from ListParameters and bundles the parameter with its
 * type and limits; ReadValue then converts and checks one value, either for SetConstant or, once
 * per key, for SetKeys. Values are read before the block is touched, so one that fails leaves its
 * parameter as it was, though parameters set earlier stay set. LimitsText words the ranges used in
 * messages, and SameParamValue compares two parameters without going through text.
 */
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
  // The size test must come first: this form of std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
         });
}

int Dimension(ParamType type) { return type == TYPE_POINT3 || type == TYPE_RGBA ? 3 : 1; }
bool IsWhole(ParamType type) { return type == TYPE_INT || type == TYPE_BOOL; }

// One value of the parameter's type: floats, and for integers and switches
// the whole number itself (a float holds only 24 bits of it).
struct Value {
  float f[3] = {0, 0, 0};
  int whole = 0;
};

// What a parameter takes: its type, and the limits and choices its owner gives.
struct Accepts {
  // Both references are borrowed, so an Accepts must not outlive the table and the class name it
  // was built from.
  const ParamRef& param;
  const std::string& className;
  ParamType type;
  GetParamLimits limits;
};

// A limit as it is typed: whole numbers in full (10000000, not 1e+07).
std::string LimitText(double v) {
  // Below 1e15 a double still holds whole numbers exactly, so all the digits can be printed; 1e20
  // is printed as "1e+20".
  if (v == std::floor(v) && std::fabs(v) < 1e15) return fmt::format("{:.0f}", v);
  return fmt::format("{:g}", v);
}

}  // namespace

int ReadChoice(const JsonAt& v, const std::vector<std::string>& choices, const std::string& name,
               const std::string& owner) {
  std::string list;
  // Three choices A, B and C read 0 ("A"), 1 ("B") or 2 ("C").
  for (size_t k = 0; k < choices.size(); ++k)
    list += (k == 0 ? "" : k + 1 == choices.size() ? " or " : ", ") +
            fmt::format("{} (\"{}\")", k, choices[k]);
  if (v.json().is_string()) {
    const std::string given = v.String();
    // Exact matches go first, so that choices differing in case alone can still be told apart.
    for (size_t k = 0; k < choices.size(); ++k)
      if (choices[k] == given) return int(k);
    for (size_t k = 0; k < choices.size(); ++k)
      if (SameIgnoringCase(choices[k], given)) return int(k);
    std::string hint = DidYouMean(given, choices);
    v.Fail("'" + name + "' of " + owner + " has no choice '" + ShortName(given) + "'" +
           (hint.empty() ? " (it takes " + list + ")" : hint));
  }
  if (!v.json().is_number()) v.Expected("a choice of '" + name + "': " + list);
  const double n = v.json().get<double>();
  // The range is tested while n is still a double, since converting a huge number to int would be
  // undefined. With three choices 2.0 passes, while 1.5, -1 and 3 fail.
  if (n != std::floor(n) || n < 0 || n >= double(choices.size()))
    v.Fail("'" + name + "' of " + owner + " has no choice " + v.Text() + " (it takes " + list + ")");
  return int(n);
}

namespace {

// Whether the value goes past the limits: the object cannot use it (an
// error), or only the panel keeps to them (a warning, and the value stays).
void CheckLimits(const JsonAt& v, const Accepts& a, const Value& value) {
  const GetParamLimits& l = a.limits;
  // Choices need no range test: ReadChoice has already turned down numbers outside the list.
  if (!l.known || !l.choices.empty()) return;
  bool outside = false, adjusted = false;
  for (int k = 0; k < Dimension(a.type); ++k) {
    // The whole number itself is compared, as its float copy may be rounded.
    const double x = IsWhole(a.type) ? double(value.whole) : double(value.f[k]);
    outside |= x < l.low || x > l.high;
    adjusted |= x < l.adjustedBelow;
  }
  // This warning does not end the check: the same value may also lie outside the range and fail or
  // warn below.
  if (adjusted && !l.adjustment.empty())
    v.Warn("'" + a.param.name + "' of " + a.className + " is " + v.Text() + ": " + l.adjustment);
  if (!outside) return;
  const std::string range = LimitsText(l);
  if (l.binding)
    v.Fail("'" + a.param.name + "' of " + a.className + " takes " + range + ", not " + v.Text());
  v.Warn("'" + a.param.name + "' of " + a.className + " is " + v.Text() + ", outside its range " + range +
         " (kept: values from files are not limited)");
}

Value ReadValue(const JsonAt& v, const Accepts& a) {
  Value out;
  switch (a.type) {
    case TYPE_FLOAT:
      out.f[0] = v.Float();
      break;
    case TYPE_INT:
      if (!a.limits.choices.empty())
        out.whole = ReadChoice(v, a.limits.choices, a.param.name, a.className);
      else
        out.whole = v.json().is_boolean() ? (v.Boolean() ? 1 : 0) : v.Integer();
      break;
    case TYPE_BOOL:
      // 0 and 1 are accepted as switches too, and 1.0 counts as 1 because the JSON library
      // compares numbers by value; 2 is refused.
      if (v.json().is_boolean())
        out.whole = v.Boolean() ? 1 : 0;
      else if (v.json().is_number() && (v.json() == 0 || v.json() == 1))
        out.whole = v.json().get<int>();
      else
        v.Expected("true or false");
      break;
    case TYPE_POINT3:
    case TYPE_RGBA: {
      Point3 p = v.Triple();
      out.f[0] = p.x, out.f[1] = p.y, out.f[2] = p.z;
      break;
    }
  }
  // Keys are stored from f, so whole numbers need this float copy; SetConstant uses the whole
  // number directly.
  if (IsWhole(a.type)) out.f[0] = float(out.whole);
  CheckLimits(v, a, out);
  return out;
}

void SetConstant(IParamBlock* block, int i, const Value& value) {
  const float* v = value.f;
  // A constant replaces any animation the parameter had.
  if (block->GetController(i)) block->SetController(i, nullptr);
  switch (block->GetParameterType(i)) {
    case TYPE_FLOAT:
      block->SetValue(i, 0, v[0]);
      break;
    case TYPE_INT:
    case TYPE_BOOL:
      // Taken from whole, so 16777217 is passed on as it is; its float copy would be 16777216.
      block->SetValue(i, 0, value.whole);
      break;
    case TYPE_POINT3:
      block->SetValue(i, 0, Point3(v));
      break;
    case TYPE_RGBA:
      block->SetValue(i, 0, Color(v[0], v[1], v[2]));
      break;
  }
}

void SetKeys(const Accepts& a, const JsonAt& value) {
  const ParamRef& p = a.param;
  if (!p.block->IsAnimatable(p.index))
    value.Fail("the parameter '" + p.name + "' of " + a.className + " cannot be animated");
  const KeyList keys = ReadKeys(value);
  // Keys hold floats: a whole number keeps every digit up to 2^24 only.
  constexpr int kExactInFloat = 1 << 24;
  // The keys are all read before the Control is created, so a key that fails leaves no half-filled
  // Control and the old animation in place.
  std::vector<Value> values;
  for (const KeyList::Key& k : keys.keys) {
    values.push_back(ReadValue(k.value, a));
    if (IsWhole(a.type) && (values.back().whole > kExactInFloat || values.back().whole < -kExactInFloat))
      k.value.Fail("a key of the whole-number parameter '" + p.name + "' holds at most " +
                   std::to_string(kExactInFloat) + " in size, not " + k.value.Text() +
                   " (a constant can be larger)");
  }
  auto* control = new Control(Dimension(a.type), keys.interpolation);
  for (size_t k = 0; k < values.size(); ++k) control->SetKey(keys.keys[k].time, values[k].f);
  p.block->SetController(p.index, control);
}

}  // namespace

std::vector<ParamRef> ListParameters(Animatable* object) {
  std::vector<ParamRef> out;
  if (!object) return out;
  for (int s = 0; s < object->NumSubs(); ++s) {
    // Sub-animations of other kinds, and null ones, give null here and are skipped.
    auto* block = dynamic_cast<IParamBlock*>(object->SubAnim(s));
    if (!block) continue;
    auto* described = dynamic_cast<IParamBlock2*>(block);
    for (int i = 0; i < block->NumParams(); ++i) {
      std::string name = block->GetLocalName(i);
      std::string internal = described ? described->GetInternalName(i) : std::string();
      if (!name.empty() || !internal.empty()) out.push_back({block, i, std::move(name), std::move(internal)});
    }
  }
  // Sharing is worked out before renaming. With two parameters "Size", internally "sizeA" and
  // "sizeB", renaming the first at once would make the second look unique and leave it as "Size".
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
  for (const auto& member : params.Members()) {
    // A plain reference: lambdas cannot capture structured bindings on every compiler.
    const std::string& key = member.first;
    const JsonAt& value = member.second;
    if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
    // Lookup goes from strict to loose: the listed name, then the internal name, then the listed
    // name without regard to case. If several match in one pass, the first in the table wins.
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
      value.FailAtKey("unknown parameter '" + ShortName(key) + "' of " + className + hint);
    }
    const Accepts accepts{*it, className, it->block->GetParameterType(it->index),
                          it->block->GetLimits(it->index)};
    if (IsKeyed(value))
      SetKeys(accepts, value);
    else
      SetConstant(it->block, it->index, ReadValue(value, accepts));
  }
}

std::string LimitsText(const GetParamLimits& l) {
  if (!l.known) return "-";
  if (!l.choices.empty()) {
    std::string s;
    for (size_t k = 0; k < l.choices.size(); ++k)
      s += fmt::format("{}{} \"{}\"", k == 0 ? "" : ", ", k, l.choices[k]);
    return s;
  }
  // A time range spanning all of int is no real limit, so it gets its own wording; 0 to 4800 would
  // read "0 to 4800 ticks".
  if (l.time && l.low <= double(INT32_MIN) && l.high >= double(INT32_MAX)) return "any time (ticks)";
  return LimitText(l.low) + " to " + LimitText(l.high) + (l.time ? " ticks" : "");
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
      // This format keeps six significant digits, so 0.1234567 reads 0.123457 and close values can
      // look alike.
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
    // The type of a decides how both sides are read, so the two parameters should be of one type.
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
  // A constant and an animated parameter differ even when the keys all hold that constant.
  if (!ca || !cb || ca->NumKeys() != cb->NumKeys() || ca->Interpolation() != cb->Interpolation())
    return false;
  for (int k = 0; k < ca->NumKeys(); ++k) {
    const Control::Key &ka = ca->GetKey(k), &kb = cb->GetKey(k);
    if (ka.time != kb.time || !std::equal(ka.value, ka.value + ca->Dimension(), kb.value))
      return false;
  }
  return true;
}
