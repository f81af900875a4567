#pragma once
/// \file The fire module's entry point and the module-wide cursors.

#include "host/ui.h"

/// The five cursors, loaded at the first process attach in the order
/// 111, 113, 112, 114, 115 (the palette editor uses all five, the web link 111).
extern HCURSOR ModuleCursors[5];

/// Entry point: stores the module handle; the first process attach sets up
/// the controls, window classes and cursors; process detach releases them.
/// Answers 1 in every case.
int IgnirexEntry(HINSTANCE module, unsigned long reason, void* reserved);
