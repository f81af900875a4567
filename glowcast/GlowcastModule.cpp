/*
 * Stores the module handle given to the entry point and loads strings through it, so the entry
 * point has to run before a string is asked for.
 */
#include "GlowcastModule.h"

#include "host/ui.h"

HINSTANCE GlowcastInstance = nullptr;

namespace {
char buffer[256];
int attached = 0;
}  // namespace

const char* GlowcastString(int id) {
  if (!GlowcastInstance) return nullptr;
  return LoadString(GlowcastInstance, UINT(id), buffer, sizeof buffer) > 0 ? buffer : nullptr;
}

int GlowcastEntry(HINSTANCE module, unsigned long reason, void*) {
  GlowcastInstance = module;
  if (reason == DLL_PROCESS_ATTACH && !attached) {
    attached = 1;
    InitCustomControls(GlowcastInstance);
    InitCommonControls();
  }
  return 1;
}
