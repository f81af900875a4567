#pragma once
/// \file The subcommands of the `ignirex` command.

#include <CLI/CLI.hpp>

/// `ignirex info [class | scene.json]`: modules, classes and parameters, or a
/// scene file's contents.
void addInfoCommand(CLI::App& app);
/// `ignirex save scene -o scene.irs`: a scene written as a binary scene file.
void addSaveCommand(CLI::App& app);
/// `ignirex flames scene --frame N`: the flame build of a frame as JSON.
void addFlamesCommand(CLI::App& app);

/// `ignirex preset list|save|load|remove|import ...`: presets of a scene's
/// fire in preset files.
void addPresetCommand(CLI::App& app);

/// `ignirex render [scene] [-o pattern] [--frames list] [-t N] ...`: renders
/// frames to image files.
void addRenderCommand(CLI::App& app);

/// `ignirex viewport scene [--frame N | --frames list] [-o pattern] [--view v]`:
/// wireframe views of frames to image files.
void addViewportCommand(CLI::App& app);

/// Adds `--max-memory SIZE` to `cmd` and its subcommands: the host's memory
/// budget for the work values from files size.
void addMaxMemoryOption(CLI::App& cmd);
