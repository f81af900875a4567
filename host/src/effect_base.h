#pragma once
// The data the atmospheric and render-effect bases save for every effect.

#include <string>

#include "host/stream.h"

namespace effect_base {

/// Writes the base chunk: the instance name and the disabled flag.
IOResult Save(ISave* isave, const std::string& name, bool disabled);
/// Reads the base chunk if it is the next one; anything else stays unread.
/// Values change only when the chunk reads whole.
IOResult Load(ILoad* iload, std::string& name, bool& disabled);

}  // namespace effect_base
