/*
 * Renders small fixed views to RGBA float images, stores and reads such images as EXR files, and
 * measures how far two of them differ in each channel. A view goes from its scene file through the
 * host's one global scene and a Renderer into a Bitmap, whose pixels are copied out as the result.
 * Because that scene is shared, one view is rendered at a time. The file functions report trouble
 * by returning false with a message, and the comparison expects both images to have the same size.
 */
#include "app/reference/ReferenceRender.h"

#include <OpenImageIO/imageio.h>

#include <cmath>

#include "DefaultScene.h"
#include "host/bitmap.h"
#include "host/core.h"
#include "host/node.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "scene/BinaryScene.h"
#include "scene/SceneLoader.h"

const std::vector<ReferenceView>& ReferenceViews() {
  static const std::vector<ReferenceView> views = {
      {"default", "", 0},
      {"plasmatic", "plasmatic.json", 10},
      {"inside", "inside.json", 10},
      {"ortho", "ortho.json", 10},
  };
  return views;
}

RgbaImage RenderReferenceView(const ReferenceView& view, const std::string& folder) {
  Interface* core = GetCOREInterface();
  const std::string scenePath = folder + "/" + view.scene;
  const LoadedScene scene = *view.scene ? LoadSceneFile(scenePath)
                                        : LoadSceneText(DefaultSceneText(), "default.json", folder);
  RenderParams params;
  params.width = REFERENCE_WIDTH;
  params.height = REFERENCE_HEIGHT;
  params.background = scene.render.background;
  if (!scene.render.camera.empty()) params.camera = core->GetINodeByName(scene.render.camera);
  Renderer renderer;
  Bitmap bitmap;
  // Frames become ticks here, so the load must come first, as it sets the frame rate: at 200 ticks
  // a frame, frame 10 is time 2000.
  renderer.Render(core->GetScene(), view.frame * GetTicksPerFrame(), params, bitmap, nullptr);
  // This empties the host's scene, so the node pointers in `scene` and `params` must not be used
  // below.
  core->NewScene();
  RgbaImage image;
  image.width = bitmap.Width();
  image.height = bitmap.Height();
  for (const RGBA& p : bitmap.Pixels())
    image.pixels.insert(image.pixels.end(), {p.r, p.g, p.b, p.a});
  return image;
}

bool WriteRgbaExr(const RgbaImage& image, const std::string& path, std::string& error) {
  auto out = OIIO::ImageOutput::create(path);
  OIIO::ImageSpec spec(image.width, image.height, 4, OIIO::TypeDesc::FLOAT);
  spec.channelnames.assign(std::begin(REFERENCE_CHANNELS), std::end(REFERENCE_CHANNELS));
  spec.alpha_channel = 3;
  // ZIP in EXR is lossless, so a stored float reads back as the same value and an identical render
  // compares as unchanged.
  spec.attribute("compression", "zip");
  if (!out || !out->open(path, spec) ||
      !out->write_image(OIIO::TypeDesc::FLOAT, image.pixels.data()) || !out->close()) {
    error = out ? out->geterror() : OIIO::geterror();
    return false;
  }
  return true;
}

bool ReadRgbaExr(const std::string& path, RgbaImage& image, std::string& error) {
  auto in = OIIO::ImageInput::open(path);
  if (!in) {
    error = OIIO::geterror();
    return false;
  }
  const OIIO::ImageSpec& spec = in->spec();
  if (spec.nchannels != 4) {
    error = path + " has " + std::to_string(spec.nchannels) + " channels, not R, G, B, A";
    return false;
  }
  image.width = spec.width;
  image.height = spec.height;
  image.pixels.assign(size_t(spec.width) * spec.height * 4, 0.0f);
  if (!in->read_image(0, 0, 0, 4, OIIO::TypeDesc::FLOAT, image.pixels.data())) {
    error = in->geterror();
    return false;
  }
  return true;
}

std::vector<ChannelDifference> CompareImages(const RgbaImage& image, const RgbaImage& reference,
                                             RgbaImage& difference) {
  std::vector<ChannelDifference> found(4);
  difference.width = reference.width;
  difference.height = reference.height;
  difference.pixels.assign(reference.pixels.size(), 0.0f);
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      for (int c = 0; c < 4; ++c) {
        // Equality is tested before the subtraction because two equal infinities would subtract to
        // NaN and count as different.
        const float v = image.at(x, y, c), r = reference.at(x, y, c);
        // A NaN on either side is as far off as anything can be.
        const float d = v == r ? 0.0f : std::isnan(v - r) ? INFINITY : std::fabs(v - r);
        difference.pixels[(size_t(y) * reference.width + x) * 4 + c] = d;
        ChannelDifference& f = found[size_t(c)];
        if (!WithinTolerance(v, r)) ++f.outside;
        // The whole record is replaced, so `outside` is carried over. The strict comparison keeps
        // the first pixel in scan order when several share the largest difference.
        if (d > f.largest) f = {f.outside, d, x, y, v, r};
      }
    }
  }
  return found;
}
