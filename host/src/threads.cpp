// Thread handles and the waits on them.
#include "host/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <unordered_map>

#include "host/memory_budget.h"
#include "thread_queue.h"

namespace {

using hostui::ThreadQueue;

// The exit code of a thread whose work ran out of memory.
constexpr DWORD kOutOfMemoryExit = 8;

// What a handle names; shared by the handle and its running thread.
struct ThreadRecord {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  DWORD exitCode = STILL_ACTIVE;
  std::vector<std::shared_ptr<ThreadQueue>> waiters;  // queues in MsgWaitForMultipleObjects
};

std::mutex& handlesMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::unordered_map<uintptr_t, std::shared_ptr<ThreadRecord>>& handles() {
  static auto* h = new std::unordered_map<uintptr_t, std::shared_ptr<ThreadRecord>>;
  return *h;
}
std::atomic<uintptr_t> nextHandle{0x20000};

std::shared_ptr<ThreadRecord> recordOf(HANDLE h) {
  std::lock_guard lock(handlesMutex());
  auto it = handles().find(uintptr_t(h));
  return it == handles().end() ? nullptr : it->second;
}

void finish(ThreadRecord& t, DWORD exitCode) {
  std::lock_guard lock(t.mutex);
  t.done = true;
  t.exitCode = exitCode;
  t.finished.notify_all();
  for (auto& q : t.waiters) {
    std::lock_guard ql(q->mutex);
    q->handleSignalled = true;
    q->changed.notify_all();
  }
}

HANDLE start(std::function<DWORD()> body, DWORD* threadId) {
  try {
    auto record = std::make_shared<ThreadRecord>();
    DWORD id = hostui::newThreadId();
    std::thread([record, body = std::move(body), id]() mutable {
      hostui::adoptThreadId(id);
      DWORD code = kOutOfMemoryExit;
      try {
        code = body();
      } catch (const std::bad_alloc&) {
        // The thread's work is lost: the command hears of it through the
        // budget instead of the program ending.
        GetMemoryBudget()->ReportOutOfMemory("a worker thread's work");
      }
      // The callable may be a module's code, and a module may be unloaded as
      // soon as its workers have finished: it is destroyed before the thread
      // says so, and after that the thread runs host code alone.
      body = nullptr;
      // The queue goes first, so a thread seen as finished has no queue left.
      hostui::endCurrentQueue();
      finish(*record, code);
    }).detach();
    if (threadId) *threadId = id;
    HANDLE h = reinterpret_cast<HANDLE>(nextHandle.fetch_add(4));
    std::lock_guard lock(handlesMutex());
    handles()[uintptr_t(h)] = std::move(record);
    return h;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

HANDLE CreateThread(std::function<void()> body, DWORD* threadId) {
  if (!body) return nullptr;
  return start(
      [body = std::move(body)]() -> DWORD {
        body();
        return 0;
      },
      threadId);
}

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE startRoutine, void* argument, DWORD,
                    DWORD* threadId) {
  if (!startRoutine) return nullptr;
  return start([startRoutine, argument] { return startRoutine(argument); }, threadId);
}

bool CloseHandle(HANDLE handle) {
  std::lock_guard lock(handlesMutex());
  return handles().erase(uintptr_t(handle)) > 0;
}

bool GetExitCodeThread(HANDLE handle, DWORD* exitCode) {
  std::shared_ptr<ThreadRecord> t = recordOf(handle);
  if (!t) return false;
  std::lock_guard lock(t->mutex);
  if (exitCode) *exitCode = t->exitCode;
  return true;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  std::shared_ptr<ThreadRecord> t = recordOf(handle);
  if (!t) return WAIT_FAILED;
  std::unique_lock lock(t->mutex);
  auto done = [&] { return t->done; };
  if (timeoutMs == INFINITE)
    t->finished.wait(lock, done);
  else if (!t->finished.wait_for(lock, std::chrono::milliseconds(timeoutMs), done))
    return WAIT_TIMEOUT;
  return WAIT_OBJECT_0;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handleList, bool waitAll,
                                DWORD timeoutMs, DWORD wakeMask) {
  std::vector<std::shared_ptr<ThreadRecord>> threads;
  std::shared_ptr<ThreadQueue> q;
  try {
    for (DWORD i = 0; i < count; ++i) {
      threads.push_back(recordOf(handleList[i]));
      if (!threads.back()) return WAIT_FAILED;
    }
    q = hostui::currentQueue();
  } catch (...) {
    return WAIT_FAILED;
  }
  // Which handles have finished: the answer, or nothing yet.
  auto check = [&]() -> std::optional<DWORD> {
    DWORD finished = 0;
    for (DWORD i = 0; i < count; ++i) {
      std::lock_guard lock(threads[i]->mutex);
      if (!threads[i]->done) continue;
      if (!waitAll) return WAIT_OBJECT_0 + i;
      ++finished;
    }
    if (waitAll && count > 0 && finished == count) return WAIT_OBJECT_0;
    return std::nullopt;
  };
  auto unregister = [&] {
    for (auto& t : threads) {
      std::lock_guard lock(t->mutex);
      std::erase(t->waiters, q);
    }
  };
  {
    std::lock_guard lock(q->mutex);
    q->handleSignalled = false;
  }
  // Registered before the first check: a thread finishing after it flags the queue.
  try {
    for (auto& t : threads) {
      std::lock_guard lock(t->mutex);
      t->waiters.push_back(q);
    }
  } catch (...) {
    unregister();
    return WAIT_FAILED;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    if (std::optional<DWORD> r = check()) {
      result = *r;
      break;
    }
    hostui::routeInput(*q, false);
    std::unique_lock lock(q->mutex);
    auto ready = [&] { return q->handleSignalled || q->routerSignal || hasInput(*q, wakeMask); };
    // A timer that comes due is input too: wake for it.
    std::optional<DWORD> timerDue = (wakeMask & QS_TIMER) ? hostui::nextTimerDue(*q) : std::nullopt;
    bool woke = true;
    if (timerDue && (timeoutMs == INFINITE || hostui::tickTime(*timerDue) < deadline)) {
      woke = q->changed.wait_until(lock, hostui::tickTime(*timerDue), ready) || hasInput(*q, wakeMask);
      if (!woke) continue;
    } else if (timeoutMs == INFINITE) {
      q->changed.wait(lock, ready);
    } else {
      woke = q->changed.wait_until(lock, deadline, ready);
    }
    bool signalled = q->handleSignalled;
    q->handleSignalled = false;
    if (signalled) continue;  // look at the handles again
    if (woke && q->routerSignal && !hasInput(*q, wakeMask)) continue;  // route the new events first
    if (woke) result = WAIT_OBJECT_0 + count;
    break;
  }
  unregister();
  return result;
}
