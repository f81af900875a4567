#pragma once
// The classes a fuzzed scene may name: the host's and the fire module's,
// linked into the program (the fuzzer instruments them with it).

#include "frame/ClassTable.h"
#include "frame/ResourceString.h"
#include "frame/Resources.h"
#include "host/builtin.h"
#include "host/class_directory.h"
#include "host/module_loader.h"
#include "host/primitives.h"

/// Registers every class once; the module's strings come from its own table.
inline void registerLinkedClasses() {
  static const bool done = [] {
    ModuleInstance = RegisterLinkedModule("ignirex-linked", IgnirexResources());
    RegisterBuiltinClasses();
    RegisterGeometryClasses(TheClassDirectory());
    for (int i = 0; i < IGNIREX_CLASS_COUNT; ++i) TheClassDirectory().Add(IgnirexClassDesc(i), "ignirex-linked");
    return true;
  }();
  (void)done;
}
