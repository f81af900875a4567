#pragma once
/// \file The views `ignirex viewport` looks from: a scene camera, or one of
/// the named views framing a box of the scene.

#include <string>
#include <vector>

#include "host/math.h"
#include "host/render.h"

/// The named views: "front" (looking along +Y), "top" (down -Z), "left"
/// (along +X), "perspective" (from the front right, above).
const std::vector<std::string>& NamedViews();
bool IsNamedView(const std::string& name);

/// The screen mapping of named view `name` for a width × height image that
/// shows all of `box` with a margin (a box without extent is shown as one of
/// 100 units around its centre, an empty one around the origin).
RenderGlobalContext NamedViewMapping(const std::string& name, const Box3& box, int width, int height);
