/*
 * Checks how ini files are read, written and pruned, by key and by whole section. Most tests put a
 * known text in place with WriteAll, call the functions and then compare either the values read
 * back or, where layout matters, the whole file byte for byte. Refused writes are checked for
 * their false result, for an unchanged file and, in one test, for the reason IniWriteError gives.
 * The fixture gives each test its own path and removes that file before and after.
 */
#include "host/inifile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
std::string ReadAll(const std::string& path) {
  // Binary mode keeps line ends as they are stored, which the "\r\n" checks need. A file that
  // cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  // The stream is closed on return, so the text is in the file before the code under test opens
  // it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

struct IniFileTest : ::testing::Test {
  void SetUp() override {
    // The process id and the test's name keep parallel runs and the tests of one run from sharing
    // a file.
    path = ::testing::TempDir() + "ini_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    std::remove(path.c_str());
  }
  void TearDown() override { std::remove(path.c_str()); }
  std::string path;
};

// The text holds a comment before the first section, blanks around one '=', an empty value, a
// blank line between sections and the same key in both sections. Several tests depend on these
// details, so a change here changes their expected text.
const char* const sample =
    "; presets\n"
    "[Campfire]\n"
    "Step size = 0.5\n"
    "palUp=2 (0 0 0 0) (1 1 1 1)\n"
    "empty=\n"
    "\n"
    "[torch]\n"
    "Step size=2\n";
}  // namespace

TEST_F(IniFileTest, Reads) {
  WriteAll(path, sample);
  struct Case {
    const char *section, *key, *expected;
  };
  const Case cases[] = {
      {"Campfire", "Step size", "0.5"},      // blanks around '=' are trimmed
      {"CAMPFIRE", "step SIZE", "0.5"},      // names compare without case
      {"Campfire", "palUp", "2 (0 0 0 0) (1 1 1 1)"},
      {"Campfire", "empty", ""},             // present but empty: not the default
      {"Campfire", "missing", "<none>"},
      {"Torch", "Step size", "2"},           // the same key in another section
      {"Torch", "palUp", "<none>"},          // a key of another section is not seen
      {"Nowhere", "Step size", "<none>"},
      {"Campfire", "; presets", "<none>"},   // comments are not keys
  };
  for (const Case& c : cases)
    EXPECT_EQ(IniGetString(c.section, c.key, "<none>", path), c.expected)
        << c.section << "/" << c.key;
  EXPECT_EQ(IniGetString("Campfire", "Step size", "<none>", path + ".absent"), "<none>");
}

TEST_F(IniFileTest, WritingKeepsEveryOtherLine) {
  WriteAll(path, sample);
  // The line takes the caller's spelling and loses its blanks: "Step size = 0.5" becomes "STEP
  // SIZE=0.75". The header keeps its own spelling, although the call says "campfire".
  ASSERT_TRUE(IniWriteString("campfire", "STEP SIZE", "0.75", path));  // replaced in place
  // The new key goes after the section's last entry and before the blank line, so the gap ahead of
  // [torch] stays.
  ASSERT_TRUE(IniWriteString("Campfire", "Length", "40", path));       // added to its section
  ASSERT_TRUE(IniWriteString("Lantern", "Length", "5", path));         // a new section at the end
  EXPECT_EQ(ReadAll(path),
            "; presets\n"
            "[Campfire]\n"
            "STEP SIZE=0.75\n"
            "palUp=2 (0 0 0 0) (1 1 1 1)\n"
            "empty=\n"
            "Length=40\n"
            "\n"
            "[torch]\n"
            "Step size=2\n"
            "\n"
            "[Lantern]\n"
            "Length=5\n");
}

TEST_F(IniFileTest, CreatesTheFileAndKeepsItsLineEnds) {
  ASSERT_TRUE(IniWriteString("A", "k", "v", path));
  EXPECT_EQ(ReadAll(path), "[A]\nk=v\n");
  WriteAll(path, "[A]\r\nk=v\r\n");
  // The added line takes over the "\r\n" the file already uses, whereas the new file above got
  // "\n".
  ASSERT_TRUE(IniWriteString("A", "j", "w", path));
  EXPECT_EQ(ReadAll(path), "[A]\r\nk=v\r\nj=w\r\n");
  EXPECT_EQ(IniGetString("A", "k", "", path), "v") << "no carriage return in the value";
}

TEST_F(IniFileTest, RefusesWhatWouldNotReadBack) {
  WriteAll(path, sample);
  // Each refused text would break the line format: a newline would start another line, ']' would
  // end the header early, and '=' in a key would blur where the value begins.
  const std::string before = ReadAll(path);
  EXPECT_FALSE(IniWriteString("Campfire", "", "1", path));
  EXPECT_FALSE(IniWriteString("Campfire", "a=b", "1", path));
  EXPECT_FALSE(IniWriteString("Campfire", "k", "two\nlines", path));
  EXPECT_FALSE(IniWriteString("Camp]fire", "k", "1", path));
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_FALSE(IniWriteString("A", "k", "v", ::testing::TempDir() + "no/such/dir/x.ini"));
}

// A write that fails says why, and a file that exists but cannot be read is
// not replaced by one holding only the new lines.
TEST_F(IniFileTest, AFailedWriteSaysWhyAndKeepsTheFile) {
  const std::string folder = path + ".d";
  std::filesystem::create_directory(folder);
  const std::string missing = ::testing::TempDir() + "no/such/dir/x.ini";
  struct Case {
    const char* name;
    // A plain function pointer accepts only lambdas without captures, so the path is passed as an
    // argument.
    bool (*write)(const std::string& file);
    std::string file, reason;
  } cases[] = {
      {"missing folder", [](const std::string& f) { return IniWriteString("A", "k", "v", f); }, missing,
       "No such file or directory"},
      {"a folder", [](const std::string& f) { return IniWriteSection("A", {{"k", "v"}}, f); }, folder,
       "it is not a regular file"},
      {"a device", [](const std::string& f) { return IniWriteString("A", "k", "v", f); }, "/dev/zero",
       "it is not a regular file"},
      {"delete in a folder", [](const std::string& f) { return IniDeleteSection("A", f); }, folder,
       "it is not a regular file"},
      {"bad key", [](const std::string& f) { return IniWriteString("A", "a=b", "v", f); }, path,
       "a key must not be empty nor hold '='"},
      {"bad section", [](const std::string& f) { return IniWriteSection("A]", {}, f); }, path,
       "a section name cannot hold ']'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A successful write first clears the reason left by the row before, so an old text cannot
    // satisfy the check below.
    ASSERT_TRUE(IniWriteString("Before", "k", "v", path));
    EXPECT_EQ(IniWriteError(), "") << "a success leaves no reason";
    EXPECT_FALSE(c.write(c.file));
    EXPECT_NE(IniWriteError().find(c.reason), std::string::npos) << IniWriteError();
  }
  // A refused write must not leave anything behind in the folder, such as a partly written file.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // TearDown removes only path, so the folder has to go here.
  std::filesystem::remove(folder);
}

TEST_F(IniFileTest, DeletesAndListsSections) {
  WriteAll(path, sample);
  // Names come in file order and in the file's own spelling.
  EXPECT_EQ(IniSectionNames(path), (std::vector<std::string>{"Campfire", "torch"}));
  ASSERT_TRUE(IniDeleteKey("Campfire", "palUp", path));
  EXPECT_EQ(IniGetString("Campfire", "palUp", "<none>", path), "<none>");
  EXPECT_EQ(IniGetString("Campfire", "Step size", "<none>", path), "0.5");
  ASSERT_TRUE(IniDeleteSection("CAMPFIRE", path));
  EXPECT_EQ(IniSectionNames(path), (std::vector<std::string>{"torch"}));
  // The blank line stood inside the deleted section and goes with it; the comment above the first
  // header belongs to no section and stays.
  EXPECT_EQ(ReadAll(path), "; presets\n[torch]\nStep size=2\n");
  // Deleting a section that does not exist counts as success.
  EXPECT_TRUE(IniDeleteSection("Nowhere", path));
  EXPECT_TRUE(IniSectionNames(path + ".absent").empty());
}

TEST_F(IniFileTest, HandEditedFilesRead) {
  // An editor's byte-order mark, CRLF line ends, '#' and ';' comments, blanks
  // around names, '=' and values.
  WriteAll(path,
           "\xEF\xBB\xBF[ Campfire ]\r\n"
           "# written by hand\r\n"
           "  Step size   =   0.5  \r\n"
           "; Length=99\r\n"
           "#Length=98\r\n"
           "Length=40\r\n");
  // The byte-order mark stands ahead of '[', so unless it is skipped the first line does not look
  // like a header.
  EXPECT_EQ(IniSectionNames(path), (std::vector<std::string>{"Campfire"}));
  EXPECT_EQ(IniGetString("Campfire", "Step size", "", path), "0.5");
  EXPECT_EQ(IniGetString("Campfire", "Length", "", path), "40");
  EXPECT_EQ(IniGetSection("campfire", path),
            (IniEntries{{"Step size", "0.5"}, {"Length", "40"}}));
}

TEST_F(IniFileTest, WholeSections) {
  // Section A occurs twice, as [A] and [a], which are the same name when case is ignored.
  WriteAll(path, "[A]\nk=1\n\n[B]\nx=2\n; kept\n[a]\nlater=3\n[C]\ny=4\n");
  EXPECT_EQ(IniGetSection("B", path), (IniEntries{{"x", "2"}}));
  EXPECT_TRUE(IniGetSection("Nowhere", path).empty());
  EXPECT_TRUE(IniGetSection("A", path + ".absent").empty());

  // Replaced in place, the later copy of the same name gone, the blank line kept.
  ASSERT_TRUE(IniWriteSection("A", {{"p", "5"}, {"q", "6 7 8"}}, path));
  // The later [a] is gone together with its entry, while the comment ahead of it stays because it
  // lies within B.
  EXPECT_EQ(ReadAll(path), "[A]\np=5\nq=6 7 8\n\n[B]\nx=2\n; kept\n[C]\ny=4\n");
  ASSERT_TRUE(IniWriteSection("D", {{"z", "9"}}, path));  // a new one at the end
  EXPECT_EQ(IniSectionNames(path), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(IniGetString("D", "z", "", path), "9");
  ASSERT_TRUE(IniWriteSection("C", {}, path));  // emptied, header kept
  EXPECT_TRUE(IniGetSection("C", path).empty());
  // C still counts as one of the four, since emptying a section leaves its header.
  EXPECT_EQ(IniSectionNames(path).size(), 4u);

  const std::string before = ReadAll(path);
  // The first entry is valid and only the second is not, so the entries have to be checked before
  // the file is touched.
  EXPECT_FALSE(IniWriteSection("A", {{"ok", "1"}, {"a=b", "2"}}, path));
  EXPECT_FALSE(IniWriteSection("A", {{"k", "two\nlines"}}, path));
  EXPECT_FALSE(IniWriteSection("A]", {{"k", "1"}}, path));
  EXPECT_EQ(ReadAll(path), before) << "a refused section writes nothing";
}

TEST_F(IniFileTest, SectionsCopyBetweenFilesAsTheyAre) {
  WriteAll(path, "[Torch]\r\nStep size=2\r\npalUp=2 (0 0 0 0) (1 1 1 1)\r\n");
  const std::string copy = path + ".copy";
  // The copy lies outside the fixture's care, so it is removed here as well as at the end.
  std::remove(copy.c_str());
  ASSERT_TRUE(IniWriteSection("Torch", IniGetSection("Torch", path), copy));
  // The source uses "\r\n" but the new file gets "\n", so no carriage return travels along with
  // the values.
  EXPECT_EQ(ReadAll(copy), "[Torch]\nStep size=2\npalUp=2 (0 0 0 0) (1 1 1 1)\n");
  std::remove(copy.c_str());
}
