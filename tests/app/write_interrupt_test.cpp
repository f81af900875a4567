// Ctrl-C or SIGTERM while a command writes a file (its temporary is on the
// disk): the temporary goes and the command exits with 128 + the signal. The
// file is whole or absent: absent when the signal comes before its rename,
// whole when the rename was under way. The command is stopped (SIGSTOP) the
// moment its temporary appears, so the signal lands inside the write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CommandLine.h"

namespace fs = std::filesystem;

namespace {

struct Interrupted {
  bool caught = false;  // the signal was sent while the temporary was there
  int exitCode = -1;
  std::string err;
};

// Runs `ignirex args` and watches `dir`: when a file other than `output`
// is created there, stops the command, and if the file is still there,
// sends `sig` and lets the command go on. Short-lived files (the probe
// that checks the folder takes new files) are let go by.
Interrupted SignalDuringTheWrite(const std::vector<std::string>& args, const fs::path& dir,
                                 const std::string& output, int sig) {
  Interrupted result;
  const int watch = inotify_init1(IN_CLOEXEC);
  int errPipe[2];
  if (watch < 0 || inotify_add_watch(watch, dir.c_str(), IN_CREATE) < 0 ||
      pipe2(errPipe, O_CLOEXEC) != 0)
    return result;
  const std::string command = IgnirexCommand();
  std::vector<char*> argv{const_cast<char*>(command.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(errPipe[1], STDERR_FILENO);
    dup2(errPipe[1], STDOUT_FILENO);
    execv(command.c_str(), argv.data());
    _exit(127);
  }
  close(errPipe[1]);
  bool ended = false;  // reaped while stopping it: the write was over
  int status = 0;
  pollfd fds[2] = {{watch, POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  bool open = true;
  while (open && !result.caught && !ended) {
    if (poll(fds, 2, 10000) <= 0) break;
    if (fds[1].revents) {
      char buffer[4096];
      const ssize_t n = read(errPipe[0], buffer, sizeof buffer);
      if (n > 0) result.err.append(buffer, size_t(n));
      open = n > 0;
    }
    if (!(fds[0].revents & POLLIN)) continue;
    alignas(inotify_event) char events[4096];
    const ssize_t n = read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n && !result.caught && !ended;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      at += ssize_t(sizeof(inotify_event) + e->len);
      if (e->len == 0 || output == e->name) continue;
      kill(pid, SIGSTOP);
      waitpid(pid, &status, WUNTRACED);
      if (!WIFSTOPPED(status)) {
        ended = true;
      } else if (fs::exists(dir / e->name)) {
        kill(pid, sig);
        result.caught = true;
      }
      if (!ended) kill(pid, SIGCONT);
    }
  }
  for (char buffer[4096]; open;) {
    const ssize_t n = read(errPipe[0], buffer, sizeof buffer);
    if (n > 0) result.err.append(buffer, size_t(n));
    open = n > 0;
  }
  close(errPipe[0]);
  close(watch);
  if (!ended) waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WriteInterrupt, ASignalDuringAWriteLeavesNoTemporaryAndExitsWithTheSignal) {
  const fs::path root =
      fs::temp_directory_path() / ("ignirex-write-interrupt-" + std::to_string(getpid()));
  const fs::path dir = root / "out", whole = root / "whole";
  const std::string fire = std::string(IGNIREX_TEST_DIR) + "/app/fixtures/fire.json";
  struct Case {
    const char* name;
    std::vector<std::string> args;  // the output's path follows
    std::string output;
    int signal;
  } cases[] = {
      {"viewport",
       {"viewport", fire, "--width", "2000", "--height", "1500", "-q", "-o"},
       "v.png",
       SIGTERM},
      {"flames", {"flames", fire, "--frame", "12", "-o"}, "f.json", SIGINT},
      {"flames obj", {"flames", fire, "--frame", "12", "--obj"}, "f.obj", SIGTERM},
      {"save", {"save", fire, "-o"}, "f.irs", SIGTERM},
      {"preset save", {"preset", "save", fire, "Mine", "--file"}, "p.cfg", SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::create_directories(whole);
    std::vector<std::string> args = c.args;
    args.push_back((whole / c.output).string());
    std::string command;
    for (const std::string& a : args) command += " '" + a + "'";
    ASSERT_EQ(RunIgnirex(command).exitCode, 0) << "the whole file, to compare with";
    // A write of a few milliseconds may end before the command is stopped:
    // a few runs catch one.
    Interrupted r;
    for (int attempt = 0; attempt < 10 && !r.caught; ++attempt) {
      fs::remove_all(dir);
      fs::create_directories(dir);
      args.back() = (dir / c.output).string();
      r = SignalDuringTheWrite(args, dir, c.output, c.signal);
    }
    ASSERT_TRUE(r.caught) << "no run was stopped while its temporary was there:\n" << r.err;
    EXPECT_EQ(r.exitCode, 128 + c.signal) << r.err;
    EXPECT_NE(r.err.find("ignirex: interrupted"), std::string::npos) << r.err;
    for (const auto& entry : fs::directory_iterator(dir)) {
      EXPECT_EQ(entry.path().filename(), c.output) << "a temporary is left";
      EXPECT_TRUE(Bytes(entry.path()) == Bytes(whole / c.output)) << "a renamed file is whole";
    }
  }
  fs::remove_all(root);
}

}  // namespace
