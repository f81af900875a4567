#pragma once
/// \file Wavefront OBJ import into triangle meshes.

#include <string>

#include "host/mesh.h"

/// Loads an OBJ file into `mesh`: every group merged, polygons triangulated,
/// texture coordinates when the file has some, material ids from the order of
/// the file's materials, smoothing groups as given. Throws std::runtime_error
/// naming the file and the problem (not a regular file, larger than the memory
/// budget allows, unreadable, a parse error, an index outside its array, no
/// faces); `mesh` is then left as it was.
void LoadOBJ(const std::string& path, Mesh& mesh);

/// LoadOBJ into a new TriObject the caller owns; throws as LoadOBJ.
TriObject* ImportOBJ(const std::string& path);
