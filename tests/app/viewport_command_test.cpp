// `ignirex viewport`: wireframe views of a comb fire and of a mesh fire with
// their flame shapes in the shape node's orange, flames that lean in the
// wind, frame patterns, and the errors of a view that cannot be drawn.
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "SceneTestSession.h"
#include "ViewportJob.h"

namespace fs = std::filesystem;

namespace {

// Holds an image as 8-bit samples, row by row with the channels of a pixel side by side. With
// width 320 and 4 channels, at(2, 1) points to sample (320 + 2) * 4 = 1288. Nothing checks the
// range, so x and y must lie inside the image.
struct Image {
  int width = 0, height = 0, channels = 0;
  std::vector<unsigned char> px;
  const unsigned char* at(int x, int y) const { return &px[(size_t(y) * width + x) * channels]; }
};

Image Read(const fs::path& path) {
  Image im;
  auto in = OIIO::ImageInput::open(path.string());
  EXPECT_TRUE(in) << OIIO::geterror();
  // The failed check above does not stop the test, so a file that cannot be opened comes back as a
  // 0 x 0 image, over which the pixel loops run zero times.
  if (!in) return im;
  im.width = in->spec().width;
  im.height = in->spec().height;
  im.channels = in->spec().nchannels;
  im.px.resize(size_t(im.width) * im.height * im.channels);
  // Asks for all channels as UINT8, so the thresholds on a 0 to 255 scale hold whatever sample
  // type the file stores.
  EXPECT_TRUE(in->read_image(0, 0, 0, im.channels, OIIO::TypeDesc::UINT8, im.px.data()));
  return im;
}

// Pixels near the flame shape node's wire colour (255, 150, 0), and the mean column of them.
struct Orange {
  int count = 0;
  double meanX = 0;
};
Orange FindOrange(const Image& im) {
  Orange o;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const unsigned char* p = im.at(x, y);
      // The ranges leave room for blended edges around (255, 150, 0). White fails on green and
      // blue, so helper lines are not counted. The test reads three samples, so the image needs at
      // least three channels.
      if (p[0] > 200 && p[1] > 100 && p[1] < 190 && p[2] < 60) {
        ++o.count;
        o.meanX += x;
      }
    }
  // With no orange pixel the mean stays 0, so check count before relying on meanX.
  if (o.count) o.meanX /= o.count;
  return o;
}

std::string Example(const std::string& name) { return std::string(IGNIREX_SOURCE_DIR) + "/examples/" + name; }

struct ViewportCommand : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() / ("viewport-" + std::to_string(getpid()));
    fs::create_directories(dir);
    log = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(log);
    fs::remove_all(dir);
  }
  std::string Log() {
    // Reads from the start each time, so every call returns the whole log so far. The rewind is
    // also what C requires between writing to a stream and reading from it.
    std::rewind(log);
    std::string s;
    char buf[512];
    while (std::fgets(buf, sizeof buf, log)) s += buf;
    return s;
  }
  // Returns the command's status, 0 for success and 1 for the refused views below. An empty view
  // leaves the choice to the command, and out is a name or frame pattern inside dir.
  int Run(const std::string& scene, const std::string& view, const std::string& frames, const std::string& out,
          int width = 320, int height = 240) {
    ViewportRequest r;
    r.scene = scene;
    r.view = view;
    r.frames = frames;
    r.output = (dir / out).string();
    r.width = width;
    r.height = height;
    return ViewportFrames(r, log);
  }
  fs::path dir;
  std::FILE* log = nullptr;
};

}  // namespace

TEST_F(ViewportCommand, ACombFireShowsItsHelperAndItsFlameShape) {
  ASSERT_TRUE(FireAvailable());
  ASSERT_EQ(Run(Example("comb.json"), "front", "0", "comb.png"), 0) << Log();
  const Image im = Read(dir / "comb.png");
  ASSERT_EQ(im.width, 320);
  ASSERT_EQ(im.height, 240);
  EXPECT_GT(FindOrange(im).count, 400) << "the flames in the shape node's colour";
  int white = 0;  // the helper's comb and the spine in their white wire colour
  // Each comparison adds 0 or 1. The flames' orange fails the green and blue limits, so it cannot
  // add to this count.
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) white += im.at(x, y)[0] > 200 && im.at(x, y)[1] > 200 && im.at(x, y)[2] > 200;
  EXPECT_GT(white, 100);
}

TEST_F(ViewportCommand, AMeshFireGetsAFlameShapeForTheViewAndFramesFollowThePattern) {
  ASSERT_TRUE(FireAvailable());
  ASSERT_EQ(Run(Example("campfire.json"), "", "0-2", "camp.####.png"), 0) << Log();
  for (int f = 0; f <= 2; ++f) {
    // The four # signs become the frame number padded to four digits, so frame 2 is camp.0002.png.
    const fs::path path = dir / ("camp.000" + std::to_string(f) + ".png");
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_GT(FindOrange(Read(path)).count, 400) << "frame " << f;
  }
  EXPECT_NE(Log().find("3 frames in"), std::string::npos) << Log();
}

TEST_F(ViewportCommand, TheWindLeansTheFlamesDownwindInTheView) {
  ASSERT_TRUE(FireAvailable());
  // The comma picks just frames 0 and 30, and ## pads them to 00 and 30.
  ASSERT_EQ(Run(Example("campfire-wind.json"), "front", "0,30", "wind.##.png"), 0) << Log();
  const Orange calm = FindOrange(Read(dir / "wind.00.png"));
  const Orange gust = FindOrange(Read(dir / "wind.30.png"));
  // These stop the test because a mean without orange pixels is 0: an empty calm frame would let
  // nearly any gust pass the comparison below.
  ASSERT_GT(calm.count, 200);
  ASSERT_GT(gust.count, 200);
  EXPECT_GT(gust.meanX, calm.meanX + 15) << "the view looks along +Y: downwind (+X) is to the right";
}

TEST_F(ViewportCommand, ViewsThatCannotBeDrawnSayWhy) {
  ASSERT_TRUE(FireAvailable());
  const std::string noCamera = (dir / "nocam.json").string();
  std::ofstream(noCamera) << R"({ "nodes": [ { "name": "Box", "object": { "class": "box" } } ] })";
  const struct {
    std::string scene, view, frames, message;
  } cases[] = {
      {Example("comb.json"), "sideways", "0", "--view 'sideways' is neither a view"},
      {Example("comb.json"), "Spine", "0", "--view 'Spine' is neither a view"},
      {noCamera, "camera", "0", "has no camera; --view takes front, top, left or perspective"},
      {Example("comb.json"), "top", "3-1", "--frames: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view + " " + c.frames);
    // A fresh log for each case, so a message left by an earlier case cannot satisfy the search.
    // TearDown closes the last one.
    std::fclose(log);
    log = std::tmpfile();
    EXPECT_EQ(Run(c.scene, c.view, c.frames, "bad.png"), 1);
    EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
    // A refused view or frame range must leave no output file behind.
    EXPECT_FALSE(fs::exists(dir / "bad.png"));
  }
  // Without a camera the default is the perspective view.
  ASSERT_EQ(Run(noCamera, "", "0", "box.png"), 0) << Log();
  EXPECT_TRUE(fs::exists(dir / "box.png"));
}
