#pragma once
/// \file Copying parameter values between two blocks of one description, for
/// helper clones.

class IParamBlock;

/// Gives every parameter of `to` the value of the same position in `from`:
/// keys are copied as keys, constants as constants.
void copyBlockValues(IParamBlock* from, IParamBlock* to);
