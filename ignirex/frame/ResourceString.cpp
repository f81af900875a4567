/*
 * Turns a string id into text through LoadString; a zero-length result becomes null.
 */
#include "frame/ResourceString.h"

#include "host/ui.h"

HINSTANCE ModuleInstance = nullptr;

namespace {
char buffer[256];
}

const char* ResourceString(int id) {
  if (!ModuleInstance) return nullptr;
  return LoadString(ModuleInstance, UINT(id), buffer, sizeof buffer) > 0 ? buffer : nullptr;
}
