#pragma once
/// \file Rendered frames to image files through OpenImageIO (in the image
/// encoder's shared object, output/ImageEncoder.h). The format
/// follows the file's extension:
/// - .exr: RGBA in linear float (or half), then every G-buffer channel
///   the frame carries and the layers asked for, named for compositing
///   (output/ExrLayers.h);
/// - .png, .tif/.tiff, .jpg/.jpeg: 8-bit sRGB colour, opaque: the frame as
///   rendered over the scene's background (use EXR for the alpha).
/// Files are written whole: to a temporary name in the same folder, then
/// renamed, so a reader never sees half a frame and a failure leaves none.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "output/ExrLayers.h"
#include "output/OutputError.h"

class Bitmap;
struct RenderExtras;

enum class ImageFormat { Exr, Png, Jpeg, Tiff };

/// The format for `path` by its extension (any case). Throws OutputError
/// naming the extensions known.
ImageFormat ImageFormatOf(const std::string& path);

/// Checks, before any rendering, that `path` can be written: a known
/// extension, and a folder (made when missing) that takes a new file.
/// Throws OutputError saying what is wrong.
void CheckOutputPath(const std::string& path);

struct ImageWriteOptions {
  /// EXR colour and normals in half floats (depth and ids stay exact).
  bool half = false;
  /// What the frame left beside its image (node ids and names, coverage,
  /// the atmospherics' layers); null: the bitmap's channels only.
  const RenderExtras* extras = nullptr;
  /// The optional EXR layers (they need `extras`).
  AovOptions aov;
};

/// About how many bytes writing a width × height image in `format` takes
/// (the channels made for the file, their interleaved copy and the file's
/// encoded bytes); EXR with at most `exrChannels` channels.
uint64_t ImageWriteEstimate(int width, int height, ImageFormat format, int exrChannels = 9);

/// Writes `bm` to `path` whole. Throws OutputError; nothing is left at
/// `path` or at the temporary name on failure.
void WriteImage(const Bitmap& bm, const std::string& path, const ImageWriteOptions& options = {});

/// The temporary name `path` is written under until it is complete: a
/// hidden file in the same folder with the same extension.
std::string TemporaryPathFor(const std::string& path);

/// Linear to sRGB-encoded 8 bits (clamped to 0..1, rounded). Inline: the
/// image encoder's shared object uses it too.
inline unsigned char LinearToSrgb8(float v) {
  v = v > 0 ? std::min(v, 1.0f) : 0.0f;  // NaN too
  float s = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
  return (unsigned char)(s * 255.0f + 0.5f);
}
