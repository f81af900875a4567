/*
 * Answers the host's message boxes over a pair of text streams. The box type selects two button
 * ids and a prompt, and a typed line, or the lack of someone to type it, decides between the ids.
 * The handler keeps only the stream pointers, so both streams must stay open while it is
 * installed.
 */
#include "TerminalMessageBox.h"

#include <unistd.h>

#include <cctype>
#include <string>

namespace {
// What each button set answers for "yes", and for anything else.
struct Answers {
  int yes;
  int otherwise;
  const char* prompt;
};

Answers answersFor(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_YESNO: return {IDYES, IDNO, "[y/N]"};
    // Anything but yes gives Cancel here, so this box never answers No.
    case MB_YESNOCANCEL: return {IDYES, IDCANCEL, "[y/N]"};
    case MB_OKCANCEL: return {IDOK, IDCANCEL, "[y/N]"};
    // A null prompt marks a box that asks nothing: the handler prints it and returns without
    // reading.
    default: return {IDOK, IDOK, nullptr};
  }
}

std::string readLine(FILE* in) {
  std::string line;
  // `c` is an int so that EOF stays distinct from every byte. End of input gives an empty line,
  // which counts as not yes.
  for (int c; (c = std::fgetc(in)) != EOF && c != '\n';) line += char(c);
  return line;
}

// Surrounding blanks and case are ignored: " Yes\r" becomes "yes".
bool saysYes(std::string s) {
  while (!s.empty() && std::isspace((unsigned char)s.back())) s.pop_back();
  size_t b = 0;
  while (b < s.size() && std::isspace((unsigned char)s[b])) ++b;
  s = s.substr(b);
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s == "y" || s == "yes";
}
}  // namespace

MessageBoxHandler terminalMessageBoxes(FILE* in, FILE* out, bool interactive) {
  return [in, out, interactive](HWND, const std::string& text, const std::string& caption,
                                UINT type) {
    Answers a = answersFor(type);
    std::fprintf(out, "%s: %s", caption.c_str(), text.c_str());
    if (!a.prompt) {
      std::fprintf(out, "\n");
      return a.yes;
    }
    if (!interactive) {
      std::fprintf(out, " (no)\n");
      return a.otherwise;
    }
    std::fprintf(out, " %s ", a.prompt);
    // The prompt has no newline, so a buffered stream could hold it back while the read waits.
    std::fflush(out);
    return saysYes(readLine(in)) ? a.yes : a.otherwise;
  };
}

void installTerminalMessageBoxes() {
  bool interactive = isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
  SetMessageBoxHandler(terminalMessageBoxes(stdin, stderr, interactive));
}
