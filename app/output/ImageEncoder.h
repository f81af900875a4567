#pragma once
/// \file The image encoder: the part of writing frames that needs the image
/// library. It lives in a shared object of its own (libignirex_images.so, in
/// lib/ beside the host library) that is opened on first use, so that commands
/// which write no image do not pay for loading the image library and its
/// dependencies.

#include <string>

#include "output/ImageWriter.h"

class Bitmap;

/// Encodes `bm` in `format` into the file `temp`; errors name `path`, the
/// file the user asked for. EXR stores `exr`'s channels and attributes
/// (their values are released as they are copied); the other formats the
/// bitmap's colour. Throws OutputError.
using EncodeImageFunction = void (*)(const Bitmap& bm, ExrLayers* exr, const std::string& temp,
                                     const std::string& path, ImageFormat format);

/// The encoder, its shared object opened on the first call (later calls wait
/// for that one): from lib/ beside the executable's folder, else from the
/// library path. Throws OutputError naming the library and the loader's
/// reason when it cannot be opened.
EncodeImageFunction ImageEncoder();

/// Starts opening the encoder on a thread of its own, so that a command that
/// will write images has it by the time the first one is done.
void StartLoadingImageEncoder();

/// The shared object's entry point, looked up by this name.
extern "C" EncodeImageFunction IgnirexImageEncoder();
