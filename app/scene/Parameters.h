#pragma once
/// \file An object's parameters by name, through the generic interfaces
/// only: every sub-animation that is a parameter block, with the names its
/// owner gives (GetLocalName) and the types the block declares.

#include <string>
#include <vector>

#include "host/paramblock.h"
#include "scene/JsonAt.h"

/// One parameter of an object.
struct ParamRef {
  IParamBlock* block;
  int index;
  std::string name;
  /// The internal name of a described (version-2) parameter; empty otherwise.
  std::string internalName;
};

/// Every named parameter of `object`, block by block in sub-animation order.
/// A described parameter whose local name several parameters of the object
/// share goes by its internal name instead; either name finds it.
std::vector<ParamRef> ListParameters(Animatable* object);

/// Sets the parameters of `object` from the members of `params`, in file
/// order, skipping the keys in `skip` (other keys the caller reads; they are
/// suggested for misspellings too). A value is a constant of the
/// parameter's type (number, whole number, true/false, [x, y, z]) or keys.
/// Names match exactly or, failing that, without regard to case; an unknown
/// name fails with a suggestion. `className` names the object in messages.
void SetParameters(Animatable* object, const std::string& className, const JsonAt& params,
                   const std::vector<std::string>& skip = {});

/// A choice of `choices` by its name (exactly or without regard to case) or
/// by its number; anything else fails at `v` with the choices.
/// `name` and `owner` name the setting in messages ("'Sub/Add color' of
/// Tarvo Ignirex").
int ReadChoice(const JsonAt& v, const std::vector<std::string>& choices, const std::string& name,
               const std::string& owner);

/// What a parameter's limits allow, for messages and listings: "0 to 1000",
/// "any time (ticks)", "0 \"Turbulence\", 1 \"Plasmatic\""; "-" when the
/// owner gives none.
std::string LimitsText(const GetParamLimits& limits);

/// The value of a parameter at t as a scene file writes it ("4", "0.25",
/// "[0, 0, 1]").
std::string ParamValueText(IParamBlock* block, int index, TimeValue t);
/// Whether two parameters hold the same constant or the same keys.
bool SameParamValue(IParamBlock* a, int ia, IParamBlock* b, int ib);
