/*
 * Writes a frame by encoding it into a temporary file beside the target and renaming that into
 * place once the encoder has returned. The format follows from the path's extension and decides
 * whether EXR layers are built. CheckOutputPath tests a path without an image, making missing
 * folders on the way, and ImageWriteEstimate bounds the bytes a write needs. Apart from the
 * estimate, failures to write are reported as OutputError.
 */
#include "output/ImageWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/bitmap.h"
#include "host/checked_file.h"
#include "host/memory_budget.h"
#include "output/ImageEncoder.h"

namespace fs = std::filesystem;

namespace {

std::string LowerExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  // Taken as unsigned char because tolower is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

}  // namespace

ImageFormat ImageFormatOf(const std::string& path) {
  std::string ext = LowerExtension(path);
  if (ext == ".exr") return ImageFormat::Exr;
  if (ext == ".png") return ImageFormat::Png;
  if (ext == ".jpg" || ext == ".jpeg") return ImageFormat::Jpeg;
  if (ext == ".tif" || ext == ".tiff") return ImageFormat::Tiff;
  throw OutputError("cannot write " + path + ": unknown image format '" + fs::path(path).extension().string() +
                    "' (known: .exr, .png, .jpg, .jpeg, .tif, .tiff)");
}

// In process 42, "out/a.0001.png" gives "out/.a.0001.tmp42.png". Staying in the same folder lets a
// plain rename finish the write.
std::string TemporaryPathFor(const std::string& path) {
  fs::path p(path);
  std::string name = "." + p.stem().string() + ".tmp" + std::to_string(getpid()) + p.extension().string();
  return (p.parent_path() / name).string();
}

void CheckOutputPath(const std::string& path) {
  // Called only for its exception on an unknown extension.
  ImageFormatOf(path);
  fs::path p(path);
  if (p.filename().empty() || p.stem().empty()) throw OutputError("cannot write " + path + ": no file name");
  fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  std::error_code ec;
  if (!fs::exists(dir, ec)) fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec))
    throw OutputError("cannot write " + path + ": " + dir.string() + " is not a folder that can be made" +
                      (ec ? " (" + ec.message() + ")" : ""));
  if (std::string refusal = NotAFileToReplace(path); !refusal.empty())
    throw OutputError("cannot write " + path + ": " + refusal);
  // A probe file under the temporary name: the folder must take new files.
  std::string probe = TemporaryPathFor(path);
  const PendingTemporaryFile pending(probe);
  // O_EXCL makes the probe fail on an existing file of that name instead of opening it.
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw OutputError("cannot write " + path + ": " + std::generic_category().message(errno));
  ::close(fd);
  fs::remove(probe, ec);
}

uint64_t ImageWriteEstimate(int width, int height, ImageFormat format, int exrChannels) {
  // EXR: its float channels, made and then interleaved; the 8-bit formats:
  // three bytes. Encoded, the file may hold as much again.
  const uint64_t perPixel =
      format == ImageFormat::Exr ? 2 * uint64_t(std::max(exrChannels, 1)) * sizeof(float) : 3;
  // A 100 x 100 EXR with 5 channels takes 2 * 5 * 4 = 40 bytes a pixel, doubled to 80, so 800,000
  // in all. Huge sizes saturate instead of wrapping to a small estimate.
  return SaturatingMul(SaturatingMul(uint64_t(std::max(width, 0)), uint64_t(std::max(height, 0))),
                       2 * perPixel);
}

void WriteImage(const Bitmap& bm, const std::string& path, const ImageWriteOptions& options) {
  ImageFormat format = ImageFormatOf(path);
  // Fetched before the temporary file exists, so a library that does not load leaves nothing to
  // remove.
  const EncodeImageFunction encode = ImageEncoder();
  if (std::string refusal = NotAFileToReplace(path); !refusal.empty())
    throw OutputError("cannot write " + path + ": " + refusal);
  std::string temp = TemporaryPathFor(path);
  PendingTemporaryFile pending(temp);
  try {
    // The layers are named and filled here; the encoder only stores them.
    ExrLayers layers;
    if (format == ImageFormat::Exr) layers = MakeExrLayers(bm, options.extras, options.aov, options.half);
    encode(bm, format == ImageFormat::Exr ? &layers : nullptr, temp, path, format);
    const std::string error = pending.RenameTo(path);
    if (!error.empty()) throw OutputError("cannot write " + path + ": " + error);
  } catch (...) {
    // The error code overload does not throw, so the failure that led here is the one passed on.
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
}
