// `ignirex render`: the command line of RunRender.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "Commands.h"
#include "RenderInterrupt.h"
#include "RenderJob.h"
#include "TerminalUI.h"
#include "host/core.h"
#include "output/ExrLayers.h"

// The request lives in a shared pointer because the options write into its fields while the
// command line is parsed, after this function has returned. The callback holds a copy of that
// pointer, so the fields are still there when it reads them.
void addRenderCommand(CLI::App& app) {
  auto* cmd = app.add_subcommand("render", "Render a scene's frames to image files");
  auto request = std::make_shared<RenderRequest>();
  cmd->add_option("scene", request->scene, "Scene file (.json or .irs); without one, the built-in campfire");
  cmd->add_option("-o,--output", request->output,
                  "Output file: .exr, .png, .jpg or .tif; # (one digit each), @ or %04d stand for the "
                  "frame number (several frames without one get .#### before the extension)");
  cmd->add_option("--frames", request->frames, "Frames to render: 3, 1,5,9, 1-100 or 1-100x2");
  // Zero is inside the range on purpose: it is the value that asks for every core.
  cmd->add_option("-t,--threads", request->threads, "Render threads (0: every core)")
      ->check(CLI::Range(0, HOST_MAX_PROCESSORS));
  cmd->add_option("--width", request->width,
                  "Image width in pixels (alone: the scene's aspect ratio is kept)")
      ->check(CLI::PositiveNumber);
  cmd->add_option("--height", request->height,
                  "Image height in pixels (alone: the scene's aspect ratio is kept)")
      ->check(CLI::PositiveNumber);
  cmd->add_option("--scale", request->scale, "Multiplies the image size: 50% or 0.5");
  // A given value must be above zero, so a 0 left in the field still means that the option was
  // absent and the scene's value applies.
  cmd->add_option("--samples", request->samples,
                  "Anti-aliasing: N x N samples per pixel, brought down with a box filter "
                  "(default: the scene's, else 1)")
      ->check(CLI::PositiveNumber);
  cmd->add_option("--aov", request->aov,
                  "Optional EXR layers: fire, crypto, all or none (several with commas); list: "
                  "what an EXR holds")
      ->delimiter(',');
  cmd->add_option("--volumes", request->volumes,
                  "How atmospherics meet a ray: shade (each its segment) or march (the renderer "
                  "composites their steps in depth order); default: the scene's")
      ->check(CLI::IsMember({"shade", "march"}));
  cmd->add_flag("--half", request->half, "EXR in half floats");
  cmd->add_flag("-q,--quiet", request->quiet, "No progress and no log, only errors");
  cmd->callback([request] {
    // Ctrl-C or SIGTERM while the fire builds skips the rest of the build: the frame is not written anyway.
    SetBuildSkip(askProgressSkip);
    // The word counts wherever it stands, so "fire,list" prints the table too and ends with status
    // 0 before a scene is loaded.
    if (std::find(request->aov.begin(), request->aov.end(), "list") != request->aov.end()) {
      for (const auto& [name, what] : AovDescriptions())
        std::printf("%-18s %s\n", name.c_str(), what.c_str());
      std::exit(0);
    }
    // RunRender has returned by the time exit is called, so its session is already closed; its
    // result becomes the status of the process.
    std::exit(RunRender(*request, stderr));
  });
}
