/*
 * Saves and loads the name and disabled flag of Atmospheric and Effect through one pair of
 * functions, so both classes share one chunk layout.
 */
#include "effect_base.h"

#include "host/atmospheric.h"
#include "host/effect.h"

namespace effect_base {

namespace {
// Load recognises the data by this id; with another value, files already saved would lose their
// name and flag.
constexpr uint16_t BASE_CHUNK = 0x4000;
}

IOResult Save(ISave* isave, const std::string& name, bool disabled) {
  isave->BeginChunk(BASE_CHUNK);
  const bool ok =
      isave->WriteString(name) == IO_OK && isave->WriteValue(uint8_t(disabled ? 1 : 0)) == IO_OK;
  // Closed even after a failed write, so every BeginChunk keeps its EndChunk.
  isave->EndChunk();
  return ok ? IO_OK : IO_ERROR;
}

IOResult Load(ILoad* iload, std::string& name, bool& disabled) {
  // A missing chunk is no error: the current values stay.
  if (iload->PeekNextChunkID() != BASE_CHUNK) return IO_OK;
  if (iload->OpenChunk() != IO_OK) return IO_ERROR;
  std::string n;
  uint8_t d = 0;
  if (iload->ReadString(n) != IO_OK || iload->ReadValue(d) != IO_OK) {
    iload->CloseChunk();
    return IO_ERROR;
  }
  name = n;
  disabled = d != 0;
  return iload->CloseChunk();
}

}  // namespace effect_base

IOResult Atmospheric::Save(ISave* isave) {
  return effect_base::Save(isave, instanceName_, disabled_);
}
IOResult Atmospheric::Load(ILoad* iload) {
  return effect_base::Load(iload, instanceName_, disabled_);
}
IOResult Effect::Save(ISave* isave) { return effect_base::Save(isave, instanceName_, disabled_); }
IOResult Effect::Load(ILoad* iload) { return effect_base::Load(iload, instanceName_, disabled_); }
