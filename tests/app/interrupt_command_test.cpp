// Ctrl-C or SIGTERM while the fire builds, sent to the command as a user's
// terminal or a job scheduler sends it: the render stops, writes nothing of
// the frame and exits with 128 + the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "CommandLine.h"

namespace fs = std::filesystem;

namespace {

struct Stopped {
  int exitCode = -1;
  std::string err;
  bool sent = false;  // the build was seen and the signal sent
};

// Runs `ignirex render scene -o output`, sends `sig` half a second into the
// frame (the fixture's fire takes seconds to build), and waits for the end.
Stopped RenderAndSignalDuringBuild(const std::string& scene, const std::string& output, int sig) {
  Stopped result;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return result;
  const std::string command = IgnirexCommand();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execl(command.c_str(), command.c_str(), "render", scene.c_str(), "-t", "1", "-o", output.c_str(), nullptr);
    _exit(127);
  }
  close(pipeFds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    result.err.append(buffer, size_t(n));
    if (!result.sent && result.err.find("frame 0 (1/1)") != std::string::npos) {
      usleep(500000);
      kill(pid, sig);
      result.sent = true;
    }
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

TEST(InterruptCommand, ASignalDuringTheFiresBuildStopsAndWritesNothing) {
  const fs::path dir = fs::temp_directory_path() / ("ignirex-interrupt-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string scene = std::string(IGNIREX_TEST_DIR) + "/app/fixtures/slow_fire.json";
  struct Case {
    int signal;
    int exitCode;
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    const Stopped r = RenderAndSignalDuringBuild(scene, (dir / "f.png").string(), c.signal);
    ASSERT_TRUE(r.sent) << "the frame never began:\n" << r.err;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find("ignirex render: interrupted; frame 0 was not written"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(dir)) << "neither the frame nor its temporary";
  }
  fs::remove_all(dir);
}

}  // namespace
