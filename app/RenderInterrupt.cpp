#include "RenderInterrupt.h"

#include <signal.h>

#include <atomic>
#include <mutex>

namespace {

// The handler touches only lock-free atomics and the saved action.
std::atomic<int> phase{int(RenderPhase::Preparing)};
std::atomic<bool> stopRequested{false};
struct sigaction previous {};

void PassOn(int sig) {
  if (previous.sa_handler == SIG_IGN) return;
  if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL) {
    previous.sa_handler(sig);
    return;
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGINT, &dfl, nullptr);
  raise(SIGINT);
}

void OnInterrupt(int sig) {
  RenderPhase p = RenderPhase(phase.load());
  if (p == RenderPhase::Writing || (p == RenderPhase::ShadingRows && !stopRequested.load())) {
    stopRequested = true;
    return;
  }
  PassOn(sig);
}

}  // namespace

void InstallRenderInterrupts() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previous);
  });
}

void SetRenderPhase(RenderPhase p) { phase = int(p); }
bool RenderStopRequested() { return stopRequested.load(); }
void RequestRenderStop() { stopRequested = true; }
void ClearRenderStop() { stopRequested = false; }
