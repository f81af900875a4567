// `ignirex viewport`: the command line of RunViewport.
#include <memory>

#include "Commands.h"
#include "ViewportJob.h"

// The options write straight into `request`, which the callbacks hold by shared pointer because
// parsing happens after this function returns.
void addViewportCommand(CLI::App& app) {
  auto* cmd = app.add_subcommand("viewport", "Draw wireframe views of a scene's frames to image files");
  auto request = std::make_shared<ViewportRequest>();
  auto frame = std::make_shared<int>(0);
  cmd->add_option("scene", request->scene, "Scene file (.json or .irs)")->required();
  auto* frameOption = cmd->add_option("--frame,-f", *frame, "The frame to draw (default: the scene's first)");
  // Giving both options is a parse error, so the callback cannot overwrite a list with the single
  // frame.
  cmd->add_option("--frames", request->frames, "Frames to draw: 3, 1,5,9, 1-100 or 1-100x2")->excludes(frameOption);
  cmd->add_option("-o,--output", request->output,
                  "Output file (.png, .jpg, .tif or .exr); # (one digit each), @ or %04d stand for the frame number "
                  "(default out/<scene name>.view.####.png)");
  cmd->add_option("--view", request->view,
                  "camera (the scene's camera), front, top, left, perspective, or a camera node's name (default: the "
                  "scene's camera, else perspective)");
  // A size given here must be positive. ViewportFrames takes the scene's own size for a value of
  // zero or less.
  cmd->add_option("--width", request->width, "Image width in pixels")->check(CLI::PositiveNumber);
  cmd->add_option("--height", request->height, "Image height in pixels")->check(CLI::PositiveNumber);
  cmd->add_flag("--no-grid", [request](int64_t) { request->grid = false; }, "No construction grid");
  cmd->add_flag("-q,--quiet", request->quiet, "Only errors");
  cmd->callback([request, frame, frameOption] {
    // `*frame` is 0 both when the option is absent and when it is given as 0, so the count
    // decides. "--frame 7" becomes the list "7"; with neither option ViewportFrames receives an
    // empty list and takes the scene's first frame.
    if (frameOption->count() > 0) request->frames = std::to_string(*frame);
    std::exit(RunViewport(*request, stderr));
  });
}
