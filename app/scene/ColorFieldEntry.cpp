/*
 * Reads the colour field of a fire from a scene file and writes palettes back as text. A palette
 * comes as a JSON list or as preset text; two readers turn these into the same knots, each with
 * the JSON value its errors point at, and one shared check covers the fewest knots, range and
 * order. A palette reaches the effect after its own checks pass, but members are applied one by
 * one, so earlier ones stay set when a later one fails. The describing side compares an effect
 * with a fresh one and prints the palettes that differ.
 */
#include "scene/ColorFieldEntry.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "host/reference.h"
#include "scene/Parameters.h"

namespace {

// Null for a null effect as well as for one without the interface; TakesColorField rests on this.
IFirePalettes* PalettesOf(ReferenceTarget* effect) {
  return effect ? static_cast<IFirePalettes*>(effect->GetInterface(FIRE_PALETTES_INTERFACE))
                : nullptr;
}

// One knot as read, and the value its messages stand at.
struct ReadKnot {
  PaletteKnot knot;
  // In the list form this is the position's own value, in the text form the whole string, which
  // has no inner JSON values to point at.
  JsonAt at;
};

// The checks both forms share: how many knots, each position within 0 to 1,
// and positions that never go down.
void CheckKnots(const std::string& palette, const std::vector<ReadKnot>& knots,
                const JsonAt& whole) {
  if (knots.size() < size_t(FIRE_PALETTE_MIN_KNOTS))
    whole.Fail(
        fmt::format("'{}' has {} knot{}; a palette needs at least {} (with fewer it gives black)",
                    palette, knots.size(), knots.size() == 1 ? "" : "s", FIRE_PALETTE_MIN_KNOTS));
  for (size_t k = 0; k < knots.size(); ++k) {
    const float p = knots[k].knot.position;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(p >= 0.0f && p <= 1.0f))
      knots[k].at.Fail(
          fmt::format("knot {} of '{}' is at {:g}, outside 0 to 1", k + 1, palette, p));
    // Equal positions pass: 0, 0.5, 0.5, 1 is accepted, while 0, 0.6, 0.5 fails at the third knot.
    // Messages count knots from 1, so k itself is the number of the previous one.
    if (k > 0 && p < knots[k - 1].knot.position)
      knots[k].at.Fail(
          fmt::format("knot {} of '{}' is at {:g}, below knot {} at {:g} (knots go in order of "
                      "position)",
                      k + 1, palette, p, k, knots[k - 1].knot.position));
  }
}

// Tests the upper limit alone, before the knots are read, so an oversized palette is never built.
// A count equal to the limit passes. The double takes both a list's size and the number written in
// the text form.
void CheckCount(const std::string& palette, double count, const JsonAt& at) {
  if (count > SCENE_PALETTE_MAX_KNOTS)
    at.Fail(fmt::format("'{}' has {:g} knots, more than a palette of a scene file holds ({})",
                        palette, count, SCENE_PALETTE_MAX_KNOTS));
}

// [[position, [r, g, b]], ...]
std::vector<ReadKnot> ReadKnotList(const std::string& palette, const JsonAt& v) {
  CheckCount(palette, double(v.json().size()), v);
  std::vector<ReadKnot> knots;
  for (const JsonAt& e : v.Elements("knots [position, [r, g, b]]")) {
    if (!e.json().is_array() || e.json().size() != 2) e.Expected("a knot [position, [r, g, b]]");
    const std::vector<JsonAt> parts = e.Elements("a position and a colour");
    const Point3 c = parts[1].Triple();
    knots.push_back({{parts[0].Float(), c.x, c.y, c.z}, parts[0]});
  }
  return knots;
}

// "N (position r g b) ...", the form presets keep palettes in, read strictly:
// N groups of four numbers, nothing else.
std::vector<ReadKnot> ReadKnotText(const std::string& palette, const JsonAt& v) {
  // Kept in a local because s and end point into its buffer until the function returns.
  const std::string text = v.String();
  const char* s = text.c_str();
  // The code after each call goes on as if the text were good, so this relies on Fail not
  // returning.
  auto fail = [&](const std::string& what) {
    v.Fail("'" + palette + "' in the text form \"N (position r g b) ...\": " + what);
  };
  auto blanks = [&] {
    while (std::isspace((unsigned char)*s)) ++s;
  };
  blanks();
  char* end = nullptr;
  // strtol reports overflow through errno and does not reset it on success, so it is cleared
  // first.
  errno = 0;
  const long count = std::strtol(s, &end, 10);
  if (end == s || errno == ERANGE) fail("expected the knot count first");
  CheckCount(palette, double(count), v);
  s = end;
  std::vector<ReadKnot> knots;
  // For "2 (0 0 0 0) (1 1 1 1)" the count is 2 and two rounds store knots at 0 and 1; the blanks
  // skipped after each group let trailing space end the loop.
  for (blanks(); *s; blanks()) {
    const std::string knot = fmt::format("knot {}", knots.size() + 1);
    if (*s != '(') fail(knot + ": expected '(', found '" + std::string(1, *s) + "'");
    ++s;
    float n[4];
    for (float& x : n) {
      blanks();
      const double d = std::strtod(s, &end);
      if (end == s) fail(knot + ": expected four numbers, position, red, green and blue");
      // strtod also takes "inf" and "nan", and values such as 1e39 that fit a double but not a
      // float; converting those below would be undefined.
      if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
        fail(knot + ": the number " + std::string(s, size_t(end - s)) + " is out of range");
      x = float(d);
      s = end;
    }
    blanks();
    if (*s != ')') fail(knot + ": expected ')' after four numbers");
    ++s;
    knots.push_back({{n[0], n[1], n[2], n[3]}, v});
    // One knot too many already proves the mismatch, so a long text cannot go on filling the
    // vector.
    if (long(knots.size()) > count) break;
  }
  if (long(knots.size()) > count) fail(fmt::format("the count is {} but more knots follow", count));
  if (long(knots.size()) < count)
    fail(fmt::format("the count is {} but {} knot{} follow{}", count, knots.size(),
                     knots.size() == 1 ? "" : "s", knots.size() == 1 ? "s" : ""));
  return knots;
}

}  // namespace

bool TakesColorField(ReferenceTarget* effect) { return PalettesOf(effect) != nullptr; }

void LoadColorFieldEntry(ReferenceTarget* effect, const JsonAt& field, const std::string& label) {
  // Not tested for null: call this for an effect that TakesColorField accepts, as the effect
  // loader does by allowing the key just for those.
  IFirePalettes* palettes = PalettesOf(effect);
  std::vector<std::string> keys = {"mode"};
  keys.insert(keys.end(), std::begin(FIRE_PALETTE_NAMES), std::end(FIRE_PALETTE_NAMES));
  // Unknown keys fail before anything is set. Every key other than "mode" is then a palette name,
  // so the search for its index below always finds one.
  field.CheckKeys(keys, "the color field of " + label);
  for (const auto& [key, value] : field.Members()) {
    if (key == "mode") {
      const std::vector<std::string> modes(std::begin(FIRE_FIELD_MODE_NAMES),
                                           std::end(FIRE_FIELD_MODE_NAMES));
      palettes->setFieldMode(ReadChoice(value, modes, "mode", "the color field of " + label));
      continue;
    }
    if (!value.json().is_array() && !value.json().is_string())
      value.Expected(
          "knots [[position, [r, g, b]], ...] or the text form \"N (position r g b) ...\"");
    const std::vector<ReadKnot> read =
        value.json().is_string() ? ReadKnotText(key, value) : ReadKnotList(key, value);
    CheckKnots(key, read, value);
    std::vector<PaletteKnot> knots;
    for (const ReadKnot& r : read) knots.push_back(r.knot);
    const int index =
        int(std::find(std::begin(FIRE_PALETTE_NAMES), std::end(FIRE_PALETTE_NAMES), key) -
            std::begin(FIRE_PALETTE_NAMES));
    if (!palettes->setPaletteKnots(index, knots))
      value.Fail("the knots of '" + key + "' of " + label + " could not be made");
  }
}

std::string KnotsText(const std::vector<PaletteKnot>& knots) {
  std::string s = "[";
  // {:g} keeps six significant digits, so 0.1234567 is written as 0.123457.
  for (size_t k = 0; k < knots.size(); ++k)
    s += fmt::format("{}[{:g}, [{:g}, {:g}, {:g}]]", k == 0 ? "" : ", ", knots[k].position,
                     knots[k].r, knots[k].g, knots[k].b);
  return s + "]";
}

std::string DescribeChangedPalettes(ReferenceTarget* effect, ReferenceTarget* fresh) {
  IFirePalettes* now = PalettesOf(effect);
  IFirePalettes* defaults = PalettesOf(fresh);
  if (!now) return {};
  std::string lines;
  for (int i = 0; i < FIRE_PALETTE_COUNT; ++i) {
    const std::vector<PaletteKnot> knots = now->paletteKnots(i, 0);
    // Knots are compared exactly, not as printed. Without palettes to compare with, every palette
    // is listed.
    if (defaults && knots == defaults->paletteKnots(i, 0)) continue;
    lines += fmt::format("      \"{}\" {}\n", FIRE_PALETTE_NAMES[i], KnotsText(knots));
  }
  return lines;
}
