/*
 * Records assertion failures as a running count and the latest text, and prints them to stderr
 * unless silenced. Debug output is separate and depends on an environment variable.
 */
#include "host/diag.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::atomic<int> count{0};
std::atomic<bool> quiet{false};
std::mutex lastMutex;
std::string last;
}  // namespace

void assert1(int line, const char* unit, const char* text) {
  std::string report = std::string(unit ? unit : "?") + ":" + std::to_string(line) + ": " +
                       (text ? text : "assertion failed");
  count.fetch_add(1);
  {
    // The lock covers only the string; the count and the quiet flag are atomics.
    std::lock_guard lock(lastMutex);
    last = report;
  }
  if (!quiet) std::fprintf(stderr, "assertion: %s\n", report.c_str());
}

int AssertionCount() { return count.load(); }
void ResetAssertionCount() { count = 0; std::lock_guard lock(lastMutex); last.clear(); }
std::string LastAssertion() { std::lock_guard lock(lastMutex); return last; }
void SetAssertionsQuiet(bool q) { quiet = q; }

void DebugPrint(const char* format, ...) {
  // Read once, at the first call; later changes to the environment have no effect.
  static const bool enabled = std::getenv("IGNIREX_DEBUG") != nullptr;
  if (!enabled) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}
