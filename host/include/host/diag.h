#pragma once
/// \file The assertion service and debug output. An assertion names its
/// source unit and line, is logged, and execution goes on.

#include <string>

/// Reports a failed consistency check of `unit` at `line`.
void assert1(int line, const char* unit, const char* text = nullptr);
/// Number of assertions reported since start (or the last reset).
int AssertionCount();
void ResetAssertionCount();
/// "unit:line: text" of the last assertion reported, "" when none.
std::string LastAssertion();
/// When quiet, assertions are counted but not printed.
void SetAssertionsQuiet(bool quiet);

/// Debug output; printed only when IGNIREX_DEBUG is set in the environment.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
