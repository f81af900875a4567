/*
 * Turns SIGINT and SIGTERM into a stop flag that the render polls, so that the frame loop ends at
 * a point it chooses itself. The phase given to SetRenderPhase decides what else the handler does:
 * while preparing it also calls the build skip, and while writing it only records the request.
 * Outside writing, a signal that finds the flag already set goes to PassOn.
 */
#include "RenderInterrupt.h"

#include <signal.h>

#include <atomic>
#include <mutex>

namespace {

// The handler touches only lock-free atomics and the saved actions.
std::atomic<int> phase{int(RenderPhase::Preparing)};
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{SIGINT};
std::atomic<bool (*)()> buildSkip{nullptr};
constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction previous[2] {};

void PassOn(int sig) {
  const struct sigaction& before = previous[sig == SIGINT ? 0 : 1];
  if (before.sa_handler == SIG_IGN) return;
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL) {
    before.sa_handler(sig);
    return;
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

void OnSignal(int sig) {
  const RenderPhase p = RenderPhase(phase.load());
  if (p == RenderPhase::Writing || !stopRequested.load()) {
    // The exchange lets only the first request record its signal, so the status stays 143 when a
    // SIGINT follows a SIGTERM during writing.
    if (!stopRequested.exchange(true)) stopSignal = sig;
    if (p == RenderPhase::Preparing)
      if (bool (*skip)() = buildSkip.load()) skip();
    return;
  }
  PassOn(sig);
}

}  // namespace

void InstallRenderInterrupts() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &previous[i]);
  });
}

void SetBuildSkip(bool (*skip)()) { buildSkip = skip; }
void SetRenderPhase(RenderPhase p) { phase = int(p); }
bool RenderStopRequested() { return stopRequested.load(); }
void RequestRenderStop() {
  if (!stopRequested.exchange(true)) stopSignal = SIGINT;
}
void ClearRenderStop() { stopRequested = false; }
int RenderStopStatus() { return 128 + stopSignal.load(); }
