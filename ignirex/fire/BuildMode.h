#pragma once
/// \file What a flame build is for.

/// A build for a rendered frame, or the lighter one that fills the flame
/// shape node in the viewports ("Percent of flames in viewports").
enum BuildMode : int { BUILD_RENDER = 0, BUILD_VIEWPORT = 1 };
