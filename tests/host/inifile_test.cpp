#include "host/inifile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

struct IniFileTest : ::testing::Test {
  void SetUp() override {
    path = ::testing::TempDir() + "ini_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    std::remove(path.c_str());
  }
  void TearDown() override { std::remove(path.c_str()); }
  std::string path;
};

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
  ASSERT_TRUE(IniWriteString("campfire", "STEP SIZE", "0.75", path));  // replaced in place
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
            "[Lantern]\n"
            "Length=5\n");
}

TEST_F(IniFileTest, CreatesTheFileAndKeepsItsLineEnds) {
  ASSERT_TRUE(IniWriteString("A", "k", "v", path));
  EXPECT_EQ(ReadAll(path), "[A]\nk=v\n");
  WriteAll(path, "[A]\r\nk=v\r\n");
  ASSERT_TRUE(IniWriteString("A", "j", "w", path));
  EXPECT_EQ(ReadAll(path), "[A]\r\nk=v\r\nj=w\r\n");
  EXPECT_EQ(IniGetString("A", "k", "", path), "v") << "no carriage return in the value";
}

TEST_F(IniFileTest, RefusesWhatWouldNotReadBack) {
  WriteAll(path, sample);
  const std::string before = ReadAll(path);
  EXPECT_FALSE(IniWriteString("Campfire", "", "1", path));
  EXPECT_FALSE(IniWriteString("Campfire", "a=b", "1", path));
  EXPECT_FALSE(IniWriteString("Campfire", "k", "two\nlines", path));
  EXPECT_FALSE(IniWriteString("Camp]fire", "k", "1", path));
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_FALSE(IniWriteString("A", "k", "v", ::testing::TempDir() + "no/such/dir/x.ini"));
}

TEST_F(IniFileTest, DeletesAndListsSections) {
  WriteAll(path, sample);
  EXPECT_EQ(IniSectionNames(path), (std::vector<std::string>{"Campfire", "torch"}));
  ASSERT_TRUE(IniDeleteKey("Campfire", "palUp", path));
  EXPECT_EQ(IniGetString("Campfire", "palUp", "<none>", path), "<none>");
  EXPECT_EQ(IniGetString("Campfire", "Step size", "<none>", path), "0.5");
  ASSERT_TRUE(IniDeleteSection("CAMPFIRE", path));
  EXPECT_EQ(IniSectionNames(path), (std::vector<std::string>{"torch"}));
  EXPECT_EQ(ReadAll(path), "; presets\n[torch]\nStep size=2\n");
  EXPECT_TRUE(IniDeleteSection("Nowhere", path));
  EXPECT_TRUE(IniSectionNames(path + ".absent").empty());
}
