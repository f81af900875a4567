#pragma once
/// \file `ignirex render`: loads a scene, renders its frames and writes
/// them, with progress and Ctrl-C handling.

#include <cstdio>
#include <string>
#include <vector>

/// What the command line asks for; empty or 0 fields take the scene's values.
struct RenderRequest {
  std::string scene;   ///< scene file; empty: the embedded default scene
  std::string output;  ///< output pattern; empty: the scene's, else out/<scene name>.####.png
  std::string frames;  ///< frame list (FrameList.h); empty: the scene's range
  int threads = 0;     ///< 0: every core
  int width = 0, height = 0;  ///< one alone keeps the scene's aspect ratio
  std::string scale;          ///< "50%" or "0.5": multiplies the image size; empty: 1
  int samples = 0;            ///< anti-aliasing samples per pixel along each axis; 0: the scene's
  /// Optional EXR layers ("fire", "crypto", "all", "none"); empty: the scene's.
  std::vector<std::string> aov;
  /// "shade" or "march" (RenderVolumes); empty: the scene's.
  std::string volumes;
  bool half = false;
  bool quiet = false;
};

/// Exit status of a render interrupted by Ctrl-C (SIGTERM: 143).
constexpr int RENDER_INTERRUPTED = 130;

/// Renders and writes every frame; progress and messages go to `log`
/// (errors even when quiet). 0 when every frame was written, 1 on an error
/// (scene, output, frames, camera, memory, a file that cannot be written),
/// RenderStopStatus() when stopped by a signal (RenderInterrupt.h): the
/// frame being rendered is then not written. The modules are loaded by the
/// call and the host's scene is emptied before it returns.
int RunRender(const RenderRequest& request, std::FILE* log);
/// RunRender without loading the modules: the host's classes must be
/// registered already (a Session is open).
int RenderFrames(const RenderRequest& request, std::FILE* log);

/// "out/<name>.####.png".
std::string DefaultOutputPattern(const std::string& sceneName);

/// The file of each frame: `pattern` expanded (a pattern without a frame
/// field takes a numbered suffix when there are several frames). Every
/// path is checked before anything renders; throws OutputError.
std::vector<std::string> OutputPaths(const std::string& pattern, const std::vector<int>& frames);
