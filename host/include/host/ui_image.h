#pragma once
/// \file Pictures of windows: a window tree composed into one RGBA image,
/// as a screen would show it (panel PNGs, screenshot tests, a front end).

#include <cstdint>
#include <vector>

#include "host/ui_types.h"

/// RGBA pixels, rows from the top, each word 0xAABBGGRR (a colour word
/// 0x00BBGGRR with its alpha in the top byte); alpha 0 where nothing was
/// painted.
struct UIImage {
  int width = 0, height = 0;
  std::vector<uint32_t> rgba;
  uint32_t Pixel(int x, int y) const { return rgba[size_t(y) * size_t(width) + size_t(x)]; }
};

/// The window `root` and its visible descendants as they were last
/// painted: its frame and caption, its client area, then its children
/// (the first one on top), each clipped to its parent's client area.
/// Reads what the windows published (see host/gdi.h) and runs no window
/// code, so any thread may call it. False when `root` is not a window.
bool ComposeWindow(HWND root, UIImage& out);
