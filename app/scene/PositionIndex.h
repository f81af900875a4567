#pragma once
/// \file Where every value of a JSON text stands. The JSON DOM keeps no
/// positions, so the scene loader scans the text once more and maps each
/// value's JSON pointer to its line and column; the scan also checks the
/// syntax and gives the messages for syntax errors.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// A line and a column, both from 1; the column counts characters.
struct TextPlace {
  int line = 1;
  int column = 1;
};

/// One reference token of a JSON pointer: "~" becomes "~0" and "/" "~1".
std::string PointerToken(std::string_view key);

class PositionIndex {
 public:
  /// Scans `text`. A syntax error (also a key given twice in one object)
  /// throws SceneError naming `file` and the place.
  PositionIndex(std::string_view text, const std::string& file);

  /// Where the value at `pointer` ("" the document, "/nodes/0/name" a
  /// member) starts; line 1, column 1 for a pointer the text does not have.
  TextPlace ValuePlace(const std::string& pointer) const;
  /// Where the key of the member at `pointer` starts; the value's place for
  /// array elements and the document.
  TextPlace KeyPlace(const std::string& pointer) const;
  /// The text of the number at `pointer` as the file writes it; empty when
  /// no number stands there.
  std::string NumberText(const std::string& pointer) const;
  /// The place of a byte offset of the text.
  TextPlace PlaceAt(size_t offset) const;

 private:
  friend class JsonScanner;
  std::string text_;
  std::vector<size_t> lineStarts_;
  std::unordered_map<std::string, size_t> values_, keys_;  // byte offsets
};
