#pragma once
/// \file The module handle and the shared string-table loader.

#include "host/plugin.h"

/// The module handle; set by every call of the entry point.
extern HINSTANCE ModuleInstance;

/// Loads string-table entry `id` into one shared 256-byte buffer and returns
/// it (at most 255 characters). Each call overwrites the previous text, so
/// callers copy it before the next call. Null before the module handle is
/// set or for a missing entry.
const char* ResourceString(int id);
