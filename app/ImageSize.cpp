/*
 * Works out the size of the image in two steps: first from the given sides or the scene's, then by
 * the scale. Each step also extends a text that says where the size came from, so later messages
 * can name the cause.
 */
#include "ImageSize.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

std::optional<double> ParseImageScale(const std::string& text) {
  // strtod skips leading white space, so it has to be refused beforehand.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return std::nullopt;
  const std::string rest(end);
  if (rest == "%")
    value /= 100;
  else if (!rest.empty())
    return std::nullopt;
  // strtod also reads "inf" and "nan", and neither is a usable scale.
  if (!std::isfinite(value) || !(value > 0)) return std::nullopt;
  return value;
}

namespace {

// A side as a whole number of pixels, at least 1.
int Side(double pixels, const std::string& what) {
  // A tiny side rounds up to one pixel: 0.4 becomes 1, never 0.
  const double rounded = std::max(1.0, std::round(pixels));
  if (!(rounded <= double(INT_MAX)))
    throw ImageSizeError(what + " makes a side of " + std::to_string(rounded) +
                         " pixels, more than " + std::to_string(INT_MAX));
  return int(rounded);
}

}  // namespace

ImageSize ResolveImageSize(int width, int height, const std::string& scale, int sceneWidth,
                           int sceneHeight, const std::string& sceneFile) {
  ImageSize size;
  const bool w = width > 0, h = height > 0;
  if (w && h) {
    size = {width, height, "--width and --height"};
  } else if (w) {
    const std::string place = "--width " + std::to_string(width);
    // For a 1920 x 1080 scene, --width 960 gives 1080 * 960 / 1920 = 540. Working in double keeps
    // the product from overflowing an int.
    size = {width, Side(double(sceneHeight) * width / sceneWidth, place),
            place + " and the aspect ratio of " + sceneFile};
  } else if (h) {
    const std::string place = "--height " + std::to_string(height);
    size = {Side(double(sceneWidth) * height / sceneHeight, place), height,
            place + " and the aspect ratio of " + sceneFile};
  } else {
    size = {sceneWidth, sceneHeight, "\"width\" and \"height\" of " + sceneFile};
  }
  if (scale.empty()) return size;
  const std::optional<double> factor = ParseImageScale(scale);
  if (!factor)
    throw ImageSizeError("--scale '" + scale + "' is not a scale above 0 such as 50% or 0.5");
  const std::string place = "--scale " + scale;
  // Each side is rounded by itself, so the aspect ratio can shift slightly: 50% of 640 x 481 is
  // 320 x 241.
  size.width = Side(size.width * *factor, place);
  size.height = Side(size.height * *factor, place);
  size.place += ", " + place;
  return size;
}
