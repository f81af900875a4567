// `ignirex render`: the command line of RunRender.
#include <memory>

#include "Commands.h"
#include "RenderInterrupt.h"
#include "RenderJob.h"
#include "TerminalUI.h"
#include "host/core.h"

void addRenderCommand(CLI::App& app) {
  auto* cmd = app.add_subcommand("render", "Render a scene's frames to image files");
  auto request = std::make_shared<RenderRequest>();
  cmd->add_option("scene", request->scene, "Scene file (.json or .irs); without one, the built-in campfire");
  cmd->add_option("-o,--output", request->output,
                  "Output file: .exr, .png, .jpg or .tif; # (one digit each), @ or %04d stand for the "
                  "frame number (several frames without one get .#### before the extension)");
  cmd->add_option("--frames", request->frames, "Frames to render: 3, 1,5,9, 1-100 or 1-100x2");
  cmd->add_option("-t,--threads", request->threads, "Render threads (0: every core)")
      ->check(CLI::Range(0, HOST_MAX_PROCESSORS));
  cmd->add_option("--width", request->width, "Image width in pixels")->check(CLI::PositiveNumber);
  cmd->add_option("--height", request->height, "Image height in pixels")->check(CLI::PositiveNumber);
  cmd->add_flag("--half", request->half, "EXR in half floats");
  cmd->add_flag("-q,--quiet", request->quiet, "No progress and no log, only errors");
  cmd->callback([request] {
    // Ctrl-C or SIGTERM while the fire builds skips the rest of the build: the frame is not written anyway.
    SetBuildSkip(askProgressSkip);
    std::exit(RunRender(*request, stderr));
  });
}
