/*
 * Finds frame-number fields in an output path and replaces them with the frame's digits. The test
 * for a field and the replacement use the same two recognisers, so they agree on what counts as
 * one. A pattern without a field comes back unchanged or numbered before its extension.
 */
#include "output/OutputPattern.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace {

bool IsHashRun(char c) { return c == '#' || c == '@'; }

std::string Padded(int frame, int digits) {
  // Widened before abs because the lowest int has no positive int. The sign goes on after padding
  // and is not counted: frame -7 with 4 digits gives "-0007".
  std::string n = std::to_string(std::abs(static_cast<long long>(frame)));
  if (int(n.size()) < digits) n.insert(0, size_t(digits) - n.size(), '0');
  return frame < 0 ? "-" + n : n;
}

// Length of a "%d" / "%0Nd" field at `i` (0 when there is none), with its width.
size_t PrintfField(const std::string& s, size_t i, int& digits) {
  if (s[i] != '%') return 0;
  size_t j = i + 1;
  if (j < s.size() && s[j] == '0') ++j;
  // At most two width digits are read, so "%123d" is no field and stays literal text.
  size_t digitsStart = j;
  while (j < s.size() && j - digitsStart < 2 && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
  if (j >= s.size() || s[j] != 'd') return 0;
  digits = j > digitsStart ? std::atoi(s.substr(digitsStart, j - digitsStart).c_str()) : 1;
  return j + 1 - i;
}

}  // namespace

bool HasFramePattern(const std::string& pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    int digits;
    if (IsHashRun(pattern[i]) || PrintfField(pattern, i, digits)) return true;
  }
  return false;
}

std::string ExpandFramePattern(const std::string& pattern, int frame, bool numberIfNone) {
  if (!HasFramePattern(pattern)) {
    if (!numberIfNone) return pattern;
    std::filesystem::path p(pattern);
    std::string ext = p.extension().string();
    return pattern.substr(0, pattern.size() - ext.size()) + "." + Padded(frame, 4) + ext;
  }
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    int digits = 0;
    if (IsHashRun(pattern[i])) {
      // A run may mix both characters: "#@#" is one field of three digits.
      size_t j = i;
      while (j < pattern.size() && IsHashRun(pattern[j])) ++j;
      out += Padded(frame, int(j - i));
      i = j;
    } else if (size_t n = PrintfField(pattern, i, digits)) {
      out += Padded(frame, digits);
      i += n;
    } else {
      out += pattern[i++];
    }
  }
  return out;
}
