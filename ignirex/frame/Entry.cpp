// The library exports through which the host learns what the module offers.
#include "frame/ClassTable.h"
#include "frame/ModuleEntry.h"
#include "frame/ResourceString.h"
#include "frame/Resources.h"

IGNIREX_EXPORT int LibMain(HINSTANCE module, unsigned long reason, void* reserved) {
  return IgnirexEntry(module, reason, reserved);
}

IGNIREX_EXPORT const char* LibDescription() { return ResourceString(IDS_LIBDESCRIPTION); }

// The static table holds one descriptor fewer than this count, because the last index, 8, is
// answered by the material-ID effect's own descriptor. Adding a class means changing the count and
// the table together.
IGNIREX_EXPORT int LibNumberClasses() { return IGNIREX_CLASS_COUNT; }

IGNIREX_EXPORT ClassDesc* LibClassDesc(int i) { return IgnirexClassDesc(i); }

IGNIREX_EXPORT unsigned long LibVersion() { return HOST_SDK_VERSION; }

IGNIREX_EXPORT const LibResourceTable* LibResources() { return IgnirexResources(); }
