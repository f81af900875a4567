// Image files: formats by extension, the checks before rendering, what each
// format stores, and files that appear whole or not at all.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "host/bitmap.h"
#include "host/checked_file.h"
#include "host/render_extras.h"
#include "output/ImageWriter.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own, named after the process and the test, so that test
// processes running side by side do not share files. A parameterized test's name holds a slash,
// which adds a level to the path; create_directories makes that too.
class ImageFiles : public ::testing::Test {
 protected:
  ImageFiles() {
    dir = fs::temp_directory_path() / ("ignirex-images-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same number may have left a folder here, and its files would
    // upset the tests that list the folder.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~ImageFiles() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Lists hidden entries as well, so a temporary file left behind shows up. The order is whatever
  // the file system gives: compare the whole list only when one name is expected, otherwise its
  // size.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }

  // 3 × 2 pixels: a surface at (0, 0) and (2, 1), background elsewhere.
  static Bitmap Sample() {
    Bitmap bm(3, 2);
    bm.CreateChannels(GB_CHAN_RENDERED);
    bm.Pixel(0, 0) = {0.5f, 0.2159f, 2.0f, 1.0f};
    bm.Pixel(1, 0) = {0.0f, 0.0f, 0.0f, 0.25f};
    bm.Pixel(2, 1) = {0.125f, 1.0f, 0.0f, 1.0f};
    // Depth is negative in front of the camera in the bitmap, while the EXR test expects the
    // positive distance, 12.5, in the file.
    bm.ZChannel()[0] = -12.5f;
    bm.ObjectIdChannel()[0] = 3;
    bm.NormalChannel()[0] = Point3(0, 0.6f, 0.8f);
    // The channel arrays run row by row, so index 5 is 1 · 3 + 2, the pixel (2, 1).
    bm.ZChannel()[5] = -1234.5f;
    // The remainder is 4464, which fits 16 bits; the EXR test expects the same number, written as
    // 70000 - 65536.
    bm.ObjectIdChannel()[5] = 70000 % 65536;
    return bm;
  }

  fs::path dir;
};

struct Read {
  OIIO::ImageSpec spec;
  std::vector<float> pixels;  // converted to float (8-bit: 0..1)
};

// Uses EXPECT because the ASSERT macros need a function that returns void. A file that does not
// open records a failure and gives an empty result, in which At finds no channel.
Read ReadBack(const std::string& path) {
  Read r;
  auto in = OIIO::ImageInput::open(path);
  EXPECT_TRUE(in) << OIIO::geterror();
  if (!in) return r;
  r.spec = in->spec();
  r.pixels.resize(size_t(r.spec.width) * r.spec.height * r.spec.nchannels);
  EXPECT_TRUE(in->read_image(0, 0, 0, r.spec.nchannels, OIIO::TypeDesc::FLOAT, r.pixels.data()));
  return r;
}

// Pixels are stored row by row with their channels side by side: in a 3-pixel-wide image of 10
// channels, pixel (2, 1) starts at (1 · 3 + 2) · 10 = 50. A missing channel records a failure and
// reads as 0, so the index -1 is never used.
float At(const Read& r, int x, int y, const std::string& channel) {
  int c = r.spec.channelindex(channel);
  EXPECT_GE(c, 0) << channel;
  return c < 0 ? 0 : r.pixels[(size_t(y) * r.spec.width + x) * r.spec.nchannels + c];
}

// Only what follows the last dot counts: "a.0001.EXR" is an EXR, and "a.png.gz" is refused
// although it contains ".png". The refusal must also name ".exr", so the user sees an extension
// that works.
TEST(ImageFormat, FollowsTheExtensionInAnyCase) {
  EXPECT_EQ(ImageFormatOf("a.exr"), ImageFormat::Exr);
  EXPECT_EQ(ImageFormatOf("out/a.0001.EXR"), ImageFormat::Exr);
  EXPECT_EQ(ImageFormatOf("a.png"), ImageFormat::Png);
  EXPECT_EQ(ImageFormatOf("a.jpg"), ImageFormat::Jpeg);
  EXPECT_EQ(ImageFormatOf("a.JPEG"), ImageFormat::Jpeg);
  EXPECT_EQ(ImageFormatOf("a.tif"), ImageFormat::Tiff);
  EXPECT_EQ(ImageFormatOf("a.tiff"), ImageFormat::Tiff);
  for (const char* bad : {"a.bmp", "a", "a.png.gz", "a."}) {
    try {
      ImageFormatOf(bad);
      ADD_FAILURE() << bad;
    } catch (const OutputError& e) {
      EXPECT_NE(std::string(e.what()).find("unknown image format"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(".exr"), std::string::npos) << e.what();
    }
  }
}

TEST(SrgbEncoding, MatchesTheStandardCurve) {
  EXPECT_EQ(LinearToSrgb8(0.0f), 0);
  EXPECT_EQ(LinearToSrgb8(-1.0f), 0);
  // The product is 6.59, so the expected 7 also shows that codes are rounded, not cut off.
  EXPECT_EQ(LinearToSrgb8(0.002f), 7);     // linear segment: 12.92 · 0.002 · 255
  EXPECT_EQ(LinearToSrgb8(0.2159f), 128);  // mid grey
  EXPECT_EQ(LinearToSrgb8(0.5f), 188);
  EXPECT_EQ(LinearToSrgb8(1.0f), 255);
  EXPECT_EQ(LinearToSrgb8(7.0f), 255);
  // Converting a NaN or an infinity to an integer is undefined in C++, so both have to be settled
  // before the cast: NaN becomes black and infinity full white.
  EXPECT_EQ(LinearToSrgb8(std::nanf("")), 0);
  EXPECT_EQ(LinearToSrgb8(INFINITY), 255);
}

// A pipe (or a device such as /dev/null) named as the output stays what it
// is: renaming the written file over it would replace it.
TEST_F(ImageFiles, TargetsThatAreNotRegularFilesAreRefusedAndKept) {
  for (const std::string name : {"pipe.png", "pipe.json"}) {
    const std::string path = Path(name);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // The image goes through the path check and the writer, which throw; the JSON file goes
    // through WriteWholeFile, which returns its complaint as text. A plain open of a pipe for
    // writing waits for a reader, and there is none here, so the refusal has to come first.
    if (name == "pipe.png") {
      EXPECT_THROW(CheckOutputPath(path), OutputError);
      EXPECT_THROW(WriteImage(Sample(), path), OutputError);
    } else {
      EXPECT_EQ(WriteWholeFile(path, path + ".tmp", "{}", 2), "it is not a regular file");
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
  }
  EXPECT_EQ(Files().size(), 2u);  // the two pipes and no temporary file
}

TEST_F(ImageFiles, ChecksMakeMissingFoldersAndRefuseWhatCannotBeWritten) {
  CheckOutputPath(Path("new/deeper/a.png"));
  EXPECT_TRUE(fs::is_directory(dir / "new" / "deeper"));
  EXPECT_TRUE(fs::is_empty(dir / "new" / "deeper"));  // the probe is gone

  std::ofstream(Path("file.txt")) << "not a folder";
  fs::create_directories(dir / "taken.png");
  // In order: a parent that is a file, a name taken by a folder, an unknown extension, and a bare
  // ".png", which std::filesystem takes as a name without an extension.
  for (const std::string& bad : {Path("file.txt/a.png"), Path("taken.png"), Path("a.bmp"), Path(".png")}) {
    EXPECT_THROW(CheckOutputPath(bad), OutputError) << bad;
  }
}

TEST_F(ImageFiles, ExrHoldsRgbaAndTheGBufferChannels) {
  WriteImage(Sample(), Path("a.exr"));
  Read r = ReadBack(Path("a.exr"));
  // EXR keeps the other channels by name; readers put R, G, B, A first.
  std::vector<std::string> names = r.spec.channelnames;
  // Four colour channels, three for the normal, and one each for depth, coverage and object ID.
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"R", "G", "B", "A"}));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "G", "N.X", "N.Y", "N.Z", "R", "Z",
                                             "coverage", "objectID"}));
  EXPECT_EQ(r.spec.alpha_channel, 3);
  EXPECT_EQ(r.spec.channelnames[size_t(r.spec.z_channel)], "Z");
  EXPECT_EQ(r.spec.channelformat(r.spec.channelindex("R")), OIIO::TypeDesc::FLOAT);
  // Exact comparisons work here because the file keeps full floats: even 0.6f, which binary cannot
  // hold exactly, comes back as the same float.
  EXPECT_EQ(At(r, 0, 0, "R"), 0.5f);
  EXPECT_EQ(At(r, 0, 0, "B"), 2.0f);  // linear and unclamped
  EXPECT_EQ(At(r, 1, 0, "A"), 0.25f);
  EXPECT_EQ(At(r, 0, 0, "Z"), 12.5f);  // a distance in front of the camera
  EXPECT_EQ(At(r, 0, 0, "N.Y"), 0.6f);
  EXPECT_EQ(At(r, 0, 0, "objectID"), 3.0f);
  EXPECT_EQ(At(r, 2, 1, "Z"), 1234.5f);
  EXPECT_EQ(At(r, 2, 1, "objectID"), 70000.0f - 65536.0f);
  // Sample writes nothing at (1, 1), so this pixel shows what background stores: infinite depth
  // and object ID 0.
  EXPECT_EQ(At(r, 1, 1, "Z"), INFINITY);
  EXPECT_EQ(At(r, 1, 1, "objectID"), 0.0f);
}

TEST_F(ImageFiles, ExrCarriesTheNodeIdsWithTheirNamesAndTheCryptomatteInItsHeader) {
  RenderExtras extras;
  extras.nodeNames = {"Ground", "Log 1"};
  // IDs count from 1 in nodeNames, as the idNames attribute below confirms: pixel (0, 0) holds 2,
  // "Log 1", and the last pixel, (2, 1), holds 1, "Ground".
  extras.id = {2, 0, 0, 0, 0, 1};
  // "Campfire" is missing from nodeNames, so finding it in the manifest shows that the manifest is
  // made from this list.
  extras.coverage.names = {"Ground", "Log 1", "Campfire"};
  extras.coverage.entries.assign(6 * CoverageMatte::RANKS, CoverageEntry());
  extras.coverage.entries[0] = {2, 0.5f};
  extras.coverage.entries[1] = {1, 0.5f};
  ImageWriteOptions options;
  // The options hold only a pointer, so extras must live until WriteImage returns.
  options.extras = &extras;
  ASSERT_TRUE(ParseAov("crypto", options.aov));
  WriteImage(Sample(), Path("a.exr"), options);
  Read r = ReadBack(Path("a.exr"));
  EXPECT_EQ(At(r, 0, 0, "id"), 2.0f);
  EXPECT_EQ(At(r, 2, 1, "id"), 1.0f);
  EXPECT_EQ(r.spec.get_string_attribute("ignirex/idNames"), R"({"1":"Ground","2":"Log 1"})");
  // The layer's metadata sits under a key of seven hexadecimal digits.
  std::string manifest;
  // The key is found by its shape, since its digits are not fixed here: "cryptomatte/" is 12
  // characters, the digits are 7 and "/manifest" is 9, which makes 28, with the last part starting
  // at 19.
  for (const OIIO::ParamValue& p : r.spec.extra_attribs) {
    const std::string name = p.name().string();
    if (name.rfind("cryptomatte/", 0) == 0 && name.size() == 28 && name.substr(19) == "/manifest")
      manifest = p.get_string();
  }
  EXPECT_NE(manifest.find("\"Campfire\""), std::string::npos) << manifest;
  EXPECT_EQ(r.spec.channelformat(r.spec.channelindex("CryptoObject00.R")), OIIO::TypeDesc::FLOAT);
  EXPECT_EQ(At(r, 0, 0, "CryptoObject00.G"), 0.5f);
  EXPECT_GE(r.spec.channelindex("CryptoObject02.A"), 0);
}

TEST_F(ImageFiles, HalfExrKeepsDepthAndIdsInFullFloats) {
  ImageWriteOptions half;
  half.half = true;
  WriteImage(Sample(), Path("a.exr"), half);
  Read r = ReadBack(Path("a.exr"));
  EXPECT_EQ(r.spec.channelformat(r.spec.channelindex("R")), OIIO::TypeDesc::HALF);
  EXPECT_EQ(r.spec.channelformat(r.spec.channelindex("N.X")), OIIO::TypeDesc::HALF);
  EXPECT_EQ(r.spec.channelformat(r.spec.channelindex("Z")), OIIO::TypeDesc::FLOAT);
  EXPECT_EQ(r.spec.channelformat(r.spec.channelindex("objectID")), OIIO::TypeDesc::FLOAT);
  EXPECT_EQ(At(r, 2, 1, "Z"), 1234.5f);  // not representable in half
  EXPECT_EQ(At(r, 0, 0, "R"), 0.5f);

  // Colours past the half range are kept at its end, never made infinite.
  Bitmap bright = Sample();
  // The largest finite half is 65504. A plain conversion would turn all three colours into
  // infinities, including 70000, which is only a little past the end.
  bright.Pixel(0, 0) = {1e30f, -1e30f, 70000.0f, 1.0f};
  WriteImage(bright, Path("b.exr"), half);
  Read b = ReadBack(Path("b.exr"));
  EXPECT_EQ(At(b, 0, 0, "R"), 65504.0f);
  EXPECT_EQ(At(b, 0, 0, "G"), -65504.0f);
  EXPECT_EQ(At(b, 0, 0, "B"), 65504.0f);
}

struct EightBitCase {
  const char* name;
  int channels;
};

// The folder comes from ImageFiles and the file name from the parameter, so one test body covers
// each format listed below.
class EightBit : public ImageFiles, public ::testing::WithParamInterface<EightBitCase> {};

TEST_P(EightBit, StoresOpaqueSrgbColour) {
  // One colour all over (JPEG shares colour between neighbours); a partly
  // transparent pixel is written as rendered, not divided by its alpha.
  Bitmap bm(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) bm.Pixel(x, y) = {0.5f, 0.2159f, 2.0f, 1.0f};
  const bool lossless = std::string(GetParam().name) != "a.jpg";
  // Dividing by alpha would turn the red 0.1 into 0.4, so the check further down tells the two
  // apart. JPEG is left out because a single odd pixel would bleed into its neighbours.
  if (lossless) bm.Pixel(1, 0) = {0.1f, 0.05f, 0.0f, 0.25f};
  std::string path = Path(GetParam().name);
  WriteImage(bm, path);
  Read r = ReadBack(path);
  ASSERT_EQ(r.spec.nchannels, GetParam().channels);
  EXPECT_EQ(r.spec.format, OIIO::TypeDesc::UINT8);
  // Neighbouring 8-bit codes are 1/255 apart, so half a step admits only the exact code; JPEG may
  // be off by up to three codes.
  float tol = lossless ? 0.5f / 255 : 3.0f / 255;
  EXPECT_NEAR(r.pixels[0], 188.0f / 255, tol);
  EXPECT_NEAR(r.pixels[1], 128.0f / 255, tol);
  EXPECT_NEAR(r.pixels[2], 1.0f, tol);  // clamped
  if (lossless) {
    // Index 3 is the first channel of pixel (1, 0), as these files have three channels and no
    // alpha.
    EXPECT_NEAR(r.pixels[3 + 0], LinearToSrgb8(0.1f) / 255.0f, 0.5f / 255);
    EXPECT_NEAR(r.pixels[3 + 1], LinearToSrgb8(0.05f) / 255.0f, 0.5f / 255);
  }
}

// The last argument names each test by its extension, "a.png" giving "png", because a dot is not
// allowed in a GoogleTest name.
INSTANTIATE_TEST_SUITE_P(Formats, EightBit,
                         ::testing::Values(EightBitCase{"a.png", 3}, EightBitCase{"a.tif", 3},
                                           EightBitCase{"a.jpg", 3}),
                         [](const auto& info) { return std::string(info.param.name).substr(2); });

TEST_F(ImageFiles, AppearWholeUnderTheirNameAndLeaveNothingOnFailure) {
  WriteImage(Sample(), Path("a.png"));
  EXPECT_EQ(Files(), std::vector<std::string>{"a.png"});  // no temporary left

  // The name is taken by a folder: the rename fails and the temporary goes.
  fs::create_directories(dir / "b.exr" / "inside");
  // A file cannot be renamed over a folder, so this fails at the last step, when the temporary may
  // already be written and has to be removed.
  EXPECT_THROW(WriteImage(Sample(), Path("b.exr")), OutputError);
  EXPECT_FALSE(fs::exists(TemporaryPathFor(Path("b.exr"))));
  EXPECT_TRUE(fs::is_directory(dir / "b.exr" / "inside"));

  // The folder vanished after the check: nothing appears anywhere.
  CheckOutputPath(Path("gone/c.png"));
  fs::remove_all(dir / "gone");
  // CheckOutputPath makes missing folders, but WriteImage must not: a folder removed in between
  // stays gone.
  EXPECT_THROW(WriteImage(Sample(), Path("gone/c.png")), OutputError);
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

// The temporary has to be in the target's own folder because a rename works only within one file
// system. Keeping the extension lets a writer that picks its format by name choose the right one.
TEST(TemporaryName, IsHiddenBesideTheFileWithItsExtension) {
  std::string t = TemporaryPathFor("out/a.0007.png");
  EXPECT_EQ(fs::path(t).parent_path(), fs::path("out"));
  EXPECT_EQ(fs::path(t).extension(), ".png");
  EXPECT_EQ(fs::path(t).filename().string()[0], '.');
  EXPECT_NE(t, "out/a.0007.png");
}

}  // namespace
