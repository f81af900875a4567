// Renders the reference views and stores them as the references the tests
// compare with, saying for each how far it moved. Run by
// scripts/regenerate-references, never by a test: look at what moved and why
// before committing the new images.
#include <fmt/format.h>

#include <cstdlib>
#include <exception>

#include "Session.h"
#include "app/reference/ReferenceRender.h"
#include "scene/SceneError.h"

int main(int argc, char** argv) {
  setenv("IGNIREX_PLUGIN_PATH", IGNIREX_PLUGIN_DIR, 0);
  const std::string folder = argc > 1 ? argv[1] : IGNIREX_REFERENCE_DIR;
  Session session;
  for (const std::string& e : session.loadErrors())
    fmt::print(stderr, "regenerate_references: {}\n", e);
  int status = 0;
  for (const ReferenceView& view : ReferenceViews()) {
    const std::string path = folder + "/" + view.name + ".exr";
    RgbaImage image;
    try {
      image = RenderReferenceView(view, folder);
    } catch (const std::exception& e) {
      fmt::print(stderr, "{}: {}\n", view.name, e.what());
      status = 1;
      continue;
    }
    RgbaImage old, difference;
    std::string error, moved = "new";
    if (ReadRgbaExr(path, old, error) && old.width == image.width && old.height == image.height) {
      moved = "unchanged";
      const std::vector<ChannelDifference> found = CompareImages(image, old, difference);
      for (int c = 0; c < 4; ++c)
        if (found[size_t(c)].largest > 0)
          moved = (moved == "unchanged" ? "" : moved + ", ") +
                  fmt::format("{} moved by up to {:g} ({} pixels past the tolerance)",
                              REFERENCE_CHANNELS[c], found[size_t(c)].largest,
                              found[size_t(c)].outside);
    }
    if (!WriteRgbaExr(image, path, error)) {
      fmt::print(stderr, "{}: cannot write {}: {}\n", view.name, path, error);
      status = 1;
      continue;
    }
    fmt::print("{}: {}: {}\n", view.name, path, moved);
  }
  return status;
}
