#pragma once
/// \file The subcommands of the `ignirex` command.

#include <CLI/CLI.hpp>

/// `ignirex info [class]`: modules, classes and parameters.
void addInfoCommand(CLI::App& app);
