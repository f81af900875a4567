// Per-thread message queues: posting, sending across threads, and taking
// messages off a queue.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <unordered_map>

#include "host/threads.h"
#include "host/window.h"
#include "thread_queue.h"
#include "window_record.h"

namespace hostui {
namespace {

// Never destroyed: threads may still end while the program exits.
std::mutex& queuesMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>& queues() {
  static auto* q = new std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>;
  return *q;
}

// Ids start at 1 because 0 stands for a thread without an id and for a window without an owner.
std::atomic<DWORD> nextThreadId{1};

// The calling thread's id and queue; the queue ends with the thread.
struct ThreadState {
  DWORD id = 0;
  std::shared_ptr<ThreadQueue> queue;
  ~ThreadState() { endCurrentQueue(); }
};
thread_local ThreadState self;

void finishCall(SentCall& call, LRESULT result) {
  // The sender's wait reads done under this same mutex, so the wakeup cannot slip in between its
  // check and its sleep. The caller must not already hold it.
  std::lock_guard lock(call.sender->mutex);
  call.result = result;
  call.done = true;
  call.sender->changed.notify_all();
}

bool inRange(UINT msg, UINT first, UINT last) {
  // Two zeros mean no filter.
  return (first == 0 && last == 0) || (msg >= first && msg <= last);
}

DWORD inputKind(UINT msg) {
  if (msg >= WM_KEYDOWN && msg <= 0x0109) return QS_KEY;
  if (msg == WM_MOUSEMOVE) return QS_MOUSEMOVE;
  if (msg >= WM_LBUTTONDOWN && msg <= 0x0209) return QS_MOUSEBUTTON;
  if (msg == WM_TIMER) return QS_TIMER;
  if (msg == WM_PAINT) return QS_PAINT;
  // Whatever has no kind of its own counts as a posted message.
  return QS_POSTMESSAGE;
}

// A timer that is due, as WM_TIMER (wParam: its id); taking it sets its
// next due time one period from now, so a late reader gets one message, not
// one per period missed. The queue's mutex is held.
bool takeTimer(ThreadQueue& q, HWND window, UINT first, UINT last, bool remove, MSG* out) {
  if (!inRange(WM_TIMER, first, last)) return false;
  const DWORD now = tickCount();
  for (Timer& t : q.timers) {
    // The subtraction wraps, so a timer due in the future shows up as a huge value. At now = 1000
    // a due time of 1100 gives 4294967196 and is skipped; at 1200 it gives 100 and is taken. This
    // also holds when the tick counter itself wraps.
    if ((window && t.hwnd != window) || DWORD(now - t.due) > 0x7FFFFFFFu) continue;
    if (out) {
      *out = MSG{};
      out->hwnd = t.hwnd;
      out->message = WM_TIMER;
      out->wParam = WPARAM(t.id);
      out->time = now;
    }
    if (remove) t.due = now + t.period;
    return true;
  }
  return false;
}

// A window marked for repainting, as WM_PAINT. The queue's mutex is held.
bool takePaint(ThreadQueue& q, HWND window, bool remove, MSG* out) {
  for (auto it = q.needPaint.begin(); it != q.needPaint.end(); ++it) {
    if (window && *it != window) continue;
    if (out) {
      *out = MSG{};
      out->hwnd = *it;
      out->message = WM_PAINT;
      out->time = tickCount();
    }
    // Taking a repaint validates the window, so a repaint that the caller
    // drops does not wake every later wait.
    if (remove) q.needPaint.erase(it);
    return true;
  }
  return false;
}

// Finds the next message for GetMessage/PeekMessage: posted messages in
// order, then the input router's message, then WM_QUIT, then repaints,
// then due timers. The queue's mutex is held.
bool takeMessage(ThreadQueue& q, HWND window, UINT first, UINT last, bool remove, MSG* out) {
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    bool quit = it->message == WM_QUIT;  // taken whatever the filter
    if (!quit && ((window && it->hwnd != window) || !inRange(it->message, first, last))) continue;
    if (out) *out = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  if (q.routed && (!window || q.routed->msg.hwnd == window) && inRange(q.routed->msg.message, first, last)) {
    if (out) *out = q.routed->msg;
    if (remove) {
      // The message is remembered so that isTakenInput can recognize it when the thread translates
      // or dispatches it.
      q.taken = std::move(q.routed);
      q.routed.reset();
    }
    return true;
  }
  // The quit flag ignores both filters, and is reached once no posted or routed message fits them.
  if (q.quitPosted) {
    if (out) {
      *out = MSG{};
      out->message = WM_QUIT;
      out->wParam = WPARAM(q.quitCode);
      out->time = tickCount();
    }
    if (remove) q.quitPosted = false;
    return true;
  }
  if (inRange(WM_PAINT, first, last) && takePaint(q, window, remove, out)) return true;
  return takeTimer(q, window, first, last, remove, out);
}

bool post(const std::shared_ptr<ThreadQueue>& q, HWND hwnd, UINT msg, WPARAM wParam,
          LPARAM lParam) {
  if (!q) return false;
  try {
    std::lock_guard lock(q->mutex);
    // The thread may have ended after the caller looked up its queue, so this has to be checked
    // under the mutex.
    if (!q->alive) return false;
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = tickCount();
    q->posted.push_back(m);
    q->changed.notify_all();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// Milliseconds since the first call, cut to the width of DWORD. Compare two values by their
// difference, as the count wraps.
DWORD tickCount() {
  static const auto start = std::chrono::steady_clock::now();
  return DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count());
}

std::chrono::steady_clock::time_point tickTime(DWORD ticks) {
  // Finds the clock time of tick 0 once, so tick 250 becomes that moment plus 250 ms.
  static const auto start = std::chrono::steady_clock::now() - std::chrono::milliseconds(tickCount());
  return start + std::chrono::milliseconds(ticks);
}

std::optional<DWORD> nextTimerDue(const ThreadQueue& q) {
  std::optional<DWORD> next;
  const DWORD now = tickCount();
  for (const Timer& t : q.timers)
    if (!next || DWORD(t.due - now) < DWORD(*next - now)) next = t.due;
  return next;
}

void dropTimers(HWND hwnd, DWORD thread) {
  std::shared_ptr<ThreadQueue> q = findQueue(thread);
  if (!q) return;
  std::lock_guard lock(q->mutex);
  std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

// Handing out ids apart from adopting them lets an id be known before its thread runs.
DWORD newThreadId() { return nextThreadId++; }
// Has to come before the thread's queue is made, because the queue is registered under the id of
// that moment.
void adoptThreadId(DWORD id) { self.id = id; }

std::shared_ptr<ThreadQueue> currentQueue() {
  if (!self.queue) {
    auto q = std::make_shared<ThreadQueue>();
    q->threadId = GetCurrentThreadId();
    std::lock_guard lock(queuesMutex());
    queues()[q->threadId] = q;
    // Set last, so that if making or registering the queue throws, the next call tries again.
    self.queue = q;
  }
  return self.queue;
}

void forEachQueue(const std::function<void(ThreadQueue&)>& f) {
  std::vector<std::shared_ptr<ThreadQueue>> all;
  {
    std::lock_guard lock(queuesMutex());
    for (auto& [id, q] : queues()) all.push_back(q);
  }
  // Runs on copies with queuesMutex released, so f may look up queues itself. A queue may end
  // meanwhile, and f has to take the queue's own mutex where it needs it.
  for (auto& q : all) f(*q);
}

std::shared_ptr<ThreadQueue> findQueue(DWORD threadId) {
  std::lock_guard lock(queuesMutex());
  auto it = queues().find(threadId);
  return it == queues().end() ? nullptr : it->second;
}

void endCurrentQueue() {
  // Moving the pointer out makes a second call return at once.
  std::shared_ptr<ThreadQueue> q = std::move(self.queue);
  if (!q) return;
  {
    std::lock_guard lock(queuesMutex());
    queues().erase(q->threadId);
  }
  std::deque<std::shared_ptr<SentCall>> pending;
  {
    std::lock_guard lock(q->mutex);
    // Leaving the table stops new lookups, and this flag stops threads that already hold the
    // queue. Taking the waiting calls under the same lock means that none can be added behind
    // them.
    q->alive = false;
    pending.swap(q->sent);
  }
  // Senders still waiting are released with result 0. This happens after the queue's mutex is let
  // go, as finishCall locks the sender's.
  for (auto& call : pending) finishCall(*call, 0);
}

// Takes no lock itself, so the caller has to hold the queue's mutex.
bool hasInput(const ThreadQueue& q, DWORD wakeMask) {
  if ((wakeMask & QS_SENDMESSAGE) && !q.sent.empty()) return true;
  if (wakeMask & QS_TIMER) {
    const DWORD now = tickCount();
    for (const Timer& t : q.timers)
      if (DWORD(now - t.due) <= 0x7FFFFFFFu) return true;
  }
  if ((wakeMask & QS_PAINT) && !q.needPaint.empty()) return true;
  if ((wakeMask & QS_POSTMESSAGE) && q.quitPosted) return true;
  for (const MSG& m : q.posted)
    if (wakeMask & inputKind(m.message)) return true;
  if (q.routed && (wakeMask & inputKind(q.routed->msg.message))) return true;
  return false;
}

void serveSentCalls(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentCall> call;
    {
      std::lock_guard lock(q.mutex);
      if (q.sent.empty()) return;
      // The call is taken off the queue before it runs, so a window procedure that ends up serving
      // calls again does not run it twice.
      call = std::move(q.sent.front());
      q.sent.pop_front();
    }
    // No lock is held here, so the window procedure may send and post messages. For the same
    // reason the caller must not hold q.mutex.
    finishCall(*call, callProc(call->hwnd, call->msg, call->wParam, call->lParam));
  }
}

}  // namespace hostui

using namespace hostui;

DWORD GetCurrentThreadId() {
  if (!self.id) self.id = newThreadId();
  return self.id;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD owner = GetWindowThreadId(hwnd);
  if (!owner) return 0;
  // Within one thread the procedure runs directly, ahead of anything that is queued.
  if (owner == GetCurrentThreadId()) return callProc(hwnd, msg, wParam, lParam);
  try {
    std::shared_ptr<ThreadQueue> target = findQueue(owner);
    if (!target) return 0;
    std::shared_ptr<ThreadQueue> mine = currentQueue();
    auto call = std::make_shared<SentCall>();
    call->hwnd = hwnd;
    call->msg = msg;
    call->wParam = wParam;
    call->lParam = lParam;
    // The answer is signalled on the sender's own queue, so a single wait covers both the reply
    // and calls arriving from other threads.
    call->sender = mine;
    {
      std::lock_guard lock(target->mutex);
      // A call added after the owner's last sweep would never be answered, and the sender would
      // wait forever.
      if (!target->alive) return 0;
      target->sent.push_back(call);
      target->changed.notify_all();
    }
    // Wait for the owner, handling what other threads send us meanwhile
    // (two threads sending to each other would otherwise both wait forever).
    for (;;) {
      {
        std::unique_lock lock(mine->mutex);
        mine->changed.wait(lock, [&] { return call->done || !mine->sent.empty(); });
        // The lock ends with this block, because serveSentCalls locks the same mutex.
        if (call->done) return call->result;
      }
      serveSentCalls(*mine);
    }
  } catch (...) {
    // Failures give 0 as well, so a caller cannot tell them from a procedure that answered 0.
    return 0;
  }
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Without a window the message goes to the calling thread's queue, which is made if need be.
  if (!hwnd) {
    try {
      return post(currentQueue(), nullptr, msg, wParam, lParam);
    } catch (...) {
      return false;
    }
  }
  DWORD owner = GetWindowThreadId(hwnd);
  return owner && post(findQueue(owner), hwnd, msg, wParam, lParam);
}

bool PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Unlike PostMessage without a window, this makes no queue: it fails for a thread that has none
  // yet.
  return post(findQueue(threadId), nullptr, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  try {
    std::shared_ptr<ThreadQueue> q = currentQueue();
    std::lock_guard lock(q->mutex);
    // Quitting is a flag and not a queued message, so messages that are already posted still come
    // out first. A second call replaces the exit code.
    q->quitPosted = true;
    q->quitCode = exitCode;
    q->changed.notify_all();
  } catch (...) {
    // No queue could be made: there is no loop to end either.
  }
}

int GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
  try {
    std::shared_ptr<ThreadQueue> q = currentQueue();
    MSG m;
    for (;;) {
      // Done before the lock is taken, since serveSentCalls locks the queue itself, and repeated
      // after each wakeup.
      serveSentCalls(*q);
      routeInput(*q, true);
      std::unique_lock lock(q->mutex);
      if (takeMessage(*q, window, first, last, true, &m)) break;
      auto ready = [&] {
        // Sent calls and the router's signal end the wait too, though they yield no message by
        // themselves; the loop then goes round to handle them.
        return !q->sent.empty() || q->routerSignal || takeMessage(*q, window, first, last, false, nullptr);
      };
      // A timer falling due notifies nobody, so the wait needs a time limit of its own.
      if (std::optional<DWORD> due = nextTimerDue(*q))
        q->changed.wait_until(lock, tickTime(*due), ready);
      else
        q->changed.wait(lock, ready);
    }
    if (msg) *msg = m;
    // WM_QUIT gives 0 and an error -1, so a loop that tests for nonzero would keep running on
    // errors.
    return m.message == WM_QUIT ? 0 : 1;
  } catch (...) {
    return -1;
  }
}

bool PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT removeFlags) {
  try {
    std::shared_ptr<ThreadQueue> q = currentQueue();
    // Calls from other threads are served here as well, even if no message is found and nothing is
    // removed.
    serveSentCalls(*q);
    routeInput(*q, false);
    MSG m;
    std::lock_guard lock(q->mutex);
    if (!takeMessage(*q, window, first, last, (removeFlags & PM_REMOVE) != 0, &m)) return false;
    if (msg) *msg = m;
    return true;
  } catch (...) {
    return false;
  }
}

namespace {
bool sameMessage(const MSG& a, const MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam &&
         a.time == b.time;
}

// Whether `msg` is the router's message the calling thread took; `consume`
// marks it handed to its window.
bool isTakenInput(const MSG& msg, bool consume) {
  std::shared_ptr<ThreadQueue> q = currentQueue();
  std::lock_guard lock(q->mutex);
  if (!q->taken || !sameMessage(q->taken->msg, msg)) return false;
  if (consume) q->taken.reset();
  return true;
}
}  // namespace

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  try {
    // Marked before the procedure runs, so a message loop inside it does not find this message
    // still pending. A failure here does not stop the dispatch.
    isTakenInput(*msg, true);
  } catch (...) {
  }
  return callProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

bool TranslateMessage(const MSG* msg) {
  // Keys outside the printable ASCII range 0x20 to 0x7E produce no character.
  if (!msg || msg->message != WM_KEYDOWN || msg->wParam < 0x20 || msg->wParam > 0x7E) return false;
  // The router types characters itself.
  try {
    if (isTakenInput(*msg, false)) return false;
  } catch (...) {
  }
  return PostMessage(msg->hwnd, WM_CHAR, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void* timerProc) {
  DWORD owner = GetWindowThreadId(hwnd);
  // Timers with a callback are refused with 0; the others are reported through WM_TIMER.
  std::shared_ptr<ThreadQueue> q = owner && !timerProc ? findQueue(owner) : nullptr;
  if (!q) return 0;
  try {
    std::lock_guard lock(q->mutex);
    const DWORD due = tickCount() + elapse;
    for (Timer& t : q->timers)
      if (t.hwnd == hwnd && t.id == id) {
        t.period = elapse;
        t.due = due;
        return id ? id : 1;
      }
    q->timers.push_back({hwnd, id, elapse, due});
    q->changed.notify_all();
    // Zero means failure, so a timer with id 0 answers 1.
    return id ? id : 1;
  } catch (...) {
    return 0;
  }
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  DWORD owner = GetWindowThreadId(hwnd);
  std::shared_ptr<ThreadQueue> q = owner ? findQueue(owner) : nullptr;
  if (!q) return false;
  std::lock_guard lock(q->mutex);
  // takeTimer makes WM_TIMER on demand, so removing the entry leaves no message of its own behind
  // in the queue.
  return std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) > 0;
}
