#pragma once
/// \file A fire's flames as Wavefront OBJ polylines: one `l` line per flame
/// that the flame shape would show, through the points it keeps (shared/FlameLines.h),
/// in world space.

#include <cstdint>
#include <string>

class IFireBuild;

/// Appends an object `o name` with the flames of `build`; `vertices` counts
/// the vertices written before (OBJ indices run over the whole file) and is
/// advanced. A flame that keeps a single point is written as that point.
void AppendFlameObj(std::string& obj, const std::string& name, const IFireBuild& build, int64_t& vertices);
