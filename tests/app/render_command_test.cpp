// `ignirex render` from the scene file to the written frames: the frames and
// outputs it picks, its errors before rendering, and Ctrl-C between rows.
#include "RenderJob.h"
#include "Session.h"

#include <gtest/gtest.h>
#include <OpenImageIO/imageio.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RenderInterrupt.h"
#include "SceneTestSession.h"
#include "host/atmospheric.h"
#include "host/class_desc.h"
#include "host/class_directory.h"
#include "host/render.h"

namespace fs = std::filesystem;

namespace {

// The effect and its descriptor must both answer with this ID.
constexpr Class_ID kInterruptClassID(0x7E570001, 0x7E570001);

// Presses Ctrl-C (or sends `signal`) while the first pixel of row 2 is
// shaded, or in its update when `inUpdate` (as while a fire builds).
class InterruptingAtmos : public Atmospheric {
 public:
  void Update(TimeValue, Interval&) override {
    // std::raise runs the handler on this thread before it returns, so the stop is already
    // requested when the update ends.
    if (inUpdate) std::raise(signal);
  }
  void Shade(ShadeContext& sc, const Point3&, const Point3&, Color&, Color&, bool) override {
    // Row 2 leaves rows on either side of the signal, provided the image has more than three: some
    // are done, the others must not be finished. Images in these tests are at least 4 rows high
    // where this effect is used.
    if (!inUpdate && sc.ScreenCoord().y == 2 && sc.ScreenCoord().x == 0) std::raise(signal);
  }
  // Static because the loader creates the effect through its descriptor, so a test has no object
  // to set up. A test that changes either value must put it back, or later tests get the wrong
  // signal or the wrong moment.
  static inline int signal = SIGINT;
  static inline bool inUpdate = false;
  Class_ID ClassID() override { return kInterruptClassID; }
};

class InterruptingAtmosDesc : public ClassDesc {
 public:
  int IsPublic() override { return 1; }
  Animatable* Create(bool) override { return new InterruptingAtmos; }
  const char* ClassName() override { return "Test interrupt"; }
  SClass_ID SuperClassID() override { return ATMOSPHERIC_CLASS_ID; }
  Class_ID ClassID() override { return kInterruptClassID; }
  const char* Category() override { return "Tests"; }
} interruptDesc;

constexpr Class_ID kNaNClassID(0x7E570002, 0x7E570002);

// Makes every ray's colour NaN.
class NaNAtmos : public Atmospheric {
 public:
  void Shade(ShadeContext&, const Point3&, const Point3&, Color& color, Color&, bool) override {
    // One bad component is enough for the colour to count as not finite; green and blue are left
    // alone.
    color.r = std::nanf("");
  }
  Class_ID ClassID() override { return kNaNClassID; }
};

class NaNAtmosDesc : public ClassDesc {
 public:
  int IsPublic() override { return 1; }
  Animatable* Create(bool) override { return new NaNAtmos; }
  const char* ClassName() override { return "Test NaN"; }
  SClass_ID SuperClassID() override { return ATMOSPHERIC_CLASS_ID; }
  Class_ID ClassID() override { return kNaNClassID; }
  const char* Category() override { return "Tests"; }
} nanDesc;

// A small scene: a plane seen from above, lit from above.
std::string SceneText(const std::string& render, const std::string& environment = "[]") {
  // `render` is the inside of the JSON object, without its braces, while `environment` is a
  // complete array with its brackets. For example, SceneText(R"("width": 4)") gives { "render":
  // {"width": 4}, and so on, with an empty environment.
  return R"({ "render": {)" + render + R"(},
  "nodes": [
    { "name": "Ground", "object": { "class": "plane", "length": 100, "width": 100 } },
    { "name": "Sun", "object": { "class": "directional light" } },
    { "name": "Top", "object": { "class": "ortho camera", "width": 150 },
      "transform": { "position": [0, 0, 50] } } ],
  "environment": )" + environment + "}";
}

// Gives each test its own folder and log file and registers the two test effects. A test writes a
// scene, runs a request on it, then looks at the status, the log and the files left in the folder.
class RenderCommand : public ::testing::Test {
 protected:
  RenderCommand() {
    // The process ID and the test's name keep tests that run at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() / ("ignirex-render-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder of the same name, and its files would upset the
    // checks that list the folder.
    fs::remove_all(dir);
    fs::create_directories(dir);
    log = std::tmpfile();
    // The directory is given pointers, so the descriptors are globals that outlive every fixture.
    TheClassDirectory().Add(&interruptDesc, "tests");
    TheClassDirectory().Add(&nanDesc, "tests");
  }
  ~RenderCommand() override {
    // Closing a std::tmpfile also deletes it, so the log needs no cleaning up of its own.
    std::fclose(log);
    fs::remove_all(dir);
  }

  std::string WriteScene(const std::string& text, const std::string& name = "scene.json") {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is returned. It does not create folders: a name such as "scenes/s.json" needs its
    // folder made first.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  // The request is taken by value, so switching `quiet` off does not reach the caller's copy,
  // which several tests change and run again.
  int Run(RenderRequest r) {
    r.quiet = false;  // the log is part of what is checked
    return RenderFrames(r, log);
  }
  std::string Log() {
    // Flushing and rewinding makes the whole log readable from its start, so the result holds the
    // text of all runs so far in this test, not just the last. Reading on to the end of the file
    // puts the position back where the next run appends, and C allows writing after a read only if
    // that read hit the end or the position was set anew.
    std::fflush(log);
    std::rewind(log);
    std::string text;
    for (int c; (c = std::fgetc(log)) != EOF;) text += char(c);
    return text;
  }
  std::vector<std::string> Files(const fs::path& folder) {
    std::vector<std::string> names;
    // A missing folder gives an empty list, so "nothing was written" can be checked whether or not
    // the run made the folder.
    if (fs::exists(folder))
      for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting lets the tests compare against a plain list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
  std::FILE* log;
};

TEST_F(RenderCommand, RendersTheFramesOfTheListThroughThePattern) {
  RenderRequest r;
  r.scene = WriteScene(SceneText(R"("width": 8, "height": 6, "frames": "0-20", "camera": "Top")"));
  // The request's "1-5x2" takes the place of the scene's "0-20": from 1 to 5 in steps of 2 gives
  // frames 1, 3 and 5. The two @ signs in the output become two digits, as in f.03.exr.
  r.frames = "1-5x2";
  r.output = (dir / "out" / "f.@@.exr").string();
  // Only the width is given, so the height follows from the scene's 8 x 6: 12 * 6 / 8 = 9.
  r.width = 12;
  ASSERT_EQ(Run(r), 0) << Log();
  EXPECT_EQ(Files(dir / "out"), (std::vector<std::string>{"f.01.exr", "f.03.exr", "f.05.exr"}));
  auto in = OIIO::ImageInput::open((dir / "out" / "f.03.exr").string());
  ASSERT_TRUE(in);
  EXPECT_EQ(in->spec().width, 12);  // --width overrides the scene
  EXPECT_EQ(in->spec().height, 9);  // and keeps its aspect ratio
  EXPECT_NE(Log().find("wrote " + (dir / "out" / "f.05.exr").string()), std::string::npos) << Log();
  // Each frame but the last tells what is left of the sequence; a summary ends it.
  EXPECT_NE(Log().find("left for 2 more frames)"), std::string::npos) << Log();
  EXPECT_NE(Log().find("left for 1 more frame)"), std::string::npos) << Log();
  EXPECT_NE(Log().find("rendered 3 frames in "), std::string::npos) << Log();
  EXPECT_NE(Log().find(" a frame)\n"), std::string::npos) << Log();
}

// The scene's own output starts in the scene's folder, as its OBJ files do;
// -o starts in the working directory, as any command-line path.
TEST_F(RenderCommand, TheScenesOutputStartsBesideTheSceneAndTheCommandLinesInTheWorkingDirectory) {
  fs::create_directories(dir / "scenes");
  WriteScene(SceneText(R"("width": 4, "height": 4, "output": "out/own.png")"), "scenes/s.json");
  // The working directory belongs to the whole process. Both statuses are kept in variables and
  // the directory is restored before the first ASSERT, because a failing ASSERT returns at once
  // and would leave later tests in the wrong place.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  RenderRequest r;
  r.scene = "scenes/s.json";
  // With no output in the request the scene's "out/own.png" is used, and it must land in
  // scenes/out, not in the out folder of the working directory.
  const int own = Run(r);
  r.output = "cli/given.png";
  const int given = Run(r);
  fs::current_path(cwd);
  ASSERT_EQ(own, 0) << Log();
  ASSERT_EQ(given, 0) << Log();
  EXPECT_EQ(Files(dir / "scenes" / "out"), (std::vector<std::string>{"own.png"}));
  EXPECT_EQ(Files(dir / "cli"), (std::vector<std::string>{"given.png"}));
  EXPECT_FALSE(fs::exists(dir / "out")) << "nothing beside the working directory";
}

TEST_F(RenderCommand, TakesTheScenesFramesAndOutputOrNamesTheFilesAfterTheScene) {
  fs::path cwd = fs::current_path();
  // The default output is a relative pattern under out/, so the test moves into its own folder to
  // catch the files there.
  fs::current_path(dir);
  RenderRequest r;
  r.scene = WriteScene(SceneText(R"("width": 4, "height": 4, "frames": "2-3")"), "little.json");
  int status = Run(r);
  fs::current_path(cwd);
  ASSERT_EQ(status, 0) << Log();
  EXPECT_EQ(Files(dir / "out"), (std::vector<std::string>{"little.0002.png", "little.0003.png"}));

  // Several frames into a name without a frame field: numbered, never overwritten.
  r.scene = WriteScene(SceneText(R"("width": 4, "height": 4, "frames": "0-1", "output": ")" +
                                 (dir / "one" / "same.tif").string() + "\""));
  // The scene's output is an absolute path this time, so the working directory plays no part.
  ASSERT_EQ(Run(r), 0) << Log();
  EXPECT_EQ(Files(dir / "one"), (std::vector<std::string>{"same.0000.tif", "same.0001.tif"}));
}

TEST_F(RenderCommand, RefusesBadOutputsBeforeRendering) {
  // A regular file used as a folder in the second case's path: no folder can be made there, so the
  // output cannot be opened.
  std::ofstream(dir / "file.txt") << "x";
  struct Case {
    std::string output, message;
  } cases[] = {
      {(dir / "a.####.bmp").string(), "unknown image format '.bmp'"},
      {(dir / "file.txt" / "a.png").string(), "cannot write"},
  };
  for (const Case& c : cases) {
    RenderRequest r;
    // The interrupting effect would stop any render: an error must come first.
    r.scene = WriteScene(SceneText(R"("width": 4, "height": 4)", R"([{ "class": "Test interrupt" }])"));
    r.output = c.output;
    EXPECT_EQ(Run(r), 1);
    EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
    EXPECT_EQ(Log().find("interrupted"), std::string::npos) << Log();
  }
}

TEST_F(RenderCommand, ReportsSceneFrameAndCameraErrors) {
  RenderRequest r;
  // The three errors share one request, and each scene overwrites the same scene.json. That is why
  // the folder must hold just this one file at the end.
  r.scene = WriteScene(SceneText(R"("width": 4, "height": 4, "camera": "Nobody")"));
  r.output = (dir / "a.png").string();
  EXPECT_EQ(Run(r), 1);
  EXPECT_NE(Log().find("unknown node 'Nobody'"), std::string::npos) << Log();

  r.scene = WriteScene(SceneText(R"("width": 4, "height": 4)"));
  r.frames = "3-1";
  EXPECT_EQ(Run(r), 1);
  EXPECT_NE(Log().find("--frames: the range '3-1' runs backwards"), std::string::npos) << Log();

  // Without clearing this, the backwards range would still be in the request and could be reported
  // in place of the syntax error.
  r.frames.clear();
  r.scene = WriteScene("{ \"nodes\": [ }");
  EXPECT_EQ(Run(r), 1);
  EXPECT_NE(Log().find("scene.json:1:"), std::string::npos) << Log();
  EXPECT_TRUE(Files(dir) == std::vector<std::string>{"scene.json"});
}

TEST_F(RenderCommand, CtrlCStopsBetweenRowsAndLeavesNoFrame) {
  RenderRequest r;
  r.scene = WriteScene(SceneText(R"("width": 16, "height": 64, "frames": "0-1")", R"([{ "class": "Test interrupt" }])"));
  r.output = (dir / "out" / "a.####.png").string();
  // One render thread keeps the moment of the signal repeatable, with no other rows being shaded
  // beside it.
  r.threads = 1;
  EXPECT_EQ(Run(r), RENDER_INTERRUPTED);
  EXPECT_NE(Log().find("interrupted; frame 0 was not written"), std::string::npos) << Log();
  EXPECT_TRUE(Files(dir / "out").empty());  // neither the frame nor its temporary
  // The stop request can still be read after the run has returned.
  EXPECT_TRUE(RenderStopRequested());
}

TEST_F(RenderCommand, ColoursThatAreNotNumbersAreToldOnceAndNeverWritten) {
  RenderRequest r;
  r.scene = WriteScene(SceneText(R"("width": 4, "height": 4, "frames": "0-2")", R"([{ "class": "Test NaN", "name": "Spoiler" }])"));
  r.output = (dir / "f.####.exr").string();
  // Bad colours are a warning, not a failure: the run still ends with 0 and writes its frames. The
  // 16 in the message is 4 x 4 pixels with one colour each.
  ASSERT_EQ(Run(r), 0) << Log();
  const std::string warning = "ignirex render: warning: frame 0: 16 colours were not a finite number (the first from "
                              "atmospheric effect 'Spoiler')";
  EXPECT_NE(Log().find(warning), std::string::npos) << Log();
  // Searches again from just past the first warning. Frames 1 and 2 have the same bad colours, so
  // a warning for each frame would be found here.
  EXPECT_EQ(Log().find("not a finite number", Log().find(warning) + warning.size()), std::string::npos) << "once: " << Log();
  // The last frame is read, to show that the values are still replaced after the warning has
  // fallen silent.
  auto in = OIIO::ImageInput::open((dir / "f.0002.exr").string());
  ASSERT_TRUE(in);
  std::vector<float> pixels(size_t(in->spec().image_pixels()) * in->spec().nchannels);
  ASSERT_TRUE(in->read_image(0, 0, 0, in->spec().nchannels, OIIO::TypeDesc::FLOAT, pixels.data()));
  // Depth is +infinity where no surface is, as compositors expect; the rest is finite.
  const int channels = in->spec().nchannels;
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Channels are interleaved, so the index modulo their number gives the channel. OpenImageIO
    // sets z_channel to -1 when there is no depth, and then every value is checked.
    if (int(i % size_t(channels)) == in->spec().z_channel) continue;
    ASSERT_TRUE(std::isfinite(pixels[i])) << i;
  }
}

TEST_F(RenderCommand, SigtermStopsAsCtrlCWhileTheFrameIsPreparedOrShaded) {
  struct Case {
    int signal;
    bool inUpdate;
    int status;
  } cases[] = {{SIGTERM, false, 143}, {SIGINT, true, 130}, {SIGTERM, true, 143}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.inUpdate ? " in the update" : " in the rows"));
    InterruptingAtmos::signal = c.signal;
    InterruptingAtmos::inUpdate = c.inUpdate;
    RenderRequest r;
    r.scene = WriteScene(SceneText(R"("width": 16, "height": 64, "frames": "0-1")", R"([{ "class": "Test interrupt" }])"));
    r.output = (dir / "out" / "a.####.png").string();
    r.threads = 1;
    const int status = Run(r);
    // Reset right after the run, before anything is checked, so the next test finds the defaults.
    InterruptingAtmos::signal = SIGINT;
    InterruptingAtmos::inUpdate = false;
    EXPECT_EQ(status, c.status);
    EXPECT_NE(Log().rfind("interrupted; frame 0 was not written"), std::string::npos) << Log();
    EXPECT_TRUE(Files(dir / "out").empty());
  }
}

TEST_F(RenderCommand, TheScenesSamplesSmoothTheEdges) {
  // The plane's edge crosses pixel column 1: its centre sees the plane, 3 of 4 sample columns do.
  auto alphaAtTheEdge = [&](int samples) {
    RenderRequest r;
    // Seen through Top, 150 units over 8 pixels are 18.75 a pixel, so column 1 runs from -56.25 to
    // -37.5 and the plane's edge at -50 lies a third of the way in. The centre at -46.875 hits the
    // plane. Of four sample columns at 1/8, 3/8, 5/8 and 7/8, the first misses and the other three
    // hit.
    r.scene = WriteScene(SceneText(R"("width": 8, "height": 8, "samples": )" + std::to_string(samples)));
    r.output = (dir / ("s" + std::to_string(samples) + ".exr")).string();
    EXPECT_EQ(Run(r), 0) << Log();
    auto in = OIIO::ImageInput::open(r.output);
    std::vector<float> pixels(size_t(in->spec().image_pixels()) * in->spec().nchannels);
    in->read_image(0, 0, 0, in->spec().nchannels, OIIO::TypeDesc::FLOAT, pixels.data());
    // Row 4, column 1 of the 8 x 8 image: a row near the middle, so that only the plane's side
    // edge matters, not its top or bottom.
    return pixels[size_t(4 * 8 + 1) * in->spec().nchannels + in->spec().alpha_channel];
  };
  EXPECT_EQ(alphaAtTheEdge(1), 1.0f);
  EXPECT_NEAR(alphaAtTheEdge(4), 0.75f, 1e-6f);
}

TEST(DefaultOutput, IsAPngSequenceInOut) { EXPECT_EQ(DefaultOutputPattern("campfire"), "out/campfire.####.png"); }

}  // namespace

// A fire that takes emitters but has none is named in a warning before rendering.
TEST_F(RenderCommand, WarnsAboutAFireWithoutEmitters) {
  // Must stay alive for the whole test, because the scene below names a class that its modules
  // provide.
  Session session;  // the fire module
  RenderRequest r;
  r.scene = WriteScene(SceneText(R"("width": 8, "height": 6)",
                                 R"([{ "class": "Tarvo Ignirex", "name": "Lonely" }])"));
  r.output = (dir / "f.png").string();
  // The warning does not stop the run: the frame is still rendered, without the fire, and written.
  ASSERT_EQ(Run(r), 0) << Log();
  EXPECT_NE(Log().find("warning: Lonely has no emitters and draws nothing"), std::string::npos)
      << Log();
  EXPECT_TRUE(fs::exists(dir / "f.png"));
}

TEST_F(RenderCommand, TrianglesPastTheRayLibrarysReachAreToldOncePerNode) {
  RenderRequest r;
  std::string scene = SceneText(R"("width": 4, "height": 4, "frames": "0-2")");
  const std::string logs = R"(
    { "name": "Log", "object": { "class": "cylinder", "radius": 4, "height": 1e21 } },
    { "name": "Post", "object": { "class": "cylinder", "radius": 4, "height": 1e19 } },
    { "name": "Sun",)";
  // Puts the two cylinders in front of the Sun node. `logs` ends with the same text that is
  // searched for, so the node's opening is kept. The search text must match SceneText to the
  // space; otherwise find returns npos and replace throws std::out_of_range.
  scene.replace(scene.find(R"(
    { "name": "Sun",)"), std::string(R"(
    { "name": "Sun",)").size(), logs);
  r.scene = WriteScene(scene);
  r.output = (dir / "f.####.png").string();
  ASSERT_EQ(Run(r), 0) << Log();
  for (const std::string node : {"Log", "Post"}) {
    const std::string warning = "ignirex render: warning: frame 0: node '" + node + "': ";
    const size_t at = Log().find(warning);
    EXPECT_NE(at, std::string::npos) << Log();
    // Looks for the node's name after its first warning. With three frames, a warning for each
    // frame would show up here twice more.
    EXPECT_EQ(Log().find("node '" + node + "'", at + warning.size()), std::string::npos) << "once: " << Log();
  }
  EXPECT_NE(Log().find("have a corner at 1e+21, past what the ray library takes"), std::string::npos) << Log();
  EXPECT_EQ(Files(dir).size(), 4u) << "the scene and its three frames";
}
