/*
 * Parses a scene text once and hands out its values as JsonAt cursors, each pairing a JSON value
 * with the pointer path that leads to it. Reading starts at SceneSource::root and goes down
 * through Find, Member, Members and Elements, which extend the path by one step. The typed reads
 * check kind and range, and on a mismatch look the path up in the PositionIndex to throw a
 * SceneError with line and column. Cursors hold plain pointers into the SceneSource, so it must
 * outlive them and stay where it is. Warnings gather in the source and do not interrupt the load.
 */
#include "scene/JsonAt.h"

#include <cmath>
#include <limits>

#include "scene/SceneError.h"
#include "scene/Suggest.h"

// The index is given file_, not the parameter, which has been moved from by then; this relies on
// file_ being declared before index_.
SceneSource::SceneSource(std::string_view text, std::string file)
    : file_(std::move(file)), index_(text, file_) {
  try {
    doc_ = Json::parse(text, nullptr, true, /*ignore_comments=*/true);
  } catch (const Json::parse_error& e) {
    // What the scan accepts but the parser does not (malformed UTF-8, a
    // number too large for a double). The byte position counts from 1.
    TextPlace p = index_.PlaceAt(e.byte > 0 ? e.byte - 1 : 0);
    std::string what = e.what();
    const size_t colon = what.find(": ", what.find("column"));
    throw SceneError(file_, p.line, p.column,
                     colon == std::string::npos ? what : what.substr(colon + 2));
  } catch (const Json::exception& e) {
    // The scan refuses what the parser would; this is a last guard, without a place.
    throw SceneError(file_, 1, 1, std::string("the scene cannot be read: ") + e.what());
  }
}

JsonAt SceneSource::root() const { return JsonAt(*this, doc_, ""); }

std::string KindOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::null:
      return "null";
    default:
      return "a number";
  }
}

void JsonAt::Fail(const std::string& message) const {
  TextPlace p = source_->index().ValuePlace(pointer_);
  throw SceneError(source_->file(), p.line, p.column, message);
}

void JsonAt::Warn(const std::string& message) const {
  TextPlace p = source_->index().ValuePlace(pointer_);
  source_->AddWarning(source_->file() + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " +
                      message);
}

void JsonAt::FailAtKey(const std::string& message) const {
  // For messages about the key itself, such as an unknown or misplaced one, where the value's
  // place would mislead.
  TextPlace p = source_->index().KeyPlace(pointer_);
  throw SceneError(source_->file(), p.line, p.column, message);
}

void JsonAt::Expected(std::string_view what) const {
  std::string found = KindOf(json());
  // Gives messages such as: expected a number, found a string ("abc"), or: found a list of 2.
  if (json().is_number() || json().is_string()) found += " (" + Text() + ")";
  if (json().is_array()) found += " of " + std::to_string(json().size());
  Fail("expected " + std::string(what) + ", found " + found);
}

std::string JsonAt::Text() const {
  // A number as the file writes it ("1e9", not the parser's "1000000000.0").
  std::string s = json().is_number() ? source_->index().NumberText(pointer_) : std::string();
  // Strings, and numbers for which the index has no text, are written by the JSON library, so
  // strings appear in quotes.
  if (s.empty()) s = json().dump();
  // 37 bytes and three dots keep the result at 40.
  if (s.size() > 40) s = s.substr(0, 37) + "...";
  return s;
}

void JsonAt::RequireObject(std::string_view what) const {
  if (!json().is_object()) Expected("an object for " + std::string(what));
}

void JsonAt::CheckKeys(const std::vector<std::string>& allowed, std::string_view what) const {
  RequireObject(what);
  // Members come in file order, so the first unknown key in the file is the one reported.
  for (const auto& [key, value] : Members()) {
    if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
    std::string hint = DidYouMean(key, allowed);
    if (hint.empty()) {
      hint = " (expected ";
      // For three allowed keys this gives (expected 'a', 'b' or 'c'); a single key gets no
      // separator.
      for (size_t i = 0; i < allowed.size(); ++i)
        hint += (i == 0 ? "" : i + 1 == allowed.size() ? " or " : ", ") + ("'" + allowed[i] + "'");
      hint += ")";
    }
    value.FailAtKey("unknown key '" + ShortName(key) + "' in " + std::string(what) + hint);
  }
}

bool JsonAt::Has(std::string_view key) const { return json().is_object() && json().contains(key); }

std::optional<JsonAt> JsonAt::Find(std::string_view key) const {
  // A value that is no object simply has no members here; callers that need one use Member or
  // RequireObject. A key whose value is null does count as found.
  if (!json().is_object()) return std::nullopt;
  auto it = json().find(key);
  if (it == json().end()) return std::nullopt;
  return JsonAt(*source_, *it, pointer_ + "/" + PointerToken(key));
}

JsonAt JsonAt::Member(std::string_view key, std::string_view what) const {
  RequireObject(what);
  if (auto m = Find(key)) return *m;
  Fail(std::string(what) + " needs \"" + std::string(key) + "\"");
}

std::vector<std::pair<std::string, JsonAt>> JsonAt::Members() const {
  std::vector<std::pair<std::string, JsonAt>> out;
  if (!json().is_object()) return out;
  for (auto it = json().begin(); it != json().end(); ++it)
    out.emplace_back(it.key(),
                     JsonAt(*source_, it.value(), pointer_ + "/" + PointerToken(it.key())));
  return out;
}

std::vector<JsonAt> JsonAt::Elements(std::string_view what) const {
  if (!json().is_array()) Expected("a list of " + std::string(what));
  std::vector<JsonAt> out;
  // The index becomes the path step, so the third element of "/nodes" is "/nodes/2".
  for (size_t i = 0; i < json().size(); ++i)
    out.emplace_back(*source_, json()[i], pointer_ + "/" + std::to_string(i));
  return out;
}

double JsonAt::Number() const {
  if (!json().is_number()) Expected("a number");
  return json().get<double>();
}

float JsonAt::Float() const {
  const double v = Number();
  // The test is negated so that NaN would fail too. It runs on the double, before narrowing: 1e39
  // is refused here instead of being converted out of range.
  if (!(std::fabs(v) <= double(std::numeric_limits<float>::max())))
    Fail("the number " + Text() + " is too large");
  return float(v);
}

int JsonAt::Integer(int lo, int hi) const {
  // Words the limits for the message: Integer(1) asks for "a whole number of at least 1", while
  // the defaults name no limits at all.
  auto range = [&] {
    if (lo == INT32_MIN && hi == INT32_MAX) return std::string("a whole number");
    if (hi == INT32_MAX) return "a whole number of at least " + std::to_string(lo);
    return "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  };
  if (!json().is_number()) Expected(range());
  // Compared as a double, which holds every 32-bit integer exactly, so 5000000000 is refused
  // without wrapping first. A whole value written as 3.0 is accepted as 3; 3.5 is not.
  const double v = json().get<double>();
  if (v != std::floor(v) || v < lo || v > hi) Expected(range());
  return int(v);
}

bool JsonAt::Boolean() const {
  if (!json().is_boolean()) Expected("true or false");
  return json().get<bool>();
}

std::string JsonAt::String() const {
  if (!json().is_string()) Expected("a string");
  return json().get<std::string>();
}

Point3 JsonAt::Triple() const {
  // The length is checked first, since the three elements are indexed directly below.
  if (!json().is_array() || json().size() != 3) Expected("[x, y, z]");
  const std::vector<JsonAt> e = Elements("numbers");
  return Point3(e[0].Float(), e[1].Float(), e[2].Float());
}
