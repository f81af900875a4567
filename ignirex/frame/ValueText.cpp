/*
 * Converts parameter values to text and back. Formatting looks for a float text that reads back to
 * the same value. The parse functions skip leading blanks, convert, and succeed only if nothing
 * but blanks remains; scanFloat does this for parseFloat and parsePoint3 and moves their pointer
 * on. Their outputs are written only on success.
 */
#include "frame/ValueText.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
const char* skipBlanks(const char* s) {
  while (std::isspace((unsigned char)*s)) ++s;
  return s;
}

// One finite float at s, which moves past it.
bool scanFloat(const char*& s, float& v) {
  char* end = nullptr;
  errno = 0;
  float f = std::strtof(s, &end);
  // Overflow and NaN are refused; a value that underflows to 0 is that value.
  if (end == s || !std::isfinite(f) || (errno == ERANGE && f != 0.0f)) return false;
  v = f;
  s = end;
  return true;
}
}  // namespace

std::string formatFloat(float v) {
  char buf[32];
  // Stops at the first text that reads back equal: 0.1 is done at 6 digits, while 16777216 reads
  // "1.67772e+07" at 6 and needs 8. NaN never compares equal, hence the separate test for
  // non-finite values.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, double(v));
    if (!std::isfinite(v) || std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

std::string formatInt(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%i", v);
  return buf;
}

std::string formatPoint3(const Point3& p) {
  return formatFloat(p.x) + " " + formatFloat(p.y) + " " + formatFloat(p.z);
}

bool parseFloat(const std::string& text, float& v) {
  const char* s = skipBlanks(text.c_str());
  float f;
  if (!scanFloat(s, f) || *skipBlanks(s)) return false;
  v = f;
  return true;
}

bool parseInt(const std::string& text, int& v) {
  const char* s = skipBlanks(text.c_str());
  char* end = nullptr;
  errno = 0;
  // Read wider than int, so the range test below still sees the true value.
  long long n = std::strtoll(s, &end, 0);
  if (end == s || errno == ERANGE || n < INT_MIN || n > INT_MAX || *skipBlanks(end)) return false;
  v = int(n);
  return true;
}

bool parsePoint3(const std::string& text, Point3& p) {
  const char* s = skipBlanks(text.c_str());
  float c[3];
  for (float& f : c) {
    if (!scanFloat(s, f)) return false;
    s = skipBlanks(s);
  }
  if (*s) return false;
  p = Point3(c[0], c[1], c[2]);
  return true;
}
