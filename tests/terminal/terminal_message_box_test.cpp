/*
 * Runs the terminal's message box with strings in place of keyboard and screen, and compares both
 * the returned button and the text written. An answer of yes counts in either spelling, with
 * spaces and capitals ignored; an empty line, the end of input or a session that is not
 * interactive gives the negative button.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TerminalMessageBox.h"

namespace {
// Answers one box with `typed` as the keyboard's input; `shown` gets what it wrote.
int Answer(UINT type, bool interactive, const char* typed, std::string& shown) {
  std::string input = typed;
  // The extra byte is the terminating null. It keeps the size above 0 for an empty `typed`, which
  // some C libraries refuse.
  FILE* in = fmemopen(input.data(), input.size() + 1, "r");
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  int answer = terminalMessageBoxes(in, out, interactive)(nullptr, "Replace it?", "Ignirex", type);
  // A memory stream sets `buffer` and `size` only on a flush or close, so it is closed before the
  // text is read. The buffer then belongs to the caller.
  std::fclose(out);
  std::fclose(in);
  shown = buffer;
  std::free(buffer);
  return answer;
}
}  // namespace

TEST(TerminalMessageBox, QuestionsAreAskedOnlyOnATerminal) {
  struct Case {
    UINT type;
    bool interactive;
    const char* typed;
    int answer;
    const char* shown;
  };
  const Case cases[] = {
      {MB_YESNO | MB_ICONQUESTION, true, "y\n", IDYES, "Ignirex: Replace it? [y/N] "},
      {MB_YESNO, true, " Yes \n", IDYES, "Ignirex: Replace it? [y/N] "},
      {MB_YESNO, true, "\n", IDNO, "Ignirex: Replace it? [y/N] "},
      {MB_YESNO, true, "", IDNO, "Ignirex: Replace it? [y/N] "},  // end of input
      {MB_OKCANCEL, true, "n\n", IDCANCEL, "Ignirex: Replace it? [y/N] "},
      {MB_YESNO, false, "y\n", IDNO, "Ignirex: Replace it? (no)\n"},  // nobody to ask
      {MB_OK | MB_ICONWARNING, true, "", IDOK, "Ignirex: Replace it?\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    EXPECT_EQ(Answer(c.type, c.interactive, c.typed, shown), c.answer) << c.typed;
    EXPECT_EQ(shown, c.shown);
  }
}
