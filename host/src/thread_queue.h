#pragma once
// The per-thread message queue, shared by the message functions and the
// message-aware waits.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "host/input_router.h"
#include "host/ui_types.h"

namespace hostui {

struct ThreadQueue;

/// A SendMessage from another thread, waiting to be handled by the owner.
struct SentCall {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;  // guarded by sender->mutex
  std::shared_ptr<ThreadQueue> sender;
};

/// A window's timer: WM_TIMER once `due` has come, then every `period` ms.
struct Timer {
  HWND hwnd = nullptr;
  uintptr_t id = 0;
  UINT period = 0;
  DWORD due = 0;
};

/// A message the input router made of an event, with what it came from.
struct RoutedMessage {
  MSG msg;
  InputEvent event;
  HWND root = nullptr;  // the top-level window it went to
};

struct ThreadQueue {
  DWORD threadId = 0;
  std::mutex mutex;
  std::condition_variable changed;  // anything below changed
  std::deque<MSG> posted;
  bool quitPosted = false;
  int quitCode = 0;
  std::deque<std::shared_ptr<SentCall>> sent;
  std::vector<HWND> needPaint;   // windows of this thread marked for repainting
  std::vector<Timer> timers;     // of this thread's windows
  bool handleSignalled = false;  // a thread handle waited on has finished
  bool alive = true;             // false once the thread has ended
  // The input router's message for this thread: handed over and not taken
  // yet, and taken and not dispatched yet (dropped when the thread takes
  // its next message first).
  std::optional<RoutedMessage> routed;
  std::optional<RoutedMessage> taken;
  bool routerSignal = false;  // the router has events: route them
};

/// The calling thread's queue, created on first use.
std::shared_ptr<ThreadQueue> currentQueue();
/// A thread's queue; null when the thread has none.
std::shared_ptr<ThreadQueue> findQueue(DWORD threadId);
/// Ends the calling thread's queue: it is forgotten, and calls still sent
/// to it answer 0. Runs when a thread ends.
void endCurrentQueue();

/// True when the queue holds input of the wake mask; the queue's mutex is held.
bool hasInput(const ThreadQueue& q, DWORD wakeMask);
/// Handles the calls sent to the calling thread's queue.
void serveSentCalls(ThreadQueue& q);

/// A fresh thread id, and how a new thread takes it as its own (before
/// anything asks for its id).
DWORD newThreadId();
void adoptThreadId(DWORD id);

/// Milliseconds since the host started (MSG::time).
DWORD tickCount();
/// When a tick count comes, on the steady clock.
std::chrono::steady_clock::time_point tickTime(DWORD ticks);
/// The earliest due time of the queue's timers, or none; the queue's mutex is held.
std::optional<DWORD> nextTimerDue(const ThreadQueue& q);
/// Hands the calling thread its next event from the input router, if it is
/// its turn; first gives back a message it took and did not dispatch.
/// `dispatching`: the thread takes messages with GetMessage, a loop that
/// dispatches, so the events that wait for it may come again.
void routeInput(ThreadQueue& q, bool dispatching);
/// Calls `f(queue)` for every thread's queue.
void forEachQueue(const std::function<void(ThreadQueue&)>& f);
/// Forgets the timers of a window (it is being destroyed).
void dropTimers(HWND hwnd, DWORD thread);

}  // namespace hostui
