#pragma once
/// \file The renders that pin the look: a few small views of fires, stored
/// as float EXR files beside this header and compared with fresh renders
/// channel by channel. The test compares; regenerate_references (run by
/// scripts/regenerate-references) writes them, and nothing else does.

#include <cmath>
#include <string>
#include <vector>

/// One pinned view: a scene file of this folder (empty: the built-in
/// default scene) rendered at one frame.
struct ReferenceView {
  const char* name;   ///< the reference is <name>.exr
  const char* scene;  ///< file name in this folder; "" for the default scene
  int frame;
};

/// The views, in the order they are checked.
const std::vector<ReferenceView>& ReferenceViews();

constexpr int REFERENCE_WIDTH = 96;
constexpr int REFERENCE_HEIGHT = 72;
/// The channels compared, in the files' order.
inline constexpr const char* REFERENCE_CHANNELS[4] = {"R", "G", "B", "A"};

/// RGBA floats, four per pixel, rows from the top.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<float> pixels;
  float at(int x, int y, int c) const { return pixels[(size_t(y) * width + x) * 4 + c]; }
};

/// Renders `view` at REFERENCE_WIDTH x REFERENCE_HEIGHT with the scene's
/// camera and background. The host's classes must be registered (a Session
/// is open); the host's scene is emptied afterwards. Throws on a scene error.
RgbaImage RenderReferenceView(const ReferenceView& view, const std::string& folder);

/// Writes an image as a float EXR; false with `error` set when it cannot.
bool WriteRgbaExr(const RgbaImage& image, const std::string& path, std::string& error);
/// Reads an RGBA EXR; false with `error` set when it cannot.
bool ReadRgbaExr(const std::string& path, RgbaImage& image, std::string& error);

/// How far two pixels' channel values may lie apart: just above what the
/// same march gives with another compiler or its flags, far below any
/// visible change.
constexpr float REFERENCE_ABSOLUTE_TOLERANCE = 1e-4f;
constexpr float REFERENCE_RELATIVE_TOLERANCE = 1e-4f;
inline bool WithinTolerance(float value, float reference) {
  if (value == reference) return true;
  // An infinity matches only itself; a NaN matches nothing.
  if (!std::isfinite(value) || !std::isfinite(reference)) return false;
  const float d = value > reference ? value - reference : reference - value;
  const float r = reference < 0 ? -reference : reference;
  return d <= REFERENCE_ABSOLUTE_TOLERANCE + REFERENCE_RELATIVE_TOLERANCE * r;
}

/// What a comparison found, channel by channel.
struct ChannelDifference {
  int outside = 0;    ///< pixels past the tolerance
  float largest = 0;  ///< the largest difference
  int x = 0, y = 0;   ///< where it is
  float value = 0, reference = 0;
};
/// Compares two images of one size; `difference` receives |image - reference|.
std::vector<ChannelDifference> CompareImages(const RgbaImage& image, const RgbaImage& reference,
                                             RgbaImage& difference);
