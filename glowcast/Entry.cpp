// The library exports through which the host learns what the module offers.
#include "GlowcastModule.h"
#include "LightParams.h"
#include "Resources.h"
#include "host/iparamb2.h"

IGNIREX_EXPORT int LibMain(HINSTANCE module, unsigned long reason, void* reserved) {
  return GlowcastEntry(module, reason, reserved);
}

// The text lies in GlowcastString's shared buffer, so the caller must use or copy it before
// another string is loaded.
IGNIREX_EXPORT const char* LibDescription() { return GlowcastString(IDS_GC_LIBDESCRIPTION); }

IGNIREX_EXPORT int LibNumberClasses() { return 1; }

// Index 0 is the one class that LibNumberClasses() counts; other indexes give null.
IGNIREX_EXPORT ClassDesc* LibClassDesc(int i) { return i == 0 ? GetIgnirexLightDesc() : nullptr; }

IGNIREX_EXPORT unsigned long LibVersion() { return HOST_SDK_VERSION; }

IGNIREX_EXPORT const LibResourceTable* LibResources() { return GlowcastResources(); }
