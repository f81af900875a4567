#pragma once
/// \file Host objects that hold data rather than parameters: a "line" takes
/// its points, a "nurbs surface" its surfaces.

#include <string>
#include <vector>

#include "scene/JsonAt.h"

class Object;

/// The keys of the data `obj` takes (none for most objects), which are not
/// parameters.
std::vector<std::string> ObjectDataKeys(Object* obj);
/// Reads those keys of `entry` into `obj`.
void ReadObjectData(Object* obj, const JsonAt& entry);
/// A short account of the data of `obj` ("4 points, open", "8 vertices, 12
/// faces"); empty for none.
std::string DescribeObjectData(Object* obj);
