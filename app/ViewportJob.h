#pragma once
/// \file `ignirex viewport`: wireframe views of a scene's frames, as the
/// viewports show it, written as images; quick enough to step through an
/// animation.

#include <cstdio>
#include <string>

/// What the command line asks for; empty or 0 fields take the scene's values.
struct ViewportRequest {
  std::string scene;   ///< scene file (.json or .irs)
  std::string output;  ///< output pattern; empty: out/<scene name>.view.####.png
  std::string frames;  ///< frame list (FrameList.h); empty: the scene's first frame
  /// "camera" (the scene's render camera, else its first camera), a named
  /// view (ViewportViews.h) or the name of a camera node; empty: the scene's
  /// camera when it has one, else "perspective".
  std::string view;
  int width = 0, height = 0;
  bool grid = true;
  bool quiet = false;
};

/// Draws and writes every frame; messages go to `log` (errors even when
/// quiet). 0 when every frame was written, 1 on an error. Fires get their
/// flame shape node for the view when they have none (in memory only); each
/// is refilled with the frame's flames. The modules are loaded by the call
/// and the host's scene is emptied before it returns.
int RunViewport(const ViewportRequest& request, std::FILE* log);
/// RunViewport with the host's classes already registered (a Session is open).
int ViewportFrames(const ViewportRequest& request, std::FILE* log);
