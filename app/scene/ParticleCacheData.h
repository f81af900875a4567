#pragma once
/// \file What a particle cache's object entry holds besides its parameters:
/// the "file" its particles are read from.

#include <filesystem>
#include <string>
#include <vector>

#include "scene/JsonAt.h"

class Object;

/// "file" for a particle cache; none for other objects.
std::vector<std::string> ParticleCacheKeys(Object* obj);
/// Reads the cache's file, relative to `baseDir` unless absolute; a file
/// that cannot be read fails at "file" with the file's own place and reason.
void ReadParticleCacheData(Object* obj, const JsonAt& entry, const std::filesystem::path& baseDir);
/// "120 particles in frames 0 to 59 from 'embers.csv'"; empty for other objects.
std::string DescribeParticleCache(Object* obj);
/// The warning for a cache of a loaded binary scene whose file could not be
/// read again; empty when there is none.
std::string ParticleCacheWarning(Object* obj, const std::string& label);
