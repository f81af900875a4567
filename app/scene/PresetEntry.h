#pragma once
/// \file The "preset" member of an effect entry: a named preset of a preset
/// file, loaded into the effect before the entry's own "params".

#include "scene/LoadContext.h"

class ReferenceTarget;

/// Whether `effect` takes presets (and so a "preset" member).
bool TakesPresets(ReferenceTarget* effect);

/// Loads the preset that `preset` names ({"name": ..., "file": ...,
/// "blocks": [...]}) into `effect`. A relative "file" starts at the scene
/// file's folder; without one the user's preset file is used. A missing
/// file, an unknown name, an unknown block or a value that does not read
/// fails at its place; `label` names the effect in messages.
void LoadPresetEntry(LoadContext& cx, ReferenceTarget* effect, const JsonAt& preset,
                     const std::string& label);
