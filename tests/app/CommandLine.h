#pragma once
// Runs the built `ignirex` command as a user does, from a shell.
#include <sys/wait.h>

#include <cstdio>
#include <string>

/// The built command, beside the plug-in folder.
inline std::string IgnirexCommand() { return std::string(IGNIREX_PLUGIN_DIR) + "/../ignirex"; }

struct CommandResult {
  int exitCode = -1;  ///< -1 when a signal ended it
  std::string err;    ///< what it wrote to stderr
};

/// Runs `<prefix> <command> <args>` through /bin/sh with stdout discarded;
/// `prefix` may set limits or variables first ("ulimit -f 8;").
inline CommandResult RunCommand(const std::string& command, const std::string& args, const std::string& prefix = "") {
  const std::string line = prefix + " exec " + command + " " + args + " 2>&1 >/dev/null";
  CommandResult result;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.err.append(buffer, n);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

/// Runs `<prefix> ignirex <args>` as RunCommand does.
inline CommandResult RunIgnirex(const std::string& args, const std::string& prefix = "") {
  return RunCommand(IgnirexCommand(), args, prefix);
}
