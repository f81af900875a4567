#pragma once
/// \file Creating plug-in and host objects from a class name in a scene file.

#include <string>

#include "scene/JsonAt.h"

class Animatable;

/// Where a class may appear in a scene file.
enum class ClassKind {
  Object,       ///< a node's "object": geometry, shapes, helpers, cameras, lights, space warps
  Modifier,     ///< a node's "modifiers"
  Atmospheric,  ///< "environment"
  RenderEffect,  ///< "effects"
  Material,      ///< a node's "material"
  Texmap         ///< a map slot of a material, a map or an effect
};

/// Creates an object of the public class named by `name` (a string value),
/// which must be of `kind`; `className` receives the name as registered.
/// Fails at `name` for an unknown class (with a suggestion), a class of
/// another kind, an internal class or one that creates nothing yet.
Animatable* CreateByClassName(const JsonAt& name, ClassKind kind, std::string& className);

/// Creates a fresh object of the class registered under `className` (for
/// comparisons with defaults); null when it cannot be made.
Animatable* CreateDefault(const std::string& className, ClassKind kind);

/// Disposes of an object made by the two functions above when no reference
/// holds it.
void DisposeObject(Animatable* object);
