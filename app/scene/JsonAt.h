#pragma once
/// \file A scene file's parsed document, and its values with their places:
/// every read checks what it expects and reports the value's line and column.

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/math.h"
#include "scene/PositionIndex.h"

/// The document keeps the members' order of the file.
using Json = nlohmann::ordered_json;

class JsonAt;

/// A scene file: its name for messages, its positions and its document.
class SceneSource {
 public:
  /// Parses `text`; a syntax error throws SceneError naming `file`.
  SceneSource(std::string_view text, std::string file);
  const std::string& file() const { return file_; }
  const PositionIndex& index() const { return index_; }
  JsonAt root() const;
  /// What the load noticed but took: "file:line:column: ...", in order.
  const std::vector<std::string>& warnings() const { return warnings_; }
  void AddWarning(std::string warning) const { warnings_.push_back(std::move(warning)); }

 private:
  std::string file_;
  PositionIndex index_;
  Json doc_;
  mutable std::vector<std::string> warnings_;
};

/// One value of a scene file and where it stands.
class JsonAt {
 public:
  JsonAt(const SceneSource& source, const Json& value, std::string pointer)
      : source_(&source), value_(&value), pointer_(std::move(pointer)) {}

  const Json& json() const { return *value_; }
  const std::string& pointer() const { return pointer_; }
  const SceneSource& source() const { return *source_; }

  /// Throws a SceneError at the value.
  [[noreturn]] void Fail(const std::string& message) const;
  /// Throws a SceneError at the member's key (the value for list elements).
  [[noreturn]] void FailAtKey(const std::string& message) const;
  /// Records a warning at the value; the load goes on.
  void Warn(const std::string& message) const;
  /// "expected <what>, found <this value's kind>" at the value.
  [[noreturn]] void Expected(std::string_view what) const;

  // Objects. `what` names the object in messages ("a node", "a transform").
  /// Requires an object.
  void RequireObject(std::string_view what) const;
  /// Requires an object whose keys are all in `allowed`; an unknown key fails
  /// at the key with a suggestion, or else with the list of keys.
  void CheckKeys(const std::vector<std::string>& allowed, std::string_view what) const;
  bool Has(std::string_view key) const;
  std::optional<JsonAt> Find(std::string_view key) const;
  /// The member `key`; fails at this object when it is missing.
  JsonAt Member(std::string_view key, std::string_view what) const;
  /// The members in file order.
  std::vector<std::pair<std::string, JsonAt>> Members() const;

  /// Requires a list; its elements.
  std::vector<JsonAt> Elements(std::string_view what) const;

  // Typed reads.
  double Number() const;
  /// A number that fits a float.
  float Float() const;
  /// A whole number within [lo, hi].
  int Integer(int lo = INT32_MIN, int hi = INT32_MAX) const;
  bool Boolean() const;
  std::string String() const;
  /// A list of three numbers, [x, y, z].
  Point3 Triple() const;

  /// The value as it would be written in the file (shortened when long).
  std::string Text() const;

 private:
  const SceneSource* source_;
  const Json* value_;
  std::string pointer_;
};

/// "a number", "a string", "a list", ... for messages.
std::string KindOf(const Json& value);
