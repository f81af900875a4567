// The position index: where values and keys stand, and the syntax errors of the scan.
#include <gtest/gtest.h>

#include "scene/JsonAt.h"
#include "scene/PositionIndex.h"
#include "scene/SceneError.h"

namespace {
// Builds a whole SceneSource, not just a PositionIndex, so that errors of the parser which follows
// the scan are caught as well.
std::string ErrorOf(const std::string& text) {
  try {
    SceneSource source(text, "t.json");
  } catch (const SceneError& e) {
    return e.what();
  }
  // Matches none of the expected messages, so a text that is wrongly accepted fails its case.
  return "no error";
}
}  // namespace

TEST(PositionIndex, PlacesOfValuesAndKeys) {
  const std::string text =
      "{\n"
      "  \"a\": 1,\n"
      "  \"list\": [10,\r\n"
      "     {\"x/y\": true, \"~k\": null}],\n"
      "  \"\xC3\xA9t\xC3\xA9\": \"\xC3\xBC\xC3\xBC\", \"b\": [ ]\n"
      "}";
  const PositionIndex index(text, "t.json");
  struct Row {
    // A JSON pointer: inside a name "~1" stands for '/' and "~0" for '~', so the key "x/y" is
    // asked for as "x~1y" and "~k" as "~0k".
    const char* pointer;
    // Chooses between the place of the key and that of its value, which share one pointer. For "a"
    // these are columns 3 and 8.
    bool key;
    int line, column;
  };
  const Row rows[] = {
      {"", false, 1, 1},
      {"/a", false, 2, 8},
      {"/a", true, 2, 3},
      {"/list", false, 3, 11},
      {"/list/0", false, 3, 12},
      {"/list/1", false, 4, 6},
      {"/list/1/x~1y", true, 4, 7},
      {"/list/1/x~1y", false, 4, 14},
      {"/list/1/~0k", false, 4, 26},
      // Columns count characters, not bytes.
      {"/\xC3\xA9t\xC3\xA9", false, 5, 10},
      {"/b", true, 5, 16},
      {"/b", false, 5, 21},
      {"/missing", false, 1, 1},
  };
  for (const Row& r : rows) {
    // The key "b" shows how columns are counted: 15 characters stand before it on its line, so it
    // is at 16, where counting bytes would give 20. A pointer that leads nowhere answers 1:1, the
    // place of the document itself.
    const TextPlace p = r.key ? index.KeyPlace(r.pointer) : index.ValuePlace(r.pointer);
    EXPECT_EQ(p.line, r.line) << r.pointer << (r.key ? " key" : "");
    EXPECT_EQ(p.column, r.column) << r.pointer << (r.key ? " key" : "");
  }
}

TEST(PositionIndex, SyntaxErrorsSayWhereAndWhat) {
  const struct {
    std::string text;
    // Null where only the start of the message is checked.
    const char* message;
  } cases[] = {
      {"", "t.json:1:1: expected a value, found the end of the file"},
      {"{\"a\": 1,}", "t.json:1:9: expected a key after ',' (JSON has no trailing commas)"},
      {"[1, 2,\n]", "t.json:2:1: expected a value after ',' (JSON has no trailing commas)"},
      {"{\"a\" 1}", "t.json:1:6: expected ':' after the key 'a', found '1'"},
      {"{a: 1}", "t.json:1:2: expected a key in double quotes or '}', found 'a'"},
      {"{\"a\": 1 \"b\": 2}", "t.json:1:9: expected ',' or '}' after the value of 'a', found '\"'"},
      {"[1 2]", "t.json:1:4: expected ',' or ']' in a list, found '2'"},
      {"[True]", "t.json:1:2: expected a value, found 'True'"},
      {"[nul]", "t.json:1:2: expected a value, found 'nul'"},
      {"[01]", "t.json:1:2: invalid number '01'"},
      {"[1.]", "t.json:1:2: invalid number '1.'"},
      {"[-]", "t.json:1:2: invalid number '-'"},
      {"[1e5x]", "t.json:1:2: invalid number '1e5x'"},
      {"[\"ab\\q\"]", "t.json:1:5: unknown escape '\\q' in a string"},
      {"[\"\\u12G4\"]", "t.json:1:3: expected four hex digits after '\\u'"},
      {"[\"\\uD800x\"]", "t.json:1:3: a high surrogate without its low half"},
      {"[\"a\tb\"]", "t.json:1:4: a control character inside a string (write it as an escape)"},
      {"{\"a\": \"open\n}", "t.json:1:7: this string has no closing '\"' on its line"},
      {"{\"a\": 1, \"a\": 2}", "t.json:1:10: the key 'a' is given twice (first at 1:2)"},
      {"{} {}", "t.json:1:4: unexpected '{' after the end of the document"},
      {"{\"a\": 1 /* open\n}", "t.json:1:9: this comment has no closing '*/'"},
      {"{\"a\": 1 / 2}", "t.json:1:9: a lone '/' (comments start with // or /*)"},
      {"// only a comment", "t.json:1:18: expected a value, found the end of the file"},
      {"[1 /* */ 2]", "t.json:1:10: expected ',' or ']' in a list, found '2'"},
      {std::string(300, '[') + std::string(300, ']'),
       "t.json:1:258: values nested deeper than 256 levels"},
      // Accepted by the scan, refused by the parser: bytes that are not UTF-8.
      {"[\"a\xFF\"]", nullptr},
  };
  for (const auto& c : cases) {
    if (c.message) {
      EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
    } else {
      // rfind with position 0 tests whether the message begins with this text. The parser words
      // this error, so only the file and the line are fixed here.
      EXPECT_EQ(ErrorOf(c.text).rfind("t.json:1:", 0), 0u) << ErrorOf(c.text);
    }
  }
}

TEST(PositionIndex, EscapedKeysAreDecodedForPointers) {
  const SceneSource source("{\"a\\u00e9\\n\": {\"b\": 2}}", "t.json");
  // The lookup uses the decoded key, é as its two UTF-8 bytes and then a real line break. It would
  // find nothing if the index kept keys as they are written.
  const std::optional<JsonAt> a = source.root().Find("a\xC3\xA9\n");
  ASSERT_TRUE(a.has_value());
  const JsonAt b = a->Member("b", "x");
  EXPECT_EQ(source.index().ValuePlace(b.pointer()).column, 21);
}

// Comments stand where blanks may; what follows keeps its place, and the
// document is the one the text gives without them.
TEST(PositionIndex, CommentsAreBlanks) {
  // Comments stand before a key, across a line end, inside a list, with nothing in them and after
  // the document. The value of "s" looks like two comments but is a string and must come through
  // whole.
  const std::string text =
      "// a scene\n"
      "{ /* first */ \"a\": /* one\n"
      "   two */ 1, // the end of a line\r\n"
      "  \"s\": \"// not /* a comment\", /**/\"b\": [2 /*x*/, 3]\n"
      "} // trailing";
  const SceneSource source(text, "t.json");
  struct Row {
    const char* pointer;
    bool key;
    int line, column;
  };
  const Row rows[] = {
      {"", false, 2, 1},      {"/a", true, 2, 15},   {"/a", false, 3, 11},
      {"/s", false, 4, 8},    {"/b", true, 4, 35},   {"/b", false, 4, 40},
      {"/b/1", false, 4, 50},
  };
  for (const Row& r : rows) {
    const TextPlace p = r.key ? source.index().KeyPlace(r.pointer) : source.index().ValuePlace(r.pointer);
    EXPECT_EQ(p.line, r.line) << r.pointer << (r.key ? " key" : "");
    EXPECT_EQ(p.column, r.column) << r.pointer << (r.key ? " key" : "");
  }
  const JsonAt root = source.root();
  // The dump shows what the parser received: the comments are gone, the string is untouched and
  // the keys keep the order of the file.
  EXPECT_EQ(root.json().dump(), R"({"a":1,"s":"// not /* a comment","b":[2,3]})");
}
