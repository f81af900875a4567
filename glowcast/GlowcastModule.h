#pragma once
/// \file The light module's handle, string loader and entry point.

#include "host/plugin.h"

/// The module handle; set by every call of the entry point.
extern HINSTANCE GlowcastInstance;

/// Loads string-table entry `id` into one shared 256-byte buffer (at most 255
/// characters) and returns it; the next call overwrites it. Null before the
/// module handle is set or for a missing entry.
const char* GlowcastString(int id);

/// Entry point: stores the module handle; the first process attach sets up
/// the host's custom controls and the common controls. Answers 1.
int GlowcastEntry(HINSTANCE module, unsigned long reason, void* reserved);
