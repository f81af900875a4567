#include "CommandInterrupt.h"

#include <signal.h>
#include <unistd.h>

#include <mutex>

#include "host/checked_file.h"

namespace {

// Set before the handlers are: the handler only reads it.
bool onTerminal = false;

void OnSignal(int sig) {
  RemovePendingTemporaryFiles();
  // On a terminal the line may hold a progress bar or a question.
  static const char kMessage[] = "\nignirex: interrupted\n";
  const char* text = onTerminal ? kMessage : kMessage + 1;
  const ssize_t ignored = ::write(STDERR_FILENO, text, sizeof kMessage - (onTerminal ? 1 : 2));
  (void)ignored;
  _exit(128 + sig);
}

}  // namespace

void InstallCommandInterrupts() {
  static std::once_flag once;
  std::call_once(once, [] {
    onTerminal = isatty(STDERR_FILENO) == 1;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    for (int sig : {SIGINT, SIGTERM}) sigaction(sig, &action, nullptr);
  });
}
