#include "host/inifile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "host/checked_file.h"
#include "host/memory_budget.h"

namespace {
// Read-modify-write of one file must not interleave with another thread's.
std::mutex fileLock;
// Why this thread's last writing call failed (IniWriteError).
thread_local std::string writeError;

bool Refuse(std::string reason) {
  writeError = std::move(reason);
  return false;
}

struct IniText {
  std::vector<std::string> lines;  // without line ends
  bool crlf = false;               // the file's line end, kept when it is rewritten
};

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace((unsigned char)s[b])) ++b;
  while (e > b && std::isspace((unsigned char)s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

/// False when the file cannot be read; `error` then says why ("Permission
/// denied", "it is not a regular file"), and stays empty when there is no
/// file (which reads as empty).
bool Read(const std::string& file, IniText& text, std::string* error = nullptr) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) {
    if (error && errno != ENOENT) *error = std::strerror(errno);
    return false;
  }
  // A device or a pipe may never end; a huge file is asked of the budget
  // (its bytes and its lines).
  struct stat st {};
  std::string refusal;
  if (::fstat(::fileno(in), &st) != 0) refusal = std::strerror(errno);
  else if (!S_ISREG(st.st_mode)) refusal = "it is not a regular file";
  else if (!GetMemoryBudget()->Admit(SaturatingMul(uint64_t(st.st_size), 3), "the settings file " + file))
    refusal = "it is too large for the memory budget (" + FormatByteSize(uint64_t(st.st_size)) + ")";
  if (!refusal.empty()) {
    std::fclose(in);
    if (error) *error = refusal;
    return false;
  }
  std::string bytes;
  char buffer[8192];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
  const bool failed = std::ferror(in) != 0;
  const int readErrno = errno;
  std::fclose(in);
  if (failed) {
    if (error) *error = std::string("reading it failed (") + std::strerror(readErrno) + ")";
    return false;
  }
  // An editor's byte-order mark would otherwise hide the first header.
  size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  bool first = true;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    if (first) text.crlf = cr;
    first = false;
    text.lines.push_back(std::move(line));
    at = end + 1;
  }
  return true;
}

/// Reads `file` before it is rewritten: false (with the reason kept) when it
/// exists but cannot be read, so that a rewrite never drops its other lines.
bool ReadForRewrite(const std::string& file, IniText& text) {
  std::string error;
  if (Read(file, text, &error) || error.empty()) return true;
  return Refuse(error);
}

/// Writes the text whole (host/checked_file.h): a temporary file beside the
/// target, flushed to the disk and renamed over it, so neither a failed write
/// nor a crash leaves a half-written file. False with the system's reason.
bool Write(const std::string& file, const IniText& text) {
  const char* end = text.crlf ? "\r\n" : "\n";
  std::string bytes;
  for (const std::string& l : text.lines) bytes += l + end;
  const std::string tmp = file + ".tmp" + std::to_string(::getpid());
  std::string error = WriteWholeFile(file, tmp, bytes.data(), bytes.size());
  return error.empty() || Refuse(std::move(error));
}

/// The name of a "[name]" header line.
std::optional<std::string> SectionName(const std::string& line) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

/// The key of a "key=value" line; comments and other lines have none.
std::optional<std::string> KeyOf(const std::string& line) {
  std::string t = Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return std::nullopt;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return Trim(t.substr(0, eq));
}

/// Lines [begin, end) of the first section called `name` at or after line
/// `from`: begin is its header. begin = end = size when there is none.
void FindSection(const IniText& text, const std::string& name, size_t& begin, size_t& end,
                 size_t from = 0) {
  size_t n = text.lines.size();
  begin = end = n;
  for (size_t i = from; i < n; ++i) {
    auto s = SectionName(text.lines[i]);
    if (!s) continue;
    if (begin < n) {
      end = i;
      return;
    }
    if (SameText(*s, name)) begin = i;
  }
}

/// Line of `key` inside section lines (begin, end), or `end`.
size_t FindKey(const IniText& text, size_t begin, size_t end, const std::string& key) {
  for (size_t i = begin + 1; i < end; ++i) {
    auto k = KeyOf(text.lines[i]);
    if (k && SameText(*k, key)) return i;
  }
  return end;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

std::string GetString(const std::string& section, const std::string& key,
                      const std::string& def, const std::string& file) {
  std::lock_guard<std::mutex> lock(fileLock);
  IniText text;
  if (!Read(file, text)) return def;
  size_t begin, end;
  FindSection(text, Trim(section), begin, end);
  if (begin == text.lines.size()) return def;
  size_t at = FindKey(text, begin, end, Trim(key));
  if (at == end) return def;
  const std::string& line = text.lines[at];
  return Trim(line.substr(line.find('=') + 1));
}

/// A new section at the end, set apart from the one before by a blank line.
void AppendHeader(IniText& text, const std::string& name) {
  if (!text.lines.empty() && !Trim(text.lines.back()).empty()) text.lines.emplace_back();
  text.lines.push_back("[" + name + "]");
}

constexpr const char* kBadSection = "a section name cannot hold ']' or a line break";
constexpr const char* kBadEntry = "a key must not be empty nor hold '=' or a line break, nor start with ';', '#' or '['";

bool SectionNameReadsBack(const std::string& s) {
  return s.find(']') == std::string::npos && !HasLineBreak(s);
}

bool EntryReadsBack(const std::string& k, const std::string& v) {
  return !k.empty() && k.find('=') == std::string::npos && k.front() != ';' && k.front() != '#' &&
         k.front() != '[' && !HasLineBreak(k) && !HasLineBreak(v);
}

bool WriteString(const std::string& section, const std::string& key, const std::string& value,
                 const std::string& file) {
  std::string s = Trim(section), k = Trim(key), v = Trim(value);
  if (!SectionNameReadsBack(s)) return Refuse(kBadSection);
  if (!EntryReadsBack(k, v)) return Refuse(kBadEntry);
  std::lock_guard<std::mutex> lock(fileLock);
  IniText text;
  if (!ReadForRewrite(file, text)) return false;
  size_t begin, end;
  FindSection(text, s, begin, end);
  std::string line = k + "=" + v;
  if (begin == text.lines.size()) {
    AppendHeader(text, s);
    text.lines.push_back(line);
  } else if (size_t at = FindKey(text, begin, end, k); at != end) {
    text.lines[at] = line;
  } else {
    // After the section's last non-blank line, so the blank line that
    // separates it from the next section stays where it is.
    size_t last = end;
    while (last > begin + 1 && Trim(text.lines[last - 1]).empty()) --last;
    text.lines.insert(text.lines.begin() + long(last), line);
  }
  return Write(file, text);
}

bool DeleteKey(const std::string& section, const std::string& key, const std::string& file) {
  std::lock_guard<std::mutex> lock(fileLock);
  IniText text;
  std::string error;
  if (!Read(file, text, &error)) return error.empty() || Refuse(error);
  size_t begin, end;
  FindSection(text, Trim(section), begin, end);
  if (begin == text.lines.size()) return true;
  size_t at = FindKey(text, begin, end, Trim(key));
  if (at == end) return true;
  text.lines.erase(text.lines.begin() + long(at));
  return Write(file, text);
}

bool DeleteSection(const std::string& section, const std::string& file) {
  std::lock_guard<std::mutex> lock(fileLock);
  IniText text;
  std::string error;
  if (!Read(file, text, &error)) return error.empty() || Refuse(error);
  bool found = false;
  for (;;) {  // every section of that name, so none is left to read
    size_t begin, end;
    FindSection(text, Trim(section), begin, end);
    if (begin == text.lines.size()) break;
    text.lines.erase(text.lines.begin() + long(begin), text.lines.begin() + long(end));
    found = true;
  }
  return !found || Write(file, text);
}

IniEntries GetSection(const std::string& section, const std::string& file) {
  std::lock_guard<std::mutex> lock(fileLock);
  IniText text;
  IniEntries entries;
  if (!Read(file, text)) return entries;
  size_t begin, end;
  FindSection(text, Trim(section), begin, end);
  for (size_t i = begin + 1; i < end; ++i) {
    const std::string& line = text.lines[i];
    if (auto k = KeyOf(line)) entries.emplace_back(*k, Trim(line.substr(line.find('=') + 1)));
  }
  return entries;
}

bool WriteSection(const std::string& section, const IniEntries& entries,
                  const std::string& file) {
  std::string s = Trim(section);
  if (!SectionNameReadsBack(s)) return Refuse(kBadSection);
  std::vector<std::string> lines;
  for (const auto& [key, value] : entries) {
    std::string k = Trim(key), v = Trim(value);
    if (!EntryReadsBack(k, v)) return Refuse(kBadEntry);
    lines.push_back(k + "=" + v);
  }
  std::lock_guard<std::mutex> lock(fileLock);
  IniText text;
  if (!ReadForRewrite(file, text)) return false;
  size_t begin, end;
  FindSection(text, s, begin, end);
  if (begin == text.lines.size()) {
    AppendHeader(text, s);
    text.lines.insert(text.lines.end(), lines.begin(), lines.end());
    return Write(file, text);
  }
  // Later sections of the same name go, so the file holds one copy.
  for (size_t b, e; FindSection(text, s, b, e, end), b < text.lines.size();)
    text.lines.erase(text.lines.begin() + long(b), text.lines.begin() + long(e));
  // Blank lines that separate the section from the next one stay.
  size_t last = end;
  while (last > begin + 1 && Trim(text.lines[last - 1]).empty()) --last;
  text.lines.erase(text.lines.begin() + long(begin + 1), text.lines.begin() + long(last));
  text.lines.insert(text.lines.begin() + long(begin + 1), lines.begin(), lines.end());
  return Write(file, text);
}

std::vector<std::string> SectionNames(const std::string& file) {
  std::lock_guard<std::mutex> lock(fileLock);
  IniText text;
  std::vector<std::string> names;
  if (!Read(file, text)) return names;
  for (const std::string& l : text.lines)
    if (auto s = SectionName(l)) names.push_back(*s);
  return names;
}
}  // namespace

// No exception leaves the service: callers are modules built without them.

std::string IniGetString(const std::string& section, const std::string& key,
                         const std::string& def, const std::string& file) {
  try {
    return GetString(section, key, def, file);
  } catch (...) {
    return def;
  }
}

bool IniWriteString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file) {
  writeError.clear();
  try {
    return WriteString(section, key, value, file);
  } catch (...) {
    return Refuse("out of memory");
  }
}

bool IniDeleteKey(const std::string& section, const std::string& key, const std::string& file) {
  writeError.clear();
  try {
    return DeleteKey(section, key, file);
  } catch (...) {
    return Refuse("out of memory");
  }
}

bool IniDeleteSection(const std::string& section, const std::string& file) {
  writeError.clear();
  try {
    return DeleteSection(section, file);
  } catch (...) {
    return Refuse("out of memory");
  }
}

std::vector<std::string> IniSectionNames(const std::string& file) {
  try {
    return SectionNames(file);
  } catch (...) {
    return {};
  }
}

IniEntries IniGetSection(const std::string& section, const std::string& file) {
  try {
    return GetSection(section, file);
  } catch (...) {
    return {};
  }
}

bool IniWriteSection(const std::string& section, const IniEntries& entries,
                     const std::string& file) {
  writeError.clear();
  try {
    return WriteSection(section, entries, file);
  } catch (...) {
    return Refuse("out of memory");
  }
}

std::string IniWriteError() { return writeError; }
