#pragma once
/// \file The table of the module's nine class descriptors.

#include "host/class_desc.h"

constexpr int IGNIREX_CLASS_COUNT = 9;

/// Descriptor `i` of the class table; null outside 0..8.
ClassDesc* IgnirexClassDesc(int i);
