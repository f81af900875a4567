#pragma once
/// \file The size of the rendered image from the scene's and the command
/// line's: `--width` alone keeps the scene's aspect ratio (so does
/// `--height`), both replace the scene's, and `--scale` multiplies
/// whatever results.

#include <optional>
#include <stdexcept>
#include <string>

/// A size the command line cannot make.
class ImageSizeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ImageSize {
  int width = 0, height = 0;
  /// Where the size comes from, for messages ("--width, \"height\" of a.json").
  std::string place;
};

/// A scale as a user writes it: "50%" (a percentage) or "0.5" (a factor).
/// Empty for anything else and for a scale that is not above 0 and finite.
std::optional<double> ParseImageScale(const std::string& text);

/// The image size of a scene of sceneWidth × sceneHeight pixels (from
/// `sceneFile`) with the command line's `width` and `height` (0: not given)
/// and `scale` (empty: 1). A side is rounded to the nearest pixel and is
/// at least 1. Throws ImageSizeError naming the value when the scale does
/// not parse or a side would not fit an int.
ImageSize ResolveImageSize(int width, int height, const std::string& scale, int sceneWidth,
                           int sceneHeight, const std::string& sceneFile);
