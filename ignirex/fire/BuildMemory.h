#pragma once
/// \file What a fire's build and its frame hold in memory, estimated before
/// anything is allocated, so that counts from a scene file far beyond the
/// panel's ranges are refused by the host's memory budget with their values
/// instead of exhausting the machine.

#include <cstdint>
#include <string>

class Fire;

/// Bytes of one flame of `points` points in a build: its record, its
/// per-point arrays (the traced positions when `traced`), the dynamics pass's
/// copy, one live interval, and in a render (`render`) the segments of one
/// instance with the shading's per-thread scratch over `threads` threads.
uint64_t FlameBytes(int64_t points, bool traced, bool render, int threads);

/// Bytes of a frame's shading data: `segments` segments of `instances`
/// instances with the per-thread scratch over `threads` threads.
uint64_t SegmentBytes(int64_t segments, int64_t instances, int threads);

/// The threads a frame shades on, for the estimates: the host's processor
/// count, which a command line may set to anything, held to a few per
/// processor of the machine.
int ShadingThreads();

/// The fire's name as messages give it: its instance name, else its class name.
std::string FirePlace(Fire& fire);
