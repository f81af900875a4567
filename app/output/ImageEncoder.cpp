// The image encoder's shared object: frames to EXR, PNG, TIFF and JPEG
// files through OpenImageIO.
#include "output/ImageEncoder.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <vector>

#include "host/bitmap.h"
#include "host/checked_file.h"

using OIIO::ImageOutput;
using OIIO::ImageSpec;
using OIIO::TypeDesc;

namespace {

constexpr float kHalfMax = 65504.0f;

// The frame's EXR layers interleaved for the writer, with the type each
// channel is stored as and the header's attributes.
void ExrData(ExrLayers& layers, int width, int height, ImageSpec& spec, std::vector<float>& data) {
  const size_t n = size_t(width) * size_t(height), count = layers.channels.size();
  spec = ImageSpec(width, height, 0, TypeDesc::FLOAT);
  for (const ExrChannel& c : layers.channels) {
    spec.channelnames.push_back(c.name);
    spec.channelformats.push_back(c.half ? TypeDesc::HALF : TypeDesc::FLOAT);
  }
  spec.nchannels = int(count);
  spec.alpha_channel = layers.alphaChannel;
  spec.z_channel = layers.zChannel;
  spec.attribute("compression", "zip");
  for (const auto& [name, value] : layers.attributes) spec.attribute(name, value);
  data.resize(n * count);
  for (size_t k = 0; k < count; ++k) {
    ExrChannel& c = layers.channels[k];
    // Half floats end at 65504: a brighter value is kept at that, not made infinite.
    for (size_t i = 0; i < n && i < c.values.size(); ++i)
      data[i * count + k] = c.half ? std::clamp(c.values[i], -kHalfMax, kHalfMax) : c.values[i];
    std::vector<float>().swap(c.values);  // the copy is all that is needed now
  }
}

// 8-bit formats are for looking at: the frame as rendered over the scene's
// background, opaque. (The render's colour already holds the background seen
// through the fire, so it cannot be un-multiplied by the fire's alpha; EXR
// keeps the alpha for compositing.)
void Srgb8Data(const Bitmap& bm, ImageSpec& spec, std::vector<unsigned char>& data) {
  spec = ImageSpec(bm.Width(), bm.Height(), 3, TypeDesc::UINT8);
  spec.attribute("oiio:ColorSpace", "sRGB");
  data.resize(size_t(bm.Width()) * bm.Height() * 3);
  size_t k = 0;
  for (const RGBA& p : bm.Pixels()) {
    data[k++] = LinearToSrgb8(p.r);
    data[k++] = LinearToSrgb8(p.g);
    data[k++] = LinearToSrgb8(p.b);
  }
}

// The codecs write through this: the file checks every write, and no write
// fails towards a codec (some end the program on a failed write).
class CheckedFileProxy : public OIIO::Filesystem::IOProxy {
 public:
  CheckedFileProxy(const std::string& path, CheckedFile& file) : IOProxy(path, Write), file_(file) {}
  const char* proxytype() const override { return "checked file"; }
  bool seek(int64_t offset) override {
    m_pos = offset;
    return true;
  }
  size_t read(void* buf, size_t size) override {
    const size_t n = pread(buf, size, m_pos);
    m_pos += int64_t(n);
    return n;
  }
  size_t write(const void* buf, size_t size) override {
    const size_t n = pwrite(buf, size, m_pos);
    m_pos += int64_t(n);
    return n;
  }
  size_t pread(void* buf, size_t size, int64_t offset) override { return file_.ReadAt(buf, size, offset); }
  size_t pwrite(const void* buf, size_t size, int64_t offset) override {
    file_.WriteAt(buf, size, offset);
    return size;
  }
  size_t size() const override { return size_t(file_.Size()); }

 private:
  CheckedFile& file_;
};

// Encodes the image into `temp`; errors name `path`, the file the user asked for.
void Write(const std::string& temp, const std::string& path, const ImageSpec& spec, TypeDesc type, const void* data) {
  auto fail = [&](const std::string& reason) { throw OutputError("cannot write " + path + ": " + reason); };
  auto out = ImageOutput::create(path);
  if (!out) fail(OIIO::geterror());
  CheckedFile file(temp);
  if (!file.Error().empty()) fail(file.Finish());
  CheckedFileProxy proxy(temp, file);
  if (!out->supports("ioproxy") || !out->set_ioproxy(&proxy)) fail("the format cannot be written with checked writes");
  bool ok = out->open(temp, spec) && out->write_image(type, data);
  std::string error = ok ? std::string() : out->geterror();
  if (!out->close() && ok) {
    ok = false;
    error = out->geterror();
  }
  out.reset();
  // The file's own failure first: what the codec says follows from it.
  if (std::string reason = file.Finish(); !reason.empty()) fail(reason);
  if (!ok) fail(error);
}

void Encode(const Bitmap& bm, ExrLayers* exr, const std::string& temp, const std::string& path,
            ImageFormat format) {
  ImageSpec spec;
  if (format == ImageFormat::Exr) {
    if (!exr) throw OutputError("cannot write " + path + ": no layers to write");
    std::vector<float> data;
    ExrData(*exr, bm.Width(), bm.Height(), spec, data);
    Write(temp, path, spec, TypeDesc::FLOAT, data.data());
  } else {
    std::vector<unsigned char> data;
    Srgb8Data(bm, spec, data);
    if (format == ImageFormat::Jpeg) spec.attribute("Compression", "jpeg:95");
    // The TIFF writer misplaces its directory when it adds the colour space's
    // Exif block through a stream; 8-bit TIFF is read as sRGB without it.
    if (format == ImageFormat::Tiff) spec.erase_attribute("oiio:ColorSpace");
    Write(temp, path, spec, TypeDesc::UINT8, data.data());
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) EncodeImageFunction IgnirexImageEncoder() { return Encode; }
