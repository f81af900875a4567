#pragma once
/// \file The scene `ignirex render` renders when it is given none: the text
/// of examples/default.json, embedded at build time.

#include <string_view>

/// The embedded scene's text.
std::string_view DefaultSceneText();
