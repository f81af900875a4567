#pragma once
/// \file The subcommands of the `ignirex` command.

#include <CLI/CLI.hpp>

/// `ignirex info [class | scene.json]`: modules, classes and parameters, or a
/// scene file's contents.
void addInfoCommand(CLI::App& app);
