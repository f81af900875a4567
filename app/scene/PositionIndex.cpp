/*
 * Scans a JSON text once and records where its values and keys begin, so that later messages can
 * point to a line and column. The constructor first notes where lines start, then runs
 * JsonScanner, which descends recursively through the text with one shared position, i_, and fills
 * the maps of the index under JSON Pointer paths such as "/objects/0/name". The first mistake ends
 * the scan with a SceneError. Afterwards the lookups turn a path into an offset and PlaceAt turns
 * the offset into a place.
 */
#include "scene/PositionIndex.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "scene/SceneError.h"

// A key may itself contain the path separator, so JSON Pointer escapes it: "a/b~c" becomes
// "a~1b~0c". Lookups must use paths escaped the same way.
std::string PointerToken(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

/// A strict JSON scanner (RFC 8259, plus comments) that records the offsets of
/// values and keys.
class JsonScanner {
 public:
  // The scanner views the text of the index and refers to the file name, so both must outlive it.
  JsonScanner(PositionIndex& index, const std::string& file)
      : index_(index), s_(index.text_), file_(file) {}

  void Document() {
    SkipSpace();
    Value("", 0);
    SkipSpace();
    if (i_ < s_.size()) Fail(i_, "unexpected " + Found() + " after the end of the document");
  }

 private:
  // Limits the recursion of Value through Object and Array, and with it the stack a deeply nested
  // text can use.
  static constexpr int kMaxDepth = 256;

  // Does not return, which callers rely on to stop. The line starts must be known by now, as
  // PlaceAt needs them.
  [[noreturn]] void Fail(size_t at, const std::string& message) const {
    TextPlace p = index_.PlaceAt(at);
    throw SceneError(file_, p.line, p.column, message);
  }

  // What stands at the scan position, for messages.
  std::string Found() const {
    if (i_ >= s_.size()) return "the end of the file";
    const unsigned char c = s_[i_];
    // Bytes from 0x80 up belong to UTF-8 characters, so they count as part of a word instead of
    // being shown one by one.
    if (std::isalnum(c) || c == '_' || c >= 0x80) {
      size_t e = i_;
      while (e < s_.size() && e - i_ < 20 &&
             (std::isalnum((unsigned char)s_[e]) || s_[e] == '_' || (unsigned char)s_[e] >= 0x80))
        ++e;
      return "'" + std::string(s_.substr(i_, e - i_)) + "'";
    }
    if (c < 0x20) return "a control character";
    return "'" + std::string(1, char(c)) + "'";
  }

  // Blanks, and the comments hand-written scenes use: "// to the end of the
  // line" and "/* up to the next */" (which does not nest).
  void SkipSpace() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
        while (i_ < s_.size() && s_[i_] != '\n' && s_[i_] != '\r') ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
        // The search starts after the two opening characters, so the star that opens the comment
        // cannot also close it.
        const size_t end = s_.find("*/", i_ + 2);
        if (end == std::string_view::npos) Fail(i_, "this comment has no closing '*/'");
        i_ = end + 2;
      } else if (c == '/') {
        Fail(i_, "a lone '/' (comments start with // or /*)");
      } else {
        return;
      }
    }
  }

  void Value(const std::string& pointer, int depth) {
    if (depth > kMaxDepth) Fail(i_, "values nested deeper than 256 levels");
    // Noted before the value is scanned, while i_ still stands on its first character. Object
    // refuses repeated keys, so no path is written twice.
    index_.values_[pointer] = i_;
    if (i_ >= s_.size()) Fail(i_, "expected a value, found the end of the file");
    switch (s_[i_]) {
      case '{':
        return Object(pointer, depth);
      case '[':
        return Array(pointer, depth);
      case '"':
        String();
        return;
      case 't':
        return Literal("true");
      case 'f':
        return Literal("false");
      case 'n':
        return Literal("null");
      default:
        if (s_[i_] == '-' || std::isdigit((unsigned char)s_[i_])) return Number();
        Fail(i_, "expected a value, found " + Found());
    }
  }

  void Object(const std::string& pointer, int depth) {
    ++i_;  // '{'
    SkipSpace();
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      return;
    }
    std::unordered_map<std::string, size_t> seen;
    for (bool first = true;; first = false) {
      if (i_ >= s_.size() || s_[i_] != '"') {
        if (!first && i_ < s_.size() && s_[i_] == '}')
          Fail(i_, "expected a key after ',' (JSON has no trailing commas)");
        Fail(i_, std::string(first ? "expected a key in double quotes or '}'"
                                   : "expected a key in double quotes") +
                     ", found " + Found());
      }
      const size_t keyAt = i_;
      std::string key = String();
      if (auto it = seen.find(key); it != seen.end()) {
        TextPlace p = index_.PlaceAt(it->second);
        Fail(keyAt, "the key '" + key + "' is given twice (first at " + std::to_string(p.line) +
                        ":" + std::to_string(p.column) + ")");
      }
      seen.emplace(key, keyAt);
      // Key and value share one path but have separate maps: in {"a": 1} the path "/a" has its key
      // at offset 1 and its value at 6.
      const std::string member = pointer + "/" + PointerToken(key);
      index_.keys_[member] = keyAt;
      SkipSpace();
      if (i_ >= s_.size() || s_[i_] != ':')
        Fail(i_, "expected ':' after the key '" + key + "', found " + Found());
      ++i_;
      SkipSpace();
      Value(member, depth + 1);
      SkipSpace();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        SkipSpace();
        continue;
      }
      if (i_ < s_.size() && s_[i_] == '}') {
        ++i_;
        return;
      }
      Fail(i_, "expected ',' or '}' after the value of '" + key + "', found " + Found());
    }
  }

  void Array(const std::string& pointer, int depth) {
    ++i_;  // '['
    SkipSpace();
    if (i_ < s_.size() && s_[i_] == ']') {
      ++i_;
      return;
    }
    for (size_t n = 0;; ++n) {
      if (n > 0 && i_ < s_.size() && s_[i_] == ']')
        Fail(i_, "expected a value after ',' (JSON has no trailing commas)");
      Value(pointer + "/" + std::to_string(n), depth + 1);
      SkipSpace();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        SkipSpace();
        continue;
      }
      if (i_ < s_.size() && s_[i_] == ']') {
        ++i_;
        return;
      }
      Fail(i_, "expected ',' or ']' in a list, found " + Found());
    }
  }

  // Surrogates must be joined or refused before this point, as String does. U+00E9 takes the
  // second branch: 0xE9 >> 6 is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9.
  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }

  // Four hex digits at i_ (after "\u"); -1 when they are not.
  int Hex4() {
    // i_ moves only when all four digits are valid: "00e9" gives 233, and "00g9" gives -1 with i_
    // unchanged.
    if (i_ + 4 > s_.size()) return -1;
    int v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_ + k];
      const int d = std::isdigit((unsigned char)c) ? c - '0'
                    : (c >= 'a' && c <= 'f')       ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F')       ? c - 'A' + 10
                                                   : -1;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    i_ += 4;
    return v;
  }

  // A string at i_ (the opening quote); answers its decoded text.
  std::string String() {
    // Kept because a missing end quote is noticed far from its cause; the error points to the
    // opening quote.
    const size_t open = i_++;
    std::string out;
    while (true) {
      if (i_ >= s_.size()) Fail(open, "this string has no closing '\"'");
      const unsigned char c = s_[i_];
      if (c == '"') {
        ++i_;
        return out;
      }
      if (c == '\n' || c == '\r') Fail(open, "this string has no closing '\"' on its line");
      if (c < 0x20) Fail(i_, "a control character inside a string (write it as an escape)");
      if (c != '\\') {
        out += char(c);
        ++i_;
        continue;
      }
      const size_t esc = i_++;
      if (i_ >= s_.size()) Fail(open, "this string has no closing '\"'");
      const char e = s_[i_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          int cp = Hex4();
          if (cp < 0) Fail(esc, "expected four hex digits after '\\u'");
          if (cp >= 0xDC00 && cp <= 0xDFFF) Fail(esc, "a lone low surrogate in a '\\u' escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            int lo = -1;
            if (i_ + 1 < s_.size() && s_[i_] == '\\' && s_[i_ + 1] == 'u') {
              i_ += 2;
              lo = Hex4();
            }
            if (lo < 0xDC00 || lo > 0xDFFF) Fail(esc, "a high surrogate without its low half");
            // Each half carries 10 bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          AppendUtf8(out, uint32_t(cp));
          break;
        }
        default:
          Fail(esc, std::string("unknown escape '\\") + e + "' in a string");
      }
    }
  }

  void Number() {
    const size_t start = i_;
    // Answers whether at least one digit was found, which is how "-", "1." and "1e" are refused.
    auto digits = [&] {
      const size_t from = i_;
      while (i_ < s_.size() && std::isdigit((unsigned char)s_[i_])) ++i_;
      return i_ > from;
    };
    auto bad = [&] {
      size_t e = start;
      while (e < s_.size() && e - start < 24 &&
             (std::isalnum((unsigned char)s_[e]) || s_[e] == '.' || s_[e] == '-' || s_[e] == '+'))
        ++e;
      Fail(start, "invalid number '" + std::string(s_.substr(start, e - start)) + "'");
    };
    if (s_[i_] == '-') ++i_;
    if (i_ < s_.size() && s_[i_] == '0') {
      ++i_;
      if (i_ < s_.size() && std::isdigit((unsigned char)s_[i_])) bad();  // leading zero
    } else if (!digits()) {
      bad();
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (!digits()) bad();
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) bad();
    }
    // Catches "12abc" and "1.2.3" as one bad number, not as a good one followed by something
    // unexpected.
    if (i_ < s_.size() && (std::isalpha((unsigned char)s_[i_]) || s_[i_] == '.')) bad();
    // Past the range of a double the parser could only give up without a place.
    const std::string text(s_.substr(start, i_ - start));
    // strtod gives infinity for 1e999, which is refused; a number too small, such as 1e-999, comes
    // out as 0 or close to it and passes.
    if (std::isinf(std::strtod(text.c_str(), nullptr)))
      Fail(start, "the number " + (text.size() > 24 ? text.substr(0, 21) + "..." : text) +
                      " is out of range (numbers in a scene file stay within about 1.8e308)");
  }

  void Literal(std::string_view word) {
    // The character after the word counts too, so "trueish" is refused. Near the end of the text
    // substr is cut short and simply does not match.
    if (s_.substr(i_, word.size()) != word ||
        (i_ + word.size() < s_.size() && std::isalnum((unsigned char)s_[i_ + word.size()])))
      Fail(i_, "expected a value, found " + Found());
    i_ += word.size();
  }

  PositionIndex& index_;
  std::string_view s_;
  const std::string& file_;
  size_t i_ = 0;
};

PositionIndex::PositionIndex(std::string_view text, const std::string& file) : text_(text) {
  // This table must be complete before the scan, because scan errors ask PlaceAt for their line.
  lineStarts_.push_back(0);
  for (size_t i = 0; i < text_.size(); ++i)
    if (text_[i] == '\n') lineStarts_.push_back(i + 1);
  JsonScanner(*this, file).Document();
}

TextPlace PositionIndex::PlaceAt(size_t offset) const {
  // Offsets past the end count as the end, where errors about missing text point.
  offset = std::min(offset, text_.size());
  const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  const size_t line = size_t(next - lineStarts_.begin());  // from 1
  const size_t start = lineStarts_[line - 1];
  int column = 1;
  for (size_t i = start; i < offset; ++i)
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;  // count UTF-8 lead bytes
  return {int(line), column};
}

std::string PositionIndex::NumberText(const std::string& pointer) const {
  auto it = values_.find(pointer);
  if (it == values_.end()) return {};
  // Takes the number as it was typed, so 1.50 stays "1.50". Other values start with a character
  // outside this set and give an empty text.
  size_t end = it->second;
  while (end < text_.size() && (std::isdigit((unsigned char)text_[end]) || text_[end] == '-' ||
                                text_[end] == '+' || text_[end] == '.' || text_[end] == 'e' || text_[end] == 'E'))
    ++end;
  return text_.substr(it->second, end - it->second);
}

TextPlace PositionIndex::ValuePlace(const std::string& pointer) const {
  auto it = values_.find(pointer);
  return it == values_.end() ? TextPlace{} : PlaceAt(it->second);
}

TextPlace PositionIndex::KeyPlace(const std::string& pointer) const {
  // List elements and the root have no key, so the place of their value is given instead.
  auto it = keys_.find(pointer);
  return it == keys_.end() ? ValuePlace(pointer) : PlaceAt(it->second);
}
